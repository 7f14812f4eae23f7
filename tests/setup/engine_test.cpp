#include "setup/qvsetup.h"

#include "core/base/owner.h"
#include "core/http/http_curl.h"
#include "core/language/language.h"
#include "core/stream/stream.h"
#include "core/string/string_list.h"
#include "core/task/message_port.h"
#include "core/util/util.h"
#include "core/value/table.h"
#include "demo/demo_server.h"
#include "setup/qvsetup_event.h"
#include "support/env.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qv::demo::cDemoServer;

constexpr int kWaitMs = 20000;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The engine started the way a front end starts it, against the demo server on loopback, with the
// user's folders, the key store, the program-files root and PATH inside a temp folder. Runs the
// foundation's message loop on the test's thread, as the UI thread would.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runFolder_ = new cTempDir();
        server_ = new cDemoServer();
        logPath_ = new std::string(runFolder_->file("requests.log"));
        log_ = std::fopen(logPath_->c_str(), "w");
        ASSERT_TRUE(log_);
        std::setvbuf(log_, nullptr, _IONBF, 0); // each line reaches the file as the server writes it
        server_->setLog(log_);
        std::string error;
        ASSERT_TRUE(server_->start(QV_DEMO_CATALOGUE, runFolder_->path().string(), 0, error)) << error;
    }
    static void TearDownTestSuite() {
        delete server_;
        std::fclose(log_);
        delete logPath_;
        delete runFolder_;
    }

    void TearDown() override {
        gQvSetup.shutdown();
        gQvSetup.event = nullptr;
        gQvSetup.current = -1;
        gQvSetup.lastNetworkError = "";
        gQvSetup.drawServer = nullptr;
        dynamic_cast<cHttpCURL*>(gHttp)->caBundle = "";
    }

    // The demo server as the only entry of a server list document.
    static cTable* demoServerList() {
        cTable* list = createTable();
        const std::string json = R"({"version": 1, "servers": [{"name": "demo", "protocal": "https",
            "host": "localhost", "port": )" +
                                 std::to_string(server_->port()) + R"(, "weight": 1, "timeout": 5000}]})";
        EXPECT_TRUE(list->fromJson(json.c_str(), static_cast<int>(json.size())));
        return list;
    }
    // Two entries for the demo server, splitting the draw at 2500 as the built-in list does.
    static cTable* weightedServerList() {
        cTable* list = createTable();
        const std::string port = std::to_string(server_->port());
        const std::string json = R"({"servers": [
            {"name": "first", "protocal": "https", "host": "localhost", "port": )" +
                                 port +
                                 R"(, "weight": 0.25, "timeout": 5000},
            {"name": "second", "protocal": "HTTPS", "host": "localhost", "port": )" +
                                 port + R"(, "weight": 0.75, "timeout": 5000}]})";
        EXPECT_TRUE(list->fromJson(json.c_str(), static_cast<int>(json.size())));
        return list;
    }
    static std::string builtinLanguages() {
        const cOwner<cStream> stream(cUtil::getResource(nullptr, "CSV_LANGUAGES", "CSV"));
        std::string text(static_cast<size_t>(stream->getSize()), '\0');
        EXPECT_EQ(stream->read(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
        return text;
    }

    // Starts the engine; the arguments follow the program's name.
    void start(std::initializer_list<const char*> arguments, const char* programName, cTable* builtinServers,
               bool trustDemo = true) {
        cStringList list;
        list.append(programName);
        if (trustDemo) {
            list.append("-cacert");
            list.append(server_->certificates().caFile.c_str());
        }
        for (const char* argument : arguments)
            list.append(argument);
        const std::string languages = builtinLanguages();
        gQvSetup.start(list, programName, &sink_, languages.c_str(), static_cast<int>(languages.size()),
                       builtinServers);
    }
    template <typename tPredicate>
    bool runUntil(tPredicate&& predicate) {
        return runMessagesUntil(getMessagePort(), predicate, kWaitMs);
    }
    // Runs until every product of the catalogue has its update answer.
    bool runUntilUpdatesChecked() {
        return runUntil([&] {
            return !gQvSetup.products.empty() && sink_.updateChecks.size() == gQvSetup.products.size();
        });
    }
    // The paths the demo server was asked for since the last call.
    static std::vector<std::string> requests() {
        std::vector<std::string> paths;
        std::ifstream in(*logPath_);
        std::string line;
        for (size_t seen = 0; std::getline(in, line); ++seen) {
            if (seen >= logLinesSeen_) {
                std::istringstream fields(line);
                std::string method;
                std::string path;
                fields >> method >> path;
                paths.push_back(path);
            }
        }
        logLinesSeen_ += paths.size();
        return paths;
    }
    std::string cacheFile() const { return home_.file("config/qelvo/qelvo/servers.json"); }
    void writeCache(const std::string& json) {
        std::filesystem::create_directories(std::filesystem::path(cacheFile()).parent_path());
        std::ofstream(cacheFile()) << json;
    }
    void touch(const std::string& relative) {
        const std::string path = home_.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "host";
    }

    static cTempDir* runFolder_;
    static cDemoServer* server_;
    static std::FILE* log_;
    static std::string* logPath_;
    static size_t logLinesSeen_;

    cTempDir home_;
    const std::string keys_ = home_.file("keys.json");
    cScopedEnv homeEnv_{"HOME", home_.path().string().c_str()};
    cScopedEnv config_{"XDG_CONFIG_HOME", home_.file("config").c_str()};
    cScopedEnv registry_{"QVSETUP_REGISTRY", keys_.c_str()};
    cScopedEnv programs_{"QVSETUP_PROGRAM_FILES", home_.file("programs").c_str()};
    cScopedEnv path_{"PATH", home_.file("bin").c_str()};
    cScopedEnv caBundle_{"QVSETUP_CA_BUNDLE", nullptr};
    cRecordingSink sink_;
};

cTempDir* EngineTest::runFolder_ = nullptr;
cDemoServer* EngineTest::server_ = nullptr;
std::FILE* EngineTest::log_ = nullptr;
std::string* EngineTest::logPath_ = nullptr;
size_t EngineTest::logLinesSeen_ = 0;

TEST_F(EngineTest, StartUpFetchesTheCatalogueWithVersionsRowsAndHosts) {
    requests();
    touch("programs/SketchUp/SketchUp 2023/SketchUp.exe");
    std::ofstream(keys_) << R"({"SOFTWARE\\Autodesk\\3dsMax\\27.0": {"Location": ")" + home_.file("Max/") +
                                R"("}})";
    touch("Max/3dsmax.exe");
    start({"-appid", "1011", "-language", "en-WW"}, "Setup-Beta Test", demoServerList());
    EXPECT_EQ(gQvSetup.sign, cString("beta test"));
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;

    EXPECT_EQ(requests(), (std::vector<std::string>{"/api/servers", "/assets/product", "/assets/update",
                                                    "/assets/update", "/assets/update", "/assets/update"}));
    ASSERT_EQ(gQvSetup.products.size(), 4U);
    EXPECT_EQ(sink_.updateChecks, (std::vector<int>(4, 0)));
    // -appid 1011 picks the second SketchUp product, and the front end heard of it first.
    ASSERT_FALSE(sink_.changed.empty());
    EXPECT_EQ(sink_.changed.front(), gQvSetup.products[2].get());
    EXPECT_EQ(gQvSetup.getCurrentProduct()->appid, 1011);

    // The catalogue's languages name the products in the chosen language.
    EXPECT_STRNE(gLanguage->getString(gQvSetup.products[3]->name.buffer), "");

    for (const auto& product : gQvSetup.products) {
        SCOPED_TRACE(product->appid);
        ASSERT_FALSE(product->versions.empty());
        EXPECT_EQ(product->selectedVersion, static_cast<int>(product->versions.size()) - 1);
        EXPECT_FALSE(product->plugins.empty());
        EXPECT_EQ(product->getSelectedVersion()->url.find("https://localhost:"), 0);
    }
    const cProduct& max = *gQvSetup.products[0];
    ASSERT_EQ(max.versions.size(), 2U);
    EXPECT_EQ(max.getSelectedVersion()->version, cString("1.1.0"));
    // Hosts were looked for as the rows were built: the keyed 3ds Max, the SketchUp at its default path.
    const auto found = [](const cProduct& product, const char* row) {
        for (const auto& plugin : product.plugins) {
            if (plugin->name == cString(row))
                return (plugin->flags & kPluginHostFound) != 0;
        }
        ADD_FAILURE() << "no row " << row;
        return false;
    };
    EXPECT_TRUE(found(max, "3ds Max 2025"));
    EXPECT_TRUE(found(*gQvSetup.products[1], "SketchUp 2023"));
    EXPECT_FALSE(found(*gQvSetup.products[1], "SketchUp 2024"));
    EXPECT_FALSE(found(*gQvSetup.products[3], "Blender 3.4"));

    // The accepted server list was cached as the server sent it.
    cOwner<cTable> cached(createTable());
    ASSERT_TRUE(cached->loadJson(cacheFile().c_str(), "utf8"));
    EXPECT_EQ(cached->getInt("result", -1), 0);
    EXPECT_STREQ(cached->getString("edition", ""), "demo");
}

TEST_F(EngineTest, TheCachedListIsUsedAndReplacedOnlyByAnAcceptedReply) {
    const cOwner<cTable> list(demoServerList());
    std::filesystem::create_directories(std::filesystem::path(cacheFile()).parent_path());
    ASSERT_TRUE(list->saveJson(cacheFile().c_str(), true, "utf8"));
    start({}, "QvSetup", nullptr);
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;

    // A refusal leaves the cache alone; a reply without "result" counts as accepted.
    const std::string before = readFile(cacheFile());
    cOwner<cTable> refused(createTable());
    refused->addInt("result", 1);
    refused->addList("servers");
    gQvSetup.onServersReply(refused.get(), nullptr);
    EXPECT_EQ(readFile(cacheFile()), before);
    cOwner<cTable> accepted(createTable());
    accepted->addString("edition", "next");
    gQvSetup.onServersReply(accepted.get(), nullptr);
    cOwner<cTable> cached(createTable());
    ASSERT_TRUE(cached->loadJson(cacheFile().c_str(), "utf8"));
    EXPECT_STREQ(cached->getString("edition", ""), "next");
    // The first choice stays in use.
    ASSERT_TRUE(gQvSetup.servers.chosen());
    EXPECT_EQ(gQvSetup.servers.chosen()->port, server_->port());
}

TEST_F(EngineTest, TheDrawPicksTheServerByWeight) {
    for (const auto& [draw, name] :
         {std::pair{2499, "first"}, std::pair{2500, "second"}, std::pair{12499, "first"}}) {
        SCOPED_TRACE(draw);
        static int pinned;
        pinned = draw;
        gQvSetup.drawServer = [] { return pinned; };
        start({}, "QvSetup", weightedServerList());
        ASSERT_TRUE(gQvSetup.servers.chosen());
        EXPECT_STREQ(gQvSetup.servers.chosen()->name.buffer, name);
        TearDown();
    }
}

TEST_F(EngineTest, ACacheWithoutAUsableServerFallsBackToTheBuiltInList) {
    writeCache(R"({"version": 3, "servers": [{"name": "plain", "protocal": "http", "host": "localhost",
                  "port": 80, "weight": 1, "timeout": 5000}]})");
    start({}, "QvSetup", demoServerList());
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(gQvSetup.servers.chosen()->port, server_->port());
}

TEST_F(EngineTest, WithoutAnyServerRequestsFailWithTheirReason) {
    writeCache(R"({"version": 3, "servers": []})");
    start({}, "QvSetup", nullptr);
    EXPECT_TRUE(gQvSetup.lastNetworkError.length == 0); // nobody hears of a failure during start-up
    ASSERT_TRUE(runUntil([] { return gQvSetup.lastNetworkError.length > 0; }));
    EXPECT_NE(gQvSetup.lastNetworkError.find("server"), -1) << gQvSetup.lastNetworkError.buffer;
    EXPECT_TRUE(gQvSetup.products.empty());
    EXPECT_TRUE(sink_.changed.empty());
}

TEST_F(EngineTest, AnUntrustedCertificateIsTheReasonKept) {
    start({}, "QvSetup", demoServerList(), false);
    ASSERT_TRUE(runUntil([] { return gQvSetup.lastNetworkError.length > 0; }));
    EXPECT_NE(gQvSetup.lastNetworkError.find("certificate", 0, true), -1) << gQvSetup.lastNetworkError.buffer;
    EXPECT_TRUE(gQvSetup.products.empty());
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
}

TEST_F(EngineTest, TheFirstProductComesFromTheCommandLineOrTheProgramName) {
    // No server at all, so only the catalogue given here takes part; update requests fail locally.
    writeCache(R"({"servers": []})");
    const char* const catalogue = R"({"products": [
        {"appid": 1001, "platform": "3dsmax"}, {"appid": 1010, "platform": "sketchup"},
        {"appid": 1001, "platform": "sketchup"}, {"appid": 7, "platform": "blender"},
        {"appid": 1020, "platform": "blender", "root": "../up"}]})";
    struct Case {
        std::initializer_list<const char*> arguments;
        const char* programName;
        int index;
    };
    const Case cases[] = {
        {{}, "QvSetup", 0},
        {{"-appid", "1010"}, "QvSetup", 1},
        {{"-appid", "1001"}, "QvSetup[1010].exe", 0},                      // any platform of 1001
        {{"-appid", "1001", "-platform", "sketchup"}, "QvSetup", 2},       // the platform narrows it
        {{"-appid", "1001", "-platform", "Sketchup"}, "QvSetup[1010]", 1}, // case matters; the name is tried
        {{}, "QvSetup[1001-sketchup].exe", 2},
        {{}, "QvSetup[7-].exe", 3},
        {{}, "QvSetup[ 1001 - 3dsmax ].exe", 0}, // " 3dsmax" matches nothing
        {{}, "QvSetup-beta.exe", 0},
        {{}, "QvSetup[1020-blender].exe", 0}, // that product's root would leave the host's folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programName);
        start(c.arguments, c.programName, nullptr);
        cOwner<cTable> reply(createTable());
        ASSERT_TRUE(reply->fromJson(catalogue, -1));
        gQvSetup.onCatalogueReply(reply.get(), nullptr);
        EXPECT_EQ(gQvSetup.current, c.index);
        EXPECT_EQ(gQvSetup.products.size(), 4U);
        EXPECT_EQ(gQvSetup.droppedProducts, 1);
        ASSERT_TRUE(runUntil([&] { return sink_.updateChecks.size() == 4; }));
        EXPECT_EQ(sink_.updateChecks, std::vector<int>(4, 1));
        TearDown();
        gQvSetup.droppedProducts = 0;
        sink_ = cRecordingSink();
    }
}

} // namespace
