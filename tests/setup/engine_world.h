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
#include "demo/demo_server.h"
#include "setup/builtin_resources.h"
#include "setup/qvsetup.h"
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

using qv::demo::cDemoServer;

inline constexpr int kWaitMs = 20000;

inline std::string readFile(const std::string& path) {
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

    static inline cTempDir* runFolder_ = nullptr;
    static inline cDemoServer* server_ = nullptr;
    static inline std::FILE* log_ = nullptr;
    static inline std::string* logPath_ = nullptr;
    static inline size_t logLinesSeen_ = 0;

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
