/*
 * Exercises the parts of cUtil that depend on the running process: its module and command line,
 * the per-user data folders, the embedded resources, the message loop and the dialogs. Environment
 * variables and the dialog hook are shared by the whole process, so the tests hold the former in
 * scoped objects and take the hook out again at the end. The message loop test posts from a second
 * thread and runs the work on its own, while the dialog test installs a fake hook that answers
 * without a window.
 */
#include "core/stream/stream.h"
#include "core/task/message_port.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/value/value.h"

#include "support/env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(UtilModuleTest, ModuleAndCommandLine) {
    const cString name = cUtil::getModuleNameU8(nullptr);
    EXPECT_TRUE(std::string(name.buffer).rfind("qvcore_tests", 0) == 0) << name.buffer;
    const cString full = cUtil::getModuleFullNameU8(nullptr);
    const cString folder = cUtil::getModulePathU8(nullptr);
    const std::string fullText = full.buffer;
    // The full name must have room for the folder, a separator and at least one more character:
    // with a folder of 4 characters it needs 6 or more.
    ASSERT_GT(fullText.size(), std::string(folder.buffer).size() + 1);
    EXPECT_EQ(fullText.substr(0, folder.length), folder.buffer);
    EXPECT_EQ(fullText.substr(fullText.size() - name.length), name.buffer);
    EXPECT_STREQ(cUtil::getModulePath(nullptr), folder.buffer);
    EXPECT_STREQ(cUtil::getModulePath(&name), folder.buffer) << "the plain form answers for the program";
    // Only "qvcore" is looked for, so the check holds whether the function sits in the test
    // program itself or in a separate library of that name.
    EXPECT_TRUE(
        std::string(cUtil::getModuleNameU8(reinterpret_cast<const void*>(&cUtil::getTickCount)).buffer)
            .find("qvcore") != std::string::npos)
        << "a module is found from an address inside it";

    const cStringList arguments = cUtil::getCommandLinesU8();
    ASSERT_GE(arguments.count, 1);
    EXPECT_NE(std::string(arguments.items[0]).find("qvcore_tests"), std::string::npos);
    EXPECT_GT(cUtil::getProcessId(), 0u);
    const uint32_t before = cUtil::getTickCount();
    cUtil::sleep(20);
    // The unsigned subtraction stays right when the counter wraps between the two reads: from
    // 4294967290 to 14 it still gives 20. The bound of 15 leaves a margin of 5 for a coarse
    // counter.
    EXPECT_GE(cUtil::getTickCount() - before, 15u);
}

#if !defined(_WIN32)
TEST(UtilModuleTest, DataFoldersFollowTheEnvironment) {
    cTempDir dir;
    const std::string home = dir.file("home");
    // HOME stays replaced for the whole test, while the two overrides in the block end at its
    // brace, before the same variables are given real folders.
    cScopedEnv homeEnv("HOME", home.c_str());
    {
        cScopedEnv config("XDG_CONFIG_HOME", nullptr);
        cScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(std::string(cUtil::getRoamingPathU8()), home + "/.config");
        EXPECT_EQ(std::string(cUtil::getLocalPathU8()), home + "/.local/share");
    }
    cScopedEnv config("XDG_CONFIG_HOME", dir.file("cfg").c_str());
    cScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
    EXPECT_EQ(std::string(cUtil::getRoamingPathU8()), dir.file("cfg"));
    EXPECT_EQ(std::string(cUtil::getRoamingPath()), dir.file("cfg"));
    EXPECT_EQ(std::string(cUtil::getLocalPathU8()), dir.file("data"));
    const cUnicodeString wide = cUtil::getRoamingPathW();
    EXPECT_STREQ(cUtil::unicodeToUtf8(wide.buffer).buffer, dir.file("cfg").c_str());
}
#endif

TEST(UtilModuleTest, EmbeddedResources) {
    std::unique_ptr<cStream, cStreamRelease> setup(cUtil::getResource(nullptr, "JSON_SETUP", "json"));
    ASSERT_NE(setup, nullptr) << "types and names compare without case";
    EXPECT_EQ(setup->tell(), 0);
    std::unique_ptr<cTable, sValueRelease> table(createTable());
    // Reading starts at the stream's current position, which is why the position is checked to be
    // 0 first.
    ASSERT_TRUE(table->readJson(setup.get()));
    EXPECT_EQ(table->getList("products")->getCount(), 2);
    // The built-in server directory: two https servers whose weights make up the whole.
    std::unique_ptr<cStream, cStreamRelease> servers(cUtil::getResource(nullptr, "JSON_SERVERS", "JSON"));
    ASSERT_NE(servers, nullptr);
    std::unique_ptr<cTable, sValueRelease> directory(createTable());
    ASSERT_TRUE(directory->readJson(servers.get()));
    cList* entries = directory->getList("servers");
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->getCount(), 2);
    double weights = 0;
    for (int i = 0; i < entries->getCount(); ++i) {
        // The embedded directory uses this spelling of the key too, so changing it here alone
        // would make the lookup miss.
        EXPECT_STREQ(entries->getTable(i)->getString("protocal", ""), "https");
        weights += entries->getTable(i)->getDouble("weight", 0);
    }
    // The comparison allows a few units of rounding in the last place, so the two weights need not
    // add up to exactly 1.
    EXPECT_DOUBLE_EQ(weights, 1.0);
    EXPECT_EQ(cUtil::getResource(nullptr, "JSON_SETUP", "CSV"), nullptr);
    EXPECT_EQ(cUtil::getResource(nullptr, "NO_SUCH", "JSON"), nullptr);
    EXPECT_EQ(cUtil::getResource(nullptr, nullptr, "JSON"), nullptr);
}

TEST(UtilModuleTest, MessageLoopRunsPostedWorkInOrderUntilQuit) {
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    struct sWork {
        std::vector<int>* ran;
        std::vector<std::thread::id>* threads;
        int n;
    };
    // The vector is filled before the poster starts and must not grow afterwards: the messages
    // carry pointers to its elements, and a reallocation would leave them dangling.
    std::vector<sWork> work;
    for (int i = 0; i < 50; ++i)
        work.push_back({&ran, &threads, i});
    // The lambda captures nothing, so all it needs comes through the context pointer. It appends
    // without a lock because the handlers run one after another on the loop's thread, and the
    // results are read only after the loop has returned.
    auto handler = [](void* context) {
        auto* item = static_cast<sWork*>(context);
        item->ran->push_back(item->n);
        item->threads->push_back(std::this_thread::get_id());
    };
    // The poster may finish before the loop below is entered, so the queued work and the quit
    // request both have to last until then. Quit comes after the last post, and all 50 items must
    // still run.
    std::thread poster([&] {
        for (sWork& item : work)
            EXPECT_TRUE(getMessagePort()->post(handler, &item));
        getMessagePort()->quit();
    });
    cUtil::doMessageLoop();
    poster.join();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    for (const std::thread::id& id : threads)
        EXPECT_EQ(id, std::this_thread::get_id()) << "work runs on the loop's thread";
}

// Stands in for the real dialogs: it accepts at once with fixed answers and copies the arguments
// into its own members, so a test can check what cUtil passed on after the call has returned.
class cFakeDialogs final : public cDialogHook {
public:
    bool selectDirectory(const char* title, cString& chosen) override {
        lastTitle = title;
        chosen = "/picked/folder";
        return true;
    }
    bool selectFile(const char* title, const char* defaultName, const cStringList& filters, bool save,
                    bool multiSelect, int& filterIndex, cString& chosen) override {
        lastTitle = title;
        lastDefault = defaultName;
        filterTexts.assign(filters.items, filters.items + filters.count);
        lastSave = save;
        lastMulti = multiSelect;
        filterIndex = 1;
        // Two chosen files travel in one string, separated by a newline, and the test expects
        // cUtil to hand that string back unchanged.
        chosen = "/a.json\n/b.json";
        return true;
    }
    bool chooseColor(uint32_t initial, uint32_t customColors[16], uint32_t& chosen) override {
        customColors[0] = initial;
        chosen = 0x00112233;
        return true;
    }
    std::string lastTitle;
    std::string lastDefault;
    std::vector<std::string> filterTexts;
    bool lastSave = false;
    bool lastMulti = false;
};

TEST(UtilModuleTest, DialogsGoToTheInstalledHook) {
    EXPECT_STREQ(cUtil::selectDirectoryU8(nullptr, "t").buffer, "") << "no hook: cancelled";
    int index = 0;
    EXPECT_STREQ(cUtil::selectFileU8(nullptr, "t", nullptr, "x", "All\0*\0", false, false, &index).buffer,
                 "");
    // A cancelled colour choice is reported as all bits set, which no colour with a zero top byte,
    // such as the fake's 0x00112233, can equal.
    EXPECT_EQ(cUtil::chooseColorU8(nullptr, "t", 5), 0xFFFFFFFFu);

    cFakeDialogs dialogs;
    cUtil::setDialogHook(&dialogs);
    EXPECT_STREQ(cUtil::selectDirectoryU8(nullptr, "Pick \xC3\xA9").buffer, "/picked/folder");
    EXPECT_EQ(dialogs.lastTitle, "Pick \xC3\xA9");
    index = 0;
    // The filter is a run of null-terminated strings, ended by the extra null of the literal, and
    // is read in pairs of label and pattern. Of the five strings here, "Dangling" has no pattern
    // and is dropped, so four reach the hook.
    const cString files =
        cUtil::selectFileU8(nullptr, "Open", "ignored", "default.json",
                            "JSON files\0*.json\0All\0*.*\0Dangling\0", false, true, &index);
    EXPECT_STREQ(files.buffer, "/a.json\n/b.json");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dialogs.filterTexts, (std::vector<std::string>{"JSON files", "*.json", "All", "*.*"}));
    EXPECT_TRUE(dialogs.lastMulti);
    // The hook has only UTF-8 methods, so the wide calls must convert the title on the way in and
    // the chosen path on the way out.
    const cUnicodeString wide = cUtil::selectDirectoryW(nullptr, QVW("W"));
    EXPECT_STREQ(cUtil::unicodeToUtf8(wide.buffer).buffer, "/picked/folder");
    EXPECT_EQ(cUtil::chooseColorW(nullptr, QVW("c"), 7), 0x00112233u);
    // The hook points at a local object, so it must be taken out before that object is destroyed.
    cUtil::setDialogHook(nullptr);
}

} // namespace
