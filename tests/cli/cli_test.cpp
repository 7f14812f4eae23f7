#include "child_process.h"

#include "core/base/owner.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "demo/demo_server.h"
#include "support/env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using qv::demo::cDemoServer;
namespace fs = std::filesystem;

// Far more than any command here needs; a child still running then has hung.
constexpr int kChildTimeoutMs = 60000;

cOwner<cTable> parseJson(const std::string& text) {
    cOwner<cTable> table(createTable());
    EXPECT_TRUE(table->fromJson(text.c_str(), static_cast<int>(text.size()))) << text;
    return table;
}

// The built qvsetupcli run as a child process against the demo server on loopback, in a world of its
// own: the user's folders, the key store, the program-files root and PATH inside a temp folder, and a
// cached server list naming only the demo server, so nothing reaches beyond this machine. The fake
// SketchUp 2023 is a copy of sleep, so a test can also run it.
class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runFolder_ = new cTempDir();
        server_ = new cDemoServer();
        std::string error;
        ASSERT_TRUE(server_->start(QV_DEMO_CATALOGUE, runFolder_->path().string(), 0, error)) << error;
    }
    static void TearDownTestSuite() {
        delete server_;
        delete runFolder_;
    }

    void SetUp() override {
        nameServer(server_->port());
        fs::create_directories(fs::path(sketchUpHost_).parent_path());
        fs::copy_file("/bin/sleep", sketchUpHost_);
    }

    void nameServer(int port) {
        const std::string cache = home_.file("config/qelvo/qelvo/servers.json");
        fs::create_directories(fs::path(cache).parent_path());
        std::ofstream(cache) << R"({"version": 1, "servers": [{"name": "demo", "protocal": "https",
            "host": "localhost", "port": )"
                             << port << R"(, "weight": 1, "timeout": 5000}]})";
    }

    // qvsetupcli with words, trusting the demo server and speaking English.
    static sChildResult cli(std::vector<std::string> words) {
        words.insert(words.end(), {"-cacert", server_->certificates().caFile, "-language", "en-WW"});
        return runChild(QV_CLI_PROGRAM, words, kChildTimeoutMs);
    }
    // The only line of a failure's standard error.
    static void expectOneReasonLine(const sChildResult& result, const char* part) {
        EXPECT_EQ(result.err.rfind("qvsetupcli: ", 0), 0U) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
    }

    // The same words as cli() takes, for a child left running in the background.
    static std::vector<std::string> withServer(std::vector<std::string> words) {
        words.insert(words.end(), {"-cacert", server_->certificates().caFile, "-language", "en-WW"});
        return words;
    }
    // A 3ds Max 2025 found through its key.
    std::string addMax() {
        const std::string max = home_.file("apps/3ds Max 2025");
        fs::create_directories(max);
        std::ofstream(max + "/3dsmax.exe") << "host";
        std::ofstream(keys_) << R"({"SOFTWARE\\Autodesk\\3dsMax\\27.0": {"Location": ")" + max + R"(/"}})";
        return max;
    }
    // Waits until path exists or the child has ended; true when it exists.
    static bool waitFor(const std::string& path, cBackgroundChild& child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
        while (!fs::exists(path) && !child.ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return fs::exists(path);
    }
    // The row as show reports it (show also mends what a killed command left).
    static std::string installedVersion(const char* product, const char* row) {
        const sChildResult shown = cli({"show", product, "--json"});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        const cOwner<cTable> document = parseJson(shown.out);
        const cList* rows = document->getList("rows");
        for (int i = 0; rows && i < rows->getCount(); ++i) {
            if (std::string(rows->getTable(i)->getString("name", "")) == row)
                return rows->getTable(i)->getString("installed_version", "");
        }
        ADD_FAILURE() << "no row " << row;
        return "";
    }
    // Whether the row's folder holds exactly the given version of the 3ds Max package, and nothing of a
    // job in progress.
    static void expectMaxFiles(const std::string& max, const std::string& version) {
        const std::string package = std::string(QV_DEMO_CATALOGUE) + "/packages/max-tools-" + version;
        EXPECT_EQ(readAll(max + "/scripts/qvtools.ms"), readAll(package + "/scripts/qvtools.ms"));
        EXPECT_EQ(readAll(max + "/scripts/qvtools_settings.ms"),
                  readAll(package + "/scripts/qvtools_2025.ms"));
        EXPECT_FALSE(fs::exists(max + "/.qvsetup"));
    }
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The row found after an interrupted command: exactly the files of the version it says, nothing of
    // a job left; then 1.0.0 again for the next round.
    void expectMaxRow(const std::string& max, const std::string& version) {
        expectMaxFiles(max, version);
        EXPECT_FALSE(fs::exists(maxJournal()));
        if (version == "1.1.0") {
            ASSERT_EQ(cli({"uninstall", "1001", "3ds Max 2025"}).exitCode, 0);
            ASSERT_EQ(cli({"install", "1001", "3ds Max 2025", "--version", "1.0.0"}).exitCode, 0);
        }
    }
    std::string maxJournal() const {
        return home_.file("config/qelvo/qelvo/install/1001-3dsmax/3ds Max 2025/journal.json");
    }

    static cTempDir* runFolder_;
    static cDemoServer* server_;

    cTempDir home_;
    const std::string sketchUpHost_ = home_.file("programs/SketchUp/SketchUp 2023/SketchUp.exe");
    const std::string sketchUpPlugins_ = home_.file("config/SketchUp/SketchUp 2023/SketchUp/Plugins");
    const std::string keys_ = home_.file("keys.json");
    cScopedEnv homeEnv_{"HOME", home_.path().string().c_str()};
    cScopedEnv config_{"XDG_CONFIG_HOME", home_.file("config").c_str()};
    cScopedEnv registry_{"QVSETUP_REGISTRY", keys_.c_str()};
    cScopedEnv programs_{"QVSETUP_PROGRAM_FILES", home_.file("programs").c_str()};
    cScopedEnv path_{"PATH", home_.file("bin").c_str()};
    cScopedEnv caBundle_{"QVSETUP_CA_BUNDLE", nullptr};
};

cTempDir* CliTest::runFolder_ = nullptr;
cDemoServer* CliTest::server_ = nullptr;

TEST_F(CliTest, ListAndShowDescribeTheCatalogueAsJson) {
    const sChildResult list = cli({"list", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.err, "");
    const cOwner<cTable> catalogue = parseJson(list.out);
    const cList* products = catalogue->getList("products");
    ASSERT_TRUE(products);
    ASSERT_EQ(products->getCount(), 4);
    const cTable* max = products->getTable(0);
    EXPECT_STREQ(max->getString("id", ""), "1001-3dsmax");
    EXPECT_STREQ(max->getString("name", ""),
                 "QELVO Modelling Tools for 3ds Max"); // from the catalogue's texts
    EXPECT_STRNE(max->getString("description", ""), "");
    ASSERT_EQ(max->getList("versions")->getCount(), 2);
    EXPECT_STREQ(max->getList("versions")->getString(1), "1.1.0");
    EXPECT_STREQ(max->getString("selected_version", ""), "1.1.0");

    // The engine's options may stand between the command's words.
    const sChildResult show = runChild(
        QV_CLI_PROGRAM,
        {"-cacert", server_->certificates().caFile, "show", "-appid", "1001", "1010-sketchup", "--json"},
        kChildTimeoutMs);
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const cOwner<cTable> product = parseJson(show.out);
    EXPECT_EQ(product->getInt("appid", 0), 1010);
    ASSERT_EQ(product->getList("versions")->getCount(), 1);
    EXPECT_TRUE(product->getList("versions")->getTable(0)->getBool("selected"));
    const cList* rows = product->getList("rows");
    ASSERT_EQ(rows->getCount(), 2);
    const cTable* found = rows->getTable(0);
    EXPECT_STREQ(found->getString("name", ""), "SketchUp 2023");
    EXPECT_TRUE(found->getBool("host_found"));
    EXPECT_EQ(found->getString("entry", ""), sketchUpHost_);
    EXPECT_EQ(found->getString("location", ""), sketchUpPlugins_);
    EXPECT_STREQ(found->getString("state", ""), "not_installed");
    EXPECT_STREQ(found->getString("installed_version", "?"), "");
    EXPECT_FALSE(rows->getTable(1)->getBool("host_found"));

    // Without --json the same as lines a person reads, and no JSON.
    const sChildResult text = cli({"show", "1010"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("SketchUp 2023  host: " + sketchUpHost_), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("SketchUp 2024  host: not found"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('{'), std::string::npos);
}

TEST_F(CliTest, FailuresExitWithTheirOwnCodeAndOneReasonLine) {
    struct Case {
        std::vector<std::string> words;
        int code;
        const char* reasonPart;
    };
    const Case cases[] = {
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"show", "10x"}, 2, "names no product"},
        {{"show", "9999"}, 4, "no product 9999"},
        {{"show", "1010-blender"}, 4, "no product 1010-blender"},
        {{"install", "1010", "SketchUp 1999"}, 4, "no row \"SketchUp 1999\""},
        {{"install", "1010", "SketchUp 2023", "--version", "9.9.9"}, 4, "no version 9.9.9"},
        {{"install", "1010", "SketchUp 2024"}, 5, "was not found"},
        {{"uninstall", "1010", "SketchUp 2023"}, 9, "has no version"},
        {{"update", "1010", "SketchUp 2023"},
         9,
         "installed; to install it: qvsetupcli install 1010-sketchup \"SketchUp 2023\""},
        {{"folder", "1010", "SketchUp 2024", "/nonexistent"}, 5, "holds no SketchUp.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasonPart);
        const sChildResult result = cli(c.words);
        EXPECT_EQ(result.exitCode, c.code) << result.out << result.err;
        expectOneReasonLine(result, c.reasonPart);
        EXPECT_EQ(result.out, "");
    }

    // With --json a failure is also a JSON document on standard output.
    const sChildResult json = cli({"show", "9999", "--json"});
    EXPECT_EQ(json.exitCode, 4);
    const cOwner<cTable> document = parseJson(json.out);
    EXPECT_EQ(document->getInt("code", 0), 4);
    EXPECT_NE(std::string(document->getString("error", "")).find("9999"), std::string::npos);
}

TEST_F(CliTest, InstallAndUninstallARowPutTheFilesInPlaceAndTakeThemAway) {
    const sChildResult install = cli({"install", "1010", "SketchUp 2023"});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    // Not a terminal: plain status lines, the download's and one per file written.
    EXPECT_NE(install.out.find("Downloading [100%]\xEF\xBC\x9Asketch-tools-2.0.0.zip\n"), std::string::npos)
        << install.out;
    size_t fileLines = 0;
    for (size_t at = install.out.find("\nInstalling ["); at != std::string::npos;
         at = install.out.find("\nInstalling [", at + 1))
        ++fileLines;
    EXPECT_EQ(fileLines, 2U) << install.out; // the package's two files
    EXPECT_EQ(install.out.find('\r'), std::string::npos);
    EXPECT_NE(install.out.find("Installed QELVO Sketch Tools for SketchUp 2.0.0 for SketchUp 2023"),
              std::string::npos)
        << install.out;

    const sChildResult shown = cli({"show", "1010", "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const cOwner<cTable> product = parseJson(shown.out);
    const cTable* row = product->getList("rows")->getTable(0);
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->getString("state", ""), "installed");
    EXPECT_STREQ(row->getString("installed_version", ""), "2.0.0");

    // Installing again is refused; the files the record lists are in the plug-in folder.
    const sChildResult again = cli({"install", "1010", "SketchUp 2023", "--json"});
    EXPECT_EQ(again.exitCode, 10);
    expectOneReasonLine(again, "installed already");

    const sChildResult uninstall = cli({"uninstall", "1010", "SketchUp 2023", "--json"});
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.err;
    const cOwner<cTable> removed = parseJson(uninstall.out);
    EXPECT_STREQ(removed->getString("action", ""), "uninstall");
    EXPECT_STREQ(removed->getString("previous_version", ""), "2.0.0");
    EXPECT_STREQ(removed->getTable("row")->getString("state", ""), "not_installed");
    EXPECT_FALSE(fs::exists(fs::path(sketchUpPlugins_) / "qvsketch.rb"));
    EXPECT_FALSE(fs::exists(fs::path(sketchUpPlugins_) / "qvsketch"));

    // The package stayed in the cache until it is cleared.
    const fs::path cache = home_.file("config/qelvo/qelvo/update");
    EXPECT_TRUE(fs::exists(cache / "sketch-tools-2.0.0.zip") || !fs::is_empty(cache));
    const sChildResult cleared = cli({"clear-cache"});
    ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_EQ(cleared.out, "Cache cleared!\n");
    EXPECT_FALSE(fs::exists(cache));
}

TEST_F(CliTest, InstallReportsTheFilesAndPlacesThem) {
    const sChildResult install = cli({"install", "1010", "SketchUp 2023", "--version", "2.0.0", "--json"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const cOwner<cTable> done = parseJson(install.out); // no progress noise in the document
    EXPECT_STREQ(done->getString("action", ""), "install");
    const cList* files = done->getList("files");
    ASSERT_TRUE(files);
    ASSERT_GT(files->getCount(), 0);
    for (int i = 0; i < files->getCount(); ++i)
        EXPECT_TRUE(fs::exists(fs::path(sketchUpPlugins_) / files->getString(i))) << files->getString(i);
    EXPECT_TRUE(fs::exists(fs::path(sketchUpPlugins_) / "qvsketch.rb"));
}

// A package the user already has installs like a downloaded one once it matches the version's digest;
// one that does not is refused before anything changes.
TEST_F(CliTest, InstallTakesAPackageFromDiskWhenItsDigestMatches) {
    const fs::path cache = home_.file("config/qelvo/qelvo/update");
    ASSERT_EQ(cli({"install", "1010", "SketchUp 2023"}).exitCode, 0);
    const std::string mine = home_.file("sketch-tools-2.0.0.zip");
    fs::copy_file(cache / "sketch-tools-2.0.0.zip", mine);
    ASSERT_EQ(cli({"uninstall", "1010", "SketchUp 2023"}).exitCode, 0);
    ASSERT_EQ(cli({"clear-cache"}).exitCode, 0);

    const std::string junk = home_.file("junk.zip");
    std::ofstream(junk, std::ios::binary) << "not the package";
    const sChildResult refused = cli({"install", "1010", "SketchUp 2023", "--package", junk});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("does not match the SHA-256"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(fs::path(sketchUpPlugins_) / "qvsketch.rb"));
    EXPECT_FALSE(fs::exists(cache / "sketch-tools-2.0.0.zip"));

    // The matching copy enters the cache and is installed from there.
    const sChildResult taken = cli({"install", "1010", "SketchUp 2023", "--package", mine, "--json"});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    const cOwner<cTable> done = parseJson(taken.out);
    EXPECT_TRUE(done->getBool("package_verified", false));
    EXPECT_TRUE(fs::exists(fs::path(sketchUpPlugins_) / "qvsketch.rb"));
    EXPECT_TRUE(fs::exists(cache / "sketch-tools-2.0.0.zip"));
    EXPECT_EQ(cli({"uninstall", "1010", "SketchUp 2023", "--package", mine}).exitCode, 2)
        << "only install takes a package";
}

TEST_F(CliTest, UpdateReplacesTheVersionAndLogsReadInEitherLanguage) {
    const std::string max = home_.file("apps/3ds Max 2025");
    fs::create_directories(max);
    std::ofstream(max + "/3dsmax.exe") << "host";
    std::ofstream(keys_) << R"({"SOFTWARE\\Autodesk\\3dsMax\\27.0": {"Location": ")" + max + R"(/"}})";

    const sChildResult old = cli({"install", "1001", "3ds Max 2025", "--version", "1.0.0", "--json"});
    ASSERT_EQ(old.exitCode, 0) << old.err;
    const sChildResult update = cli({"update", "1001", "3ds Max 2025", "--json"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    const cOwner<cTable> updated = parseJson(update.out);
    EXPECT_STREQ(updated->getString("action", ""), "update");
    EXPECT_STREQ(updated->getString("previous_version", ""), "1.0.0");
    EXPECT_STREQ(updated->getTable("row")->getString("installed_version", ""), "1.1.0");
    EXPECT_FALSE(updated->getTable("row")->getBool("update_available"));
    // Nothing left to update: said, and nothing done.
    const sChildResult again = cli({"update", "1001", "3ds Max 2025"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("has version 1.1.0 already"), std::string::npos) << again.out;

    const sChildResult english = cli({"log", "1001", "--version", "1.0.0", "--json"});
    ASSERT_EQ(english.exitCode, 0) << english.err;
    const cOwner<cTable> log = parseJson(english.out);
    EXPECT_STREQ(log->getString("language", ""), "en-WW"); // the interface language
    EXPECT_STREQ(log->getString("log", ""), "First release.\n\nSeveral fixes.");
    const sChildResult chinese = cli({"log", "1001", "--version", "1.0.0", "--language", "zh-CN"});
    ASSERT_EQ(chinese.exitCode, 0) << chinese.err;
    EXPECT_EQ(chinese.out.rfind("max-tools-1.0.0 ", 0), 0U) << chinese.out;
    EXPECT_EQ(cli({"log", "1001", "--version", "3.0"}).exitCode, 4);
}

// update --all takes every installed row with a newer version, each on its own: one whose host runs
// fails with its reason and code while the other is updated; the next run finishes the job.
TEST_F(CliTest, UpdateAllUpdatesEachRowOnItsOwn) {
    const std::string max24 = home_.file("apps/3ds Max 2024");
    const std::string max25 = home_.file("apps/3ds Max 2025");
    fs::create_directories(max24);
    fs::create_directories(max25);
    fs::copy_file("/bin/sleep", max24 + "/3dsmax.exe");
    std::ofstream(max25 + "/3dsmax.exe") << "host";
    std::ofstream(keys_) << R"({"SOFTWARE\\Autodesk\\3dsMax\\26.0": {"Location": ")" + max24 +
                                R"(/"}, "SOFTWARE\\Autodesk\\3dsMax\\27.0": {"Location": ")" + max25 +
                                R"(/"}})";
    for (const char* row : {"3ds Max 2024", "3ds Max 2025"})
        ASSERT_EQ(cli({"install", "1001", row, "--version", "1.0.0"}).exitCode, 0) << row;

    sChildResult first;
    {
        const cBackgroundChild host(max24 + "/3dsmax.exe", {"30"});
        ASSERT_TRUE(host.running());
        first = cli({"update", "--all", "--json"});
    }
    EXPECT_EQ(first.exitCode, 6) << first.err;
    EXPECT_NE(first.err.find("1 of 2 updates failed"), std::string::npos) << first.err;
    const cOwner<cTable> results = parseJson(first.out);
    const cList* updates = results->getList("updates");
    ASSERT_TRUE(updates);
    ASSERT_EQ(updates->getCount(), 2);
    EXPECT_EQ(updates->getTable(0)->getInt("code", 0), 6);
    EXPECT_NE(std::string(updates->getTable(0)->getString("error", "")).find("is running"),
              std::string::npos);
    EXPECT_STREQ(updates->getTable(1)->getString("action", ""), "update");
    EXPECT_STREQ(updates->getTable(1)->getTable("row")->getString("installed_version", ""), "1.1.0");
    EXPECT_EQ(results->getInt("code", 0), 6);

    const sChildResult second = cli({"update", "--all"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("Updated "), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("for 3ds Max 2024"), std::string::npos) << second.out;
    const sChildResult third = cli({"update", "--all"});
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_NE(third.out.find("Every installed plug-in is up to date"), std::string::npos) << third.out;
    EXPECT_EQ(cli({"update", "--all", "1001"}).exitCode, 2);
    EXPECT_EQ(cli({"install", "1001", "3ds Max 2024", "--all"}).exitCode, 2);
}

// With -language zh-CN the program's own sentences are Chinese too, not English around Chinese names.
TEST_F(CliTest, ItsOwnSentencesFollowTheInterfaceLanguage) {
    auto chinese = [](std::vector<std::string> words) {
        words.insert(words.end(), {"-cacert", server_->certificates().caFile, "-language", "zh-CN"});
        return runChild(QV_CLI_PROGRAM, words, kChildTimeoutMs);
    };
    const sChildResult install = chinese({"install", "1010", "SketchUp 2023"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    EXPECT_NE(install.out.find("\xE5\xB7\xB2\xE5\xAE\x89\xE8\xA3\x85 "), std::string::npos)
        << install.out; // 已安装
    EXPECT_EQ(install.out.find("Installed "), std::string::npos) << install.out;
    const sChildResult again = chinese({"install", "1010", "SketchUp 2023"});
    EXPECT_EQ(again.exitCode, 10);
    expectOneReasonLine(again, "\xE5\xB7\xB2\xE5\xAE\x89\xE8\xA3\x85\xE7\x89\x88\xE6\x9C\xAC"); // 已安装版本
    const sChildResult missing = chinese({"show", "9999"});
    EXPECT_EQ(missing.exitCode, 4);
    expectOneReasonLine(
        missing, "\xE7\x9B\xAE\xE5\xBD\x95\xE4\xB8\xAD\xE6\xB2\xA1\xE6\x9C\x89\xE4\xBA\xA7\xE5\x93\x81 9999");
    EXPECT_EQ(cli({"uninstall", "1010", "SketchUp 2023"}).exitCode, 0);
    const sChildResult unknown = chinese({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    expectOneReasonLine(unknown, "\xE6\x9C\xAA\xE7\x9F\xA5\xE5\x91\xBD\xE4\xBB\xA4 frobnicate"); // 未知命令
    // The help too, by the same choice of language.
    const sChildResult help = chinese({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("qvsetupcli\xEF\xBC\x9A", 0), 0u) << help.out.substr(0, 80);
    EXPECT_EQ(cli({"--help"}).out.rfind("qvsetupcli: installs", 0), 0u);
}

// --verbose says, on standard error, what the command does: the server, the catalogue, the download and
// its cache file, the job's steps and the record it wrote.
TEST_F(CliTest, VerboseTellsEachStepOnStandardError) {
    const sChildResult install = cli({"install", "1010", "SketchUp 2023", "--verbose"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    for (const std::string& part :
         {std::string("qvsetupcli: server: https://localhost:"), std::string("qvsetupcli: catalogue: "),
          std::string("qvsetupcli: downloading https://localhost:"),
          std::string("sketch-tools-2.0.0.zip into "), std::string("SketchUp 2023: queued; journal in "),
          std::string("SketchUp 2023: done; record ")})
        EXPECT_NE(install.err.find(part), std::string::npos) << part << "\n" << install.err;
    EXPECT_EQ(install.out.find("qvsetupcli: "), std::string::npos) << "the trace stays off standard output";

    // It begins with the log file, which keeps the same story for later: every request and job step.
    const std::string named = "qvsetupcli: Log file: ";
    ASSERT_EQ(install.err.rfind(named, 0), 0u) << install.err;
    const std::string logPath = install.err.substr(named.size(), install.err.find('\n') - named.size());
    std::ifstream in(fs::u8path(logPath), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* part : {" request POST https://localhost:", "/assets/product 200 ",
                             " job SketchUp 2023: install 2.0.0: fetching the package https://localhost:",
                             " job SketchUp 2023: install 2.0.0: done"})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;

    const sChildResult quiet = cli({"uninstall", "1010", "SketchUp 2023"});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "") << "without --verbose nothing is traced";
}

TEST_F(CliTest, APackageThatCannotBeUnpackedFailsTheInstall) {
    // A damaged package in the cache is fetched again rather than failing every install of its version.
    const std::string cached = home_.file("config/qelvo/qelvo/update/sketch-tools-2.0.0.zip");
    fs::create_directories(fs::path(cached).parent_path());
    std::ofstream(cached) << "not a zip archive";
    const sChildResult install = cli({"install", "1010", "SketchUp 2023", "--json"});
    EXPECT_EQ(install.exitCode, 0) << install.err;
    const sChildResult shown = cli({"show", "1010", "--json"});
    const cOwner<cTable> product = parseJson(shown.out);
    EXPECT_STREQ(product->getList("rows")->getTable(0)->getString("state", ""), "installed");
    EXPECT_EQ(cli({"uninstall", "1010", "SketchUp 2023"}).exitCode, 0);

    // A whole package meets a folder where one of its files goes: the reason names the file and why.
    fs::remove(cached);
    fs::create_directories(fs::path(sketchUpPlugins_) / "qvsketch.rb");
    const sChildResult blocked = cli({"install", "1010", "SketchUp 2023"});
    EXPECT_EQ(blocked.exitCode, 7);
    expectOneReasonLine(blocked, "qvsketch.rb: a folder is at ");
    // In plain words first, with what to do.
    expectOneReasonLine(blocked,
                        "Installing [SketchUp 2023] failed: its files could not be placed in the host's "
                        "folder. Close the programs that use them and try again. (");
    EXPECT_TRUE(fs::is_directory(fs::path(sketchUpPlugins_) / "qvsketch.rb"));
}

TEST_F(CliTest, ARunningHostIsLeftAlone) {
    const cBackgroundChild host(sketchUpHost_, {"30"});
    ASSERT_TRUE(host.running());
    const sChildResult install = cli({"install", "1010", "SketchUp 2023"});
    EXPECT_EQ(install.exitCode, 6);
    // The reason names the process, so a user can find which one to close.
    const std::string hostName = fs::path(sketchUpHost_).filename().string();
    expectOneReasonLine(
        install, ("[SketchUp 2023] is running (" + hostName + ", process " + std::to_string(host.pid()) + ")")
                     .c_str());
    EXPECT_FALSE(fs::exists(fs::path(sketchUpPlugins_) / "qvsketch.rb"));
}

TEST_F(CliTest, ANetworkFailureExitsWithItsReason) {
    // A server that has stopped leaves its port without a listener.
    int stoppedPort = 0;
    {
        const cScopedEnv tools("PATH", "/usr/bin:/bin"); // the server makes its certificates with openssl
        cTempDir folder;
        cDemoServer stopped;
        std::string error;
        ASSERT_TRUE(stopped.start(QV_DEMO_CATALOGUE, folder.path().string(), 0, error)) << error;
        stoppedPort = stopped.port();
        stopped.stop();
    }
    nameServer(stoppedPort);
    const sChildResult list = cli({"list", "--json"});
    EXPECT_EQ(list.exitCode, 3);
    expectOneReasonLine(list, "catalogue could not be fetched: ");
    EXPECT_EQ(parseJson(list.out)->getInt("code", 0), 3);
}

TEST_F(CliTest, AFolderChoiceFindsAHostDiscoveryMissed) {
    const std::string folder = home_.file("elsewhere/SketchUp 2024");
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", folder + "/SketchUp.exe");
    const sChildResult chosen = cli({"folder", "1010", "SketchUp 2024", folder, "--json"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    const cOwner<cTable> row = parseJson(chosen.out);
    EXPECT_TRUE(row->getBool("host_found"));
    EXPECT_EQ(row->getString("entry", ""), folder + "/SketchUp.exe");
    EXPECT_EQ(row->getString("location", ""), home_.file("config/SketchUp/SketchUp 2024/SketchUp/Plugins"));
}

TEST_F(CliTest, OnATerminalProgressIsOneLineRedrawn) {
    const char* const kScript = "/usr/bin/script";
    if (!fs::exists(kScript))
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    cScopedEnv shell("SHELL", "/bin/sh");
    const std::string command = std::string("'") + QV_CLI_PROGRAM +
                                "' install 1010 'SketchUp 2023' -cacert '" + server_->certificates().caFile +
                                "' -language en-WW";
    const sChildResult install = runChild(kScript, {"-q", "-e", "-c", command, "/dev/null"}, kChildTimeoutMs);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_NE(install.out.find("\r[####################] Installing [100%]"), std::string::npos)
        << install.out;
    EXPECT_NE(install.out.find("\r[##########----------] Installing [50%]"), std::string::npos)
        << install.out;
    EXPECT_NE(install.out.find("\r[####################] Downloading [100%]"), std::string::npos)
        << install.out;
    EXPECT_NE(install.out.find("Installed QELVO Sketch Tools"), std::string::npos);
}

// Killed at any moment of an install or an update, the command leaves the row wholly old or wholly new
// by the next start: show (which starts the engine) then finds one or the other, never half.
TEST_F(CliTest, AKilledInstallOrUpdateLeavesTheRowOldOrNew) {
    const std::string max = addMax();
    ASSERT_EQ(cli({"install", "1001", "3ds Max 2025", "--version", "1.0.0"}).exitCode, 0);
    for (const int delayMs : {0, 2, 5, 10, 20, 40}) {
        SCOPED_TRACE(delayMs);
        cBackgroundChild update(QV_CLI_PROGRAM, withServer({"update", "1001", "3ds Max 2025", "--pace"}));
        ASSERT_TRUE(update.running());
        (void)waitFor(maxJournal(), update);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        (void)update.stop(SIGKILL);
        const std::string version = installedVersion("1001", "3ds Max 2025");
        ASSERT_TRUE(version == "1.0.0" || version == "1.1.0") << version;
        expectMaxRow(max, version);
    }

    const std::string journal =
        home_.file("config/qelvo/qelvo/install/1010-sketchup/SketchUp 2023/journal.json");
    const std::string package = std::string(QV_DEMO_CATALOGUE) + "/packages/sketch-tools-2.0.0";
    for (const int delayMs : {0, 2, 5, 10, 20}) {
        SCOPED_TRACE(delayMs);
        cBackgroundChild install(QV_CLI_PROGRAM, withServer({"install", "1010", "SketchUp 2023", "--pace"}));
        (void)waitFor(journal, install);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        (void)install.stop(SIGKILL);
        const std::string version = installedVersion("1010", "SketchUp 2023");
        ASSERT_TRUE(version.empty() || version == "2.0.0") << version;
        for (const char* file : {"qvsketch.rb", "qvsketch/main.rb"}) {
            EXPECT_EQ(fs::exists(fs::path(sketchUpPlugins_) / file), !version.empty()) << file;
            if (!version.empty()) {
                EXPECT_EQ(readAll(sketchUpPlugins_ + "/" + file), readAll(package + "/" + file));
            }
        }
        EXPECT_FALSE(fs::exists(fs::path(sketchUpPlugins_) / ".qvsetup"));
        if (!version.empty()) {
            ASSERT_EQ(cli({"uninstall", "1010", "SketchUp 2023"}).exitCode, 0);
        }
    }
}

// Ctrl+C stops the update at the next file and puts the old version back (exit 130), unless the update
// had already finished; a second Ctrl+C quits at once (also 130) wherever the job was, and the next
// start finds the row old or new.
TEST_F(CliTest, CtrlCRollsTheUpdateBackAndASecondOneQuitsAtOnce) {
    const std::string max = addMax();
    ASSERT_EQ(cli({"install", "1001", "3ds Max 2025", "--version", "1.0.0"}).exitCode, 0);
    for (const int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        cBackgroundChild update(QV_CLI_PROGRAM, withServer({"update", "1001", "3ds Max 2025", "--pace"}));
        ASSERT_TRUE(waitFor(maxJournal(), update));
        if (presses == 2) {
            kill(update.pid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int code = update.stop(SIGINT);
        const std::string version = installedVersion("1001", "3ds Max 2025");
        if (code == 0) {
            EXPECT_EQ(version, "1.1.0") << "the update ended before the Ctrl+C was seen";
        } else {
            EXPECT_EQ(code, 130);
            if (presses == 1) {
                EXPECT_EQ(version, "1.0.0") << "rolled back";
            } else {
                EXPECT_TRUE(version == "1.0.0" || version == "1.1.0") << version;
            }
        }
        expectMaxRow(max, version);
    }
}

} // namespace
