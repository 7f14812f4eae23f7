#pragma once

// The engine started the way a front end starts it, against the demo server on loopback: shared by the
// engine's end-to-end tests.

#include "core/base/owner.h"
#include "core/http/http_curl.h"
#include "core/stream/stream.h"
#include "core/string/string_list.h"
#include "core/task/message_port.h"
#include "core/util/util.h"
#include "core/value/table.h"
#include "setup/builtin_resources.h"
#include "setup/qvsetup.h"
#include "support/demo_endpoint.h"
#include "support/env.h"
#include "support/recording_sink.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline constexpr int kWaitMs = 20000;

inline std::string readFile(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The engine started the way a front end starts it, against the demo server on loopback, on a machine of
// the test's own (see cTestMachine). Runs the foundation's message loop on the test's thread, as the UI
// thread would.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new qv::test::cDemoEndpoint();
        ASSERT_EQ(server_->fault(), "");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(server_->fault(), "");
        ASSERT_EQ(machine_.fault(), "");
    }
    void TearDown() override {
        gQvSetup.shutdown();
        gQvSetup.event = nullptr;
        gQvSetup.current = -1;
        gQvSetup.lastNetworkError = "";
        gQvSetup.drawServer = nullptr;
        auto* http = dynamic_cast<cHttpCURL*>(gHttp);
        http->caBundle = "";
        http->proxySet = false;
        http->proxy = "";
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

    // Starts the engine; the arguments follow the program's name.
    void start(std::initializer_list<const char*> arguments, const char* programName, cTable* builtinServers,
               bool trustDemo = true) {
        cStringList list;
        list.append(programName);
        if (trustDemo) {
            list.append("-cacert");
            list.append(server_->caFile().c_str());
        }
        for (const char* argument : arguments)
            list.append(argument);
        const std::string languages = builtinLanguageTable();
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
    static std::vector<std::string> requests() { return server_->requests(); }
    std::string cacheFile() const { return machine_.roaming("qelvo/qelvo/servers.json"); }
    void writeCache(const std::string& json) { cTestMachine::touch(cacheFile(), json); }
    // A 3ds Max 2025 found through its key, in a folder of the test's own.
    void addKeyedMax() {
        cTestMachine::touch(machine_.scratch("Max/3dsmax.exe"));
        ASSERT_TRUE(machine_.setKey("SOFTWARE\\Autodesk\\3dsMax\\27.0", "Location", machine_.scratch("Max/")))
            << machine_.fault();
    }

    static inline qv::test::cDemoEndpoint* server_ = nullptr;

    cTestMachine machine_;
    cScopedEnv caBundle_{"QVSETUP_CA_BUNDLE", nullptr};
    cRecordingSink sink_;
};
