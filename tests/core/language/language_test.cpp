/*
 * Tests the process-wide language object: parsing and merging CSV tables, reading a folder of JSON
 * files, choosing a language, looking texts up and telling handlers about a change. parseCsv only
 * adds languages and texts, and a selection must follow before the one-argument getString is
 * useful; loadCsv and loadFolder do both. Languages are kept by index and matched by code, loosely
 * enough that a bare or differently cased code finds its entry. The fixture's language member
 * refers to the same shared object that embedded and hand-written tables are loaded into.
 */
#include "core/language/language.h"
#include "core/stream/stream_memory.h"
#include "core/util/util.h"

#include "support/env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies the built-in CSV resource into a string. A missing resource gives an empty string, which
// the EmbeddedTable test catches before it parses anything.
std::string embeddedTable() {
    cOwner<cStream> stream(cUtil::getResource(nullptr, "CSV_LANGUAGES", "CSV"));
    if (!stream)
        return std::string();
    // The string gets its full size first, because read() fills it in place and adds no length of
    // its own.
    std::string text(static_cast<size_t>(stream->getSize()), '\0');
    stream->read(text.data(), static_cast<int>(text.size()));
    return text;
}

// Counts the notifications and keeps the code as its own copy, so a test can check it after the
// call has returned.
class cCountingHandler final : public cLanguageHandler {
public:
    void onLanguageChanged(cLanguage* language) override {
        ++calls;
        lastCode = language->getCurrentCode();
    }
    int calls = 0;
    std::string lastCode;
};

// The process-wide object is cleared before and after each test, so tests do not see each other.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { getLanguage()->clear(); }
    void TearDown() override { getLanguage()->clear(); }
    cLanguage& language = *getLanguage();
};

TEST_F(LanguageTest, EmbeddedTable) {
    const std::string table = embeddedTable();
    ASSERT_FALSE(table.empty());
    // With position 0, rfind can match only at the very start, so this is a prefix test: no byte
    // order mark, and CRLF line ends.
    EXPECT_EQ(table.rfind("ID,zh-CN,en-WW\r\n", 0), 0u);
    language.loadCsv(table.c_str(), static_cast<int>(table.size()), "en-US");
    ASSERT_EQ(language.getCount(), 2);
    EXPECT_STREQ(language.getItem(0)->name.buffer, "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_STREQ(language.getItem(1)->name.buffer, "English");
    EXPECT_EQ(language.getCurrentIndex(), 1) << "en-US selects en-WW";
    EXPECT_STREQ(language.getCurrentCode(), "en-WW");
    EXPECT_STREQ(language.getString("IDS_CHECK_RUNNING"),
                 "Detected that [%s] is running, please close it first and try again!");
    EXPECT_STREQ(language.getString("IDS_NO_SUCH"), "");
    // The two-argument form looks in the named language, whichever one is current; here en-WW is
    // selected while a Chinese text is returned.
    EXPECT_STREQ(language.getString("zh-TW", "IDS_OK"), "\xE7\xA1\xAE\xE5\xAE\x9A") << "zh-TW finds zh-CN";
    EXPECT_STREQ(language.getString("en-GB", "IDS_OK"), "Ok");
    // A code with no match is refused and the earlier selection stays.
    EXPECT_FALSE(language.selectLanguage("fr-FR"));
    EXPECT_EQ(language.getCurrentIndex(), 1);
    EXPECT_EQ(language.getItem(2), nullptr);
}

// Every string id the code names must have a text in both languages of the built-in table.
TEST_F(LanguageTest, EveryIdTheCodeUsesHasBothTexts) {
    const std::string table = embeddedTable();
    language.parseCsv(table.c_str(), static_cast<int>(table.size()));
    // Finds only complete quoted literals in capitals, digits and underscores; an id put together
    // at run time would not be seen. Group 1 leaves out the quotes.
    const std::regex id("\"(IDS_[A-Z0-9_]+)\"");
    std::set<std::string> used;
    for (const char* folder : {"core", "setup", "ui", "cli"}) {
        const std::filesystem::path root = std::filesystem::path(QV_SOURCE_DIR) / folder;
        // The directory iterator throws on a missing folder, so such folders are skipped first.
        if (!std::filesystem::exists(root))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path());
            const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(source.begin(), source.end(), id), end; it != end; ++it)
                used.insert((*it)[1]);
        }
    }
    // Required whether or not the scan meets it, because the languages take their display names
    // from this row.
    used.insert("IDS_NAME");
    for (const std::string& name : used) {
        // getString gives "" for an unknown id, so this one comparison catches both a missing row
        // and an empty text.
        EXPECT_STRNE(language.getString("zh-CN", name.c_str()), "") << name;
        EXPECT_STRNE(language.getString("en-WW", name.c_str()), "") << name;
    }
}

TEST_F(LanguageTest, LineEndsAndByteOrderMarkDoNotMatter) {
    const std::string plain = "ID,zh-CN,en-WW\nIDS_A,\xE7\x94\xB2,\"x, y\" tail\n\n  IDS_B , b1 , b2  \n";
    // The same table with a byte order mark in front and CRLF for each LF, so both must parse
    // alike.
    const std::string dressed =
        "\xEF\xBB\xBFID,zh-CN,en-WW\r\nIDS_A,\xE7\x94\xB2,\"x, y\" tail\r\n\r\n  IDS_B , b1 , b2  \r\n";
    for (const std::string& text : {plain, dressed}) {
        // Without this, the second pass could succeed on what the first one left behind.
        language.clear();
        language.parseCsv(text.c_str(), static_cast<int>(text.size()));
        ASSERT_EQ(language.getCount(), 2);
        // The quoted part is the whole value: its comma is kept and the tail after the closing
        // quote is dropped. The IDS_B checks below show that blanks around ids and plain values
        // are trimmed.
        EXPECT_STREQ(language.getString("en", "IDS_A"), "x, y");
        EXPECT_STREQ(language.getString("zh", "IDS_B"), "b1");
        EXPECT_STREQ(language.getString("en", "IDS_B"), "b2");
        EXPECT_EQ(language.getCurrentIndex(), -1) << "parsing selects nothing";
    }
}

TEST_F(LanguageTest, MergingTables) {
    const std::string first = "ID,zh-CN,en-WW\nIDS_NAME,Chinese,English\nIDS_A,a1,a2\nIDS_B,b1,b2\n";
    // EN-ww must join the existing en-WW despite its case, while de-DE is new, which makes three
    // languages. The IDS_C row stops after its first value.
    const std::string second = "ID,EN-ww,de-DE\nIDS_NAME,Renamed,Deutsch\nIDS_A,new a2,A\nIDS_C,c2\n";
    language.parseCsv(first.c_str(), static_cast<int>(first.size()));
    language.parseCsv(second.c_str(), static_cast<int>(second.size()));
    ASSERT_EQ(language.getCount(), 3);
    EXPECT_STREQ(language.getItem(1)->name.buffer, "English") << "a named language keeps its name";
    EXPECT_STREQ(language.getString("en", "IDS_NAME"), "Renamed") << "but the IDS_NAME text is replaced";
    EXPECT_STREQ(language.getString("en", "IDS_A"), "new a2");
    // IDS_B is absent from the second table, so merging must leave the first table's text in
    // place.
    EXPECT_STREQ(language.getString("en", "IDS_B"), "b2");
    EXPECT_STREQ(language.getString("en", "IDS_C"), "c2");
    EXPECT_STREQ(language.getString("de", "IDS_C"), "") << "a short row leaves the other languages alone";
    EXPECT_EQ(language.getItem(2)->index, 2);
    EXPECT_STREQ(language.getItem(2)->name.buffer, "Deutsch");
}

TEST_F(LanguageTest, HandlersHearEachRealChangeOnce) {
    const std::string table = "ID,zh-CN,en-WW\nIDS_NAME,zh,en\n";
    language.parseCsv(table.c_str(), static_cast<int>(table.size()));
    cCountingHandler handler;
    // The result is 1 for a newly added handler, but the existing position, 0, when it is already
    // registered.
    EXPECT_EQ(language.addHandler(&handler), 1);
    EXPECT_EQ(language.addHandler(&handler), 0) << "a second registration returns the first one's position";
    EXPECT_TRUE(language.selectIndex(1));
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.lastCode, "en-WW");
    EXPECT_TRUE(language.selectIndex(1));
    EXPECT_EQ(handler.calls, 1) << "no change, no call";
    // With two languages the valid indexes are 0 and 1. The count of 2 further down shows that
    // these refused calls notified nobody.
    EXPECT_FALSE(language.selectIndex(2));
    EXPECT_FALSE(language.selectIndex(-1));
    // A bare code in the wrong case still finds zh-CN.
    EXPECT_TRUE(language.selectLanguage("ZH"));
    EXPECT_EQ(handler.calls, 2);
    EXPECT_EQ(language.removeHandler(&handler), 0);
    // Removing a handler that is no longer registered is allowed and changes nothing.
    EXPECT_EQ(language.removeHandler(&handler), 0);
    EXPECT_TRUE(language.selectIndex(1));
    EXPECT_EQ(handler.calls, 2);
}

// While a change is told, a handler may remove and delete a handler that has not been told yet, or
// register a new one: the removed one is never called (it is gone), the new one hears the next change.
TEST_F(LanguageTest, HandlersMayAddAndRemoveHandlersWhileTold) {
    const std::string table = "ID,zh-CN,en-WW\nIDS_NAME,zh,en\n";
    language.parseCsv(table.c_str(), static_cast<int>(table.size()));

    // Edits the handler list from inside the notification, once for each pointer it was given.
    // Both pointers are nulled when used, so the second change edits nothing.
    class cEditingHandler final : public cLanguageHandler {
    public:
        void onLanguageChanged(cLanguage* language) override {
            ++calls;
            if (doomed) {
                // Unregister before deleting, or the language object would keep a pointer to a
                // destroyed handler.
                language->removeHandler(doomed);
                delete doomed;
                doomed = nullptr;
            }
            if (newcomer)
                language->addHandler(std::exchange(newcomer, nullptr));
        }
        int calls = 0;
        cCountingHandler* doomed = nullptr;
        cCountingHandler* newcomer = nullptr;
    };
    cEditingHandler editor;
    cCountingHandler after;
    cCountingHandler newcomer;
    // Allocated with new because the editor deletes it during the first change.
    editor.doomed = new cCountingHandler;
    editor.newcomer = &newcomer;
    // The order matters: the editor must come before the doomed handler and before after, so that
    // both are still waiting when the list changes.
    language.addHandler(&editor);
    language.addHandler(editor.doomed);
    language.addHandler(&after);

    EXPECT_TRUE(language.selectIndex(1));
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(after.calls, 1) << "a handler behind the removed one is still told";
    EXPECT_EQ(newcomer.calls, 0) << "registered during the change, it hears only later ones";
    EXPECT_TRUE(language.selectIndex(0));
    EXPECT_EQ(editor.calls, 2);
    EXPECT_EQ(after.calls, 2);
    EXPECT_EQ(newcomer.calls, 1);
}

#if !defined(_WIN32)
TEST_F(LanguageTest, SystemLocaleChoosesWhenNothingIsPreferred) {
    const std::string table = "ID,zh-CN,en-WW\nIDS_OK,hao,ok\n";
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are put out of the way to let LANG
    // decide.
    cScopedEnv all("LC_ALL", nullptr);
    cScopedEnv messages("LC_MESSAGES", nullptr);
    // The underscore, the other region and the encoding suffix must not keep this from finding
    // zh-CN.
    cScopedEnv lang("LANG", "zh_TW.UTF-8");
    language.loadCsv(table.c_str(), static_cast<int>(table.size()), "");
    EXPECT_STREQ(language.getString("IDS_OK"), "hao");
}

TEST_F(LanguageTest, FolderOfJsonFiles) {
    cTempDir dir;
    std::filesystem::create_directories(dir.path() / "lang");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // loadFolder reads them.
    std::ofstream(dir.path() / "lang" / "en-WW.json") << R"({"NAME":"English","IDS_OK":"Ok"})";
    std::ofstream(dir.path() / "lang" / "zh-CN.json") << R"({"NAME":"Chinese","IDS_OK":"hao"})";
    // Unfinished JSON still yields a language, with its code taken from the file name and no
    // strings.
    std::ofstream(dir.path() / "lang" / "broken.json") << "{";
    language.loadFolder(dir.file("").c_str(), "lang", "zh");
    ASSERT_EQ(language.getCount(), 3);
    // Entries come in file name order, not in the order written: broken, en-WW, zh-CN. That is why
    // "zh" ends up as index 2.
    EXPECT_STREQ(language.getItem(0)->code.buffer, "broken");
    EXPECT_EQ(language.getItem(0)->strings.count, 0);
    EXPECT_STREQ(language.getItem(1)->name.buffer, "English");
    EXPECT_STREQ(language.getString("IDS_OK"), "hao");
    EXPECT_EQ(language.getCurrentIndex(), 2);
}
#endif

} // namespace
