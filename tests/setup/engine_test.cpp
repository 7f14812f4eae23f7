#include "setup/engine_world.h"

#include "core/language/language.h"
#include "setup/activity_log.h"
#include "setup/data_folder.h"
#include "setup/qvsetup_event.h"
#include "support/wine.h"

#if !defined(_WIN32)
#include "support/connect_proxy.h"
#endif

#include <algorithm>

namespace {

namespace fs = std::filesystem;

TEST_F(EngineTest, StartUpFetchesTheCatalogueWithVersionsRowsAndHosts) {
    requests();
    cTestMachine::touch(machine_.programs("SketchUp/SketchUp 2023/SketchUp.exe"));
    addKeyedMax();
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
    std::filesystem::create_directories(std::filesystem::u8path(cacheFile()).parent_path());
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

// A server of the list that does not answer is passed over: the start-up requests go on to the next one
// by weight, which answers and stays the choice for the rest of the run, also once its own list (naming
// only itself) has been taken in.
TEST_F(EngineTest, AServerThatDoesNotAnswerIsPassedOverForTheNextOne) {
    cTable* list = createTable();
    const std::string json = R"({"servers": [
        {"name": "gone", "protocal": "https", "host": "127.0.0.1", "port": 1, "weight": 0.7, "timeout": 5000},
        {"name": "light", "protocal": "https", "host": "127.0.0.1", "port": 1, "weight": 0.2, "timeout": 5000},
        {"name": "demo", "protocal": "https", "host": "localhost", "port": )" +
                             std::to_string(server_->port()) + R"(, "weight": 0.1, "timeout": 5000}]})";
    ASSERT_TRUE(list->fromJson(json.c_str(), static_cast<int>(json.size())));
    gQvSetup.drawServer = [] { return 0; };
    (void)requests();
    start({}, "QvSetup-Demo", list);
    ASSERT_STREQ(gQvSetup.servers.chosen()->name.buffer, "gone");
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    EXPECT_STREQ(gQvSetup.servers.chosen()->name.buffer, "demo")
        << "the next by weight, not one at the same address";
    EXPECT_TRUE(gQvSetup.servers.failedOver());
    EXPECT_EQ(gQvSetup.catalogue, cQvSetup::eCatalogue::kLoaded);
    EXPECT_EQ(sink_.catalogueChecks, std::vector<int>{0});
    EXPECT_EQ(gQvSetup.lastNetworkError, cString(""));
    for (const int check : sink_.updateChecks)
        EXPECT_EQ(check, 0);
    const std::vector<std::string> asked = requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "/api/servers");
    EXPECT_EQ(asked[1], "/assets/product");

    // The log file tells the story: the attempts at the server that did not answer, the move, the replies.
    const std::string log = readFile(cActivityLog::path().buffer);
    EXPECT_NE(log.find("request POST https://127.0.0.1:1/assets/product 0 0 bytes"), std::string::npos)
        << log;
    EXPECT_NE(log.find("(attempt 4): the connection was refused"), std::string::npos) << log;
    EXPECT_NE(log.find("server 127.0.0.1:1 did not answer /assets/product; asking localhost:"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("/assets/product 200 "), std::string::npos) << log;
}

#if !defined(_WIN32)
// Every request can go through a proxy: one named on the command line or in the settings file, or else
// the environment's. The proxy's credentials reach the proxy and no log; "none" goes direct even where
// the setting or the environment names one; a proxy that refuses the tunnel is the reason told.
TEST_F(EngineTest, RequestsGoThroughTheProxyTheUserNames) {
    qv::test::cConnectProxy proxy;
    qv::test::cConnectProxy refusing(true);
    ASSERT_TRUE(proxy.running() && refusing.running());
    const std::string settings = dataFolderPath("settings.json").buffer;

    std::string withCredentials = proxy.url();
    withCredentials.insert(7, "agent:secret@");
    start({"-proxy", withCredentials.c_str()}, "QvSetup-Demo", demoServerList());
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    EXPECT_GT(proxy.tunnels(), 0);
    EXPECT_EQ(proxy.lastAuthorization(), "Basic YWdlbnQ6c2VjcmV0"); // agent:secret
    EXPECT_EQ(readFile(cActivityLog::path().buffer).find("secret"), std::string::npos);
    TearDown();

    cTestMachine::touch(settings, R"({"proxy": ")" + refusing.url() + R"("})");
    sink_ = cRecordingSink();
    start({}, "QvSetup-Demo", demoServerList());
    ASSERT_TRUE(runUntil([&] { return !sink_.catalogueChecks.empty(); }));
    EXPECT_EQ(gQvSetup.catalogue, cQvSetup::eCatalogue::kFailed);
    EXPECT_NE(gQvSetup.lastNetworkError.find("the proxy refused the connection to the server (HTTP 403)"), -1)
        << gQvSetup.lastNetworkError.buffer;
    EXPECT_GT(refusing.tunnels(), 0);
    TearDown();

    const int refused = refusing.tunnels();
    cScopedEnv environment("https_proxy", refusing.url().c_str());
    sink_ = cRecordingSink();
    start({"-proxy", "none"}, "QvSetup-Demo", demoServerList());
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(refusing.tunnels(), refused) << "none goes direct";
    TearDown();

    std::filesystem::remove(std::filesystem::u8path(settings));
    const int through = proxy.tunnels();
    cScopedEnv named("https_proxy", proxy.url().c_str());
    sink_ = cRecordingSink();
    start({}, "QvSetup-Demo", demoServerList());
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    EXPECT_GT(proxy.tunnels(), through) << "the environment's proxy is used without one of the program's";
}
#endif

TEST_F(EngineTest, TheLogFileStartsAnewPastItsLimit) {
    const std::string path = cActivityLog::path().buffer;
    cTestMachine::touch(path, std::string(static_cast<size_t>(cActivityLog::kMaxBytes) + 1, 'x'));
    cActivityLog::write("job", "a line\nwith a line end");
    EXPECT_EQ(readFile(path).substr(19), " job a line with a line end\n");
    EXPECT_EQ(fs::file_size(fs::u8path(path + ".1")), static_cast<uintmax_t>(cActivityLog::kMaxBytes) + 1);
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

// A failed catalogue is told to the front end, which may ask again: the retry reads the server list as
// the start did (here one cached meanwhile) and fetches the catalogue and every product's versions.
TEST_F(EngineTest, AFailedCatalogueIsToldAndARetryFetchesItOnceTheServerAnswers) {
    cOwner<cTable> closed(createTable());
    ASSERT_TRUE(closed->fromJson(R"({"servers": [{"name": "gone", "protocal": "https", "host": "localhost",
                                    "port": 1, "weight": 1, "timeout": 5000}]})"));
    start({}, "QvSetup", closed.release());
    EXPECT_EQ(gQvSetup.catalogue, cQvSetup::eCatalogue::kWaiting);
    ASSERT_TRUE(runUntil([&] { return !sink_.catalogueChecks.empty(); }));
    EXPECT_EQ(sink_.catalogueChecks, std::vector<int>{1});
    EXPECT_EQ(gQvSetup.catalogue, cQvSetup::eCatalogue::kFailed);
    EXPECT_GT(gQvSetup.lastNetworkError.length, 0);
    EXPECT_TRUE(gQvSetup.products.empty());

    writeCache(
        R"({"version": 3, "servers": [{"name": "demo", "protocal": "https", "host": "localhost", "port": )" +
        std::to_string(server_->port()) + R"(, "weight": 1, "timeout": 5000}]})");
    requests(); // earlier tests' requests
    gQvSetup.retryCatalogue();
    EXPECT_EQ(gQvSetup.catalogue, cQvSetup::eCatalogue::kWaiting);
    EXPECT_EQ(gQvSetup.lastNetworkError.length, 0) << "the old reason is not shown beside a new attempt";
    gQvSetup.retryCatalogue(); // pressed twice: one request
    ASSERT_TRUE(runUntilUpdatesChecked()) << gQvSetup.lastNetworkError.buffer;
    EXPECT_EQ(sink_.catalogueChecks, (std::vector<int>{1, 0}));
    EXPECT_EQ(gQvSetup.catalogue, cQvSetup::eCatalogue::kLoaded);
    EXPECT_FALSE(gQvSetup.products.empty());
    const std::vector<std::string> asked = requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/assets/product"), 1);
}

TEST_F(EngineTest, AnUntrustedCertificateIsTheReasonKept) {
    if (qv::test::runningUnderWine())
        GTEST_SKIP() << "Wine's Schannel trusts any certificate when no authority file is given";
    start({}, "QvSetup", demoServerList(), false);
    ASSERT_TRUE(runUntil([] { return gQvSetup.lastNetworkError.length > 0; }));
    EXPECT_NE(gQvSetup.lastNetworkError.find("certificate", 0, true), -1) << gQvSetup.lastNetworkError.buffer;
    EXPECT_TRUE(gQvSetup.products.empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(cacheFile())));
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
