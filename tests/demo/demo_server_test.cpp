/*
 * Runs one HTTPS demo server for the whole suite and checks over real requests what it answers:
 * the server list, the product catalogue, the update replies with the packages and logs they link
 * to, and the paths it turns down. The scratch folder, server and client are created once and
 * shared through static pointers, so what one test writes into the folder is still there for the
 * next. Tests post JSON and read the parsed reply, then download the links found in it. The last
 * test needs no server and calls the certificate maker directly.
 */
#include "core/base/owner.h"
#include "core/http/http_curl.h"
#include "core/stream/stream_memory.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/zip/zip.h"
#include "demo/demo_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qv::demo::cDemoServer;
using tTable = cOwner<cTable>;
using tMemory = cOwner<cStreamMemory>;

constexpr unsigned kTimeout = 10;

class DemoServerTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The tests ask the server for
    // its port and URLs afterwards instead of assuming a fixed port.
    static void SetUpTestSuite() {
        folder_ = new cTempDir();
        server_ = new cDemoServer();
        std::string error;
        ASSERT_TRUE(server_->start(QV_DEMO_CATALOGUE, folder_->path().string(), 0, error)) << error;
        http_ = new cHttpCURL(nullptr, -1);
        // The server's certificate comes from an authority of its own, so the client needs that
        // authority's file to accept the connection.
        http_->caBundle = server_->certificates().caFile.c_str();
    }
    // Takes things down in reverse order: the client first, then the server, and last the folder
    // the server was started with. Deleting a null pointer does nothing, so this also holds when
    // set-up stopped early.
    static void TearDownTestSuite() {
        delete http_;
        delete server_;
        delete folder_;
    }

    // A reply that is not JSON is recorded as a failure with its text, but the table is returned
    // all the same. The caller owns it and must keep it while using lists taken from it.
    static tTable post(const std::string& path, const char* body) {
        const cString text = http_->post(server_->url(path).c_str(), body, nullptr, kTimeout);
        tTable table(createTable());
        EXPECT_TRUE(table->fromJson(text.buffer, text.length)) << path << ": " << text.buffer;
        return table;
    }
    // The body of a GET, or nothing when it did not answer 200.
    static bool fetch(const std::string& url, std::string& out) {
        tMemory stream(createMemoryStream());
        if (!http_->download(url.c_str(), 1, nullptr, stream.get(), kTimeout, 0))
            return false;
        // The size is passed along because a package may contain zero bytes. When the download
        // fails, out keeps its earlier content.
        out.assign(stream->getBuffer(), static_cast<size_t>(stream->getSize()));
        return true;
    }
    static std::string prefix() { return server_->url("/"); }

    static cTempDir* folder_;
    static cDemoServer* server_;
    static cHttpCURL* http_;
};

cTempDir* DemoServerTest::folder_ = nullptr;
cDemoServer* DemoServerTest::server_ = nullptr;
cHttpCURL* DemoServerTest::http_ = nullptr;

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(DemoServerTest, ServerListNamesItselfByHostNameOverHttps) {
    tTable reply = post("/api/servers", R"({"version":0})");
    // The default of -1 keeps a missing "result" from passing as 0.
    EXPECT_EQ(reply->getInt("result", -1), 0);
    const cList* servers = reply->getList("servers");
    ASSERT_TRUE(servers);
    ASSERT_EQ(servers->getCount(), 1);
    const cTable* entry = servers->getTable(0);
    EXPECT_STREQ(entry->getString("protocal"), "https");
    EXPECT_STREQ(entry->getString("host"), "localhost");
    EXPECT_EQ(entry->getInt("port"), server_->port());
    EXPECT_GT(entry->getFloat("weight"), 0.0f);
}

TEST_F(DemoServerTest, CatalogueNamesEveryProductInBothLanguages) {
    tTable reply = post("/assets/product", R"({"api_version":3})");
    const cList* products = reply->getList("products");
    ASSERT_TRUE(products);
    std::vector<std::string> seen;
    for (int i = 0; i < products->getCount(); ++i) {
        const cTable* product = products->getTable(i);
        seen.push_back(std::to_string(product->getInt("appid")) + "-" + product->getString("platform", ""));
    }
    // Comparing the whole vector also catches a missing, extra or reordered product.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"1001-3dsmax", "1010-sketchup", "1011-sketchup", "1020-blender"}));

    const std::string csv = reply->getString("languages", "");
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The
    // header also fixes the column order that the row checks below rely on.
    ASSERT_EQ(csv.rfind("ID,zh-CN,en-WW\n", 0), 0u) << csv;
    for (int i = 0; i < products->getCount(); ++i) {
        for (const char* key : {"name", "desc"}) {
            const std::string id = products->getTable(i)->getString(key, "");
            // The newline before and the comma after make the id match a whole first column, not
            // part of a longer id. The header line ensures that even the first row has a newline
            // before it.
            const size_t row = csv.find("\n" + id + ",");
            ASSERT_NE(row, std::string::npos) << id;
            // Both language columns are filled: the row goes on past a second comma with text.
            const std::string line = csv.substr(row + 1, csv.find('\n', row + 1) - row - 1);
            // For the row "ab,X,Y" the search starts at 3 and finds the comma at 4: 4 > 3 shows
            // text in the first language column, and 5 < 6 shows text in the second. With "ab,,Y"
            // the comma is found at 3 and the first check fails.
            const size_t second = line.find(',', id.size() + 1);
            ASSERT_NE(second, std::string::npos) << line;
            EXPECT_GT(second, id.size() + 1) << line;
            EXPECT_LT(second + 1, line.size()) << line;
        }
    }
}

// Both appid and platform have to match, including case. An unknown pair, missing fields or a body
// that is not JSON still gets result 0, with both lists present but empty.
TEST_F(DemoServerTest, UpdateRepliesServeMatchingPackagesAndLogs) {
    const struct {
        const char* body;
        std::vector<std::string> rows; // empty: an unknown product, no versions either
    } cases[] = {
        {R"({"api_version":3,"appid":1001,"platform":"3dsmax"})", {"3ds Max 2024", "3ds Max 2025"}},
        {R"({"api_version":3,"appid":1010,"platform":"sketchup"})", {"SketchUp 2023", "SketchUp 2024"}},
        {R"({"api_version":3,"appid":1011,"platform":"sketchup"})", {"SketchUp 2023", "SketchUp 2024"}},
        {R"({"api_version":3,"appid":1020,"platform":"blender"})", {"Blender 3.4", "Blender 4.2"}},
        {R"({"api_version":3,"appid":9999,"platform":"3dsmax"})", {}},
        {R"({"api_version":3,"appid":1001,"platform":"sketchup"})", {}},
        {R"({"api_version":3,"appid":1001,"platform":"3DSMAX"})", {}},
        {R"({"api_version":3})", {}},
        {"not json", {}},
    };
    // Packages with and without a package.json are both valid, so a failed extraction is only
    // counted. The checks after the loop require that each kind turned up at least once.
    int withManifest = 0;
    int withoutManifest = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        tTable reply = post("/assets/update", c.body);
        EXPECT_EQ(reply->getInt("result", -1), 0);
        const cList* versions = reply->getList("versions");
        const cList* plugins = reply->getList("plugins");
        ASSERT_TRUE(versions && plugins);
        std::vector<std::string> rows;
        for (int i = 0; i < plugins->getCount(); ++i) {
            rows.push_back(plugins->getTable(i)->getString("name", ""));
            EXPECT_STRNE(plugins->getTable(i)->getString("exec", ""), "");
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(versions->getCount() == 0, c.rows.empty());

        for (int i = 0; i < versions->getCount(); ++i) {
            const cTable* version = versions->getTable(i);
            const std::string url = version->getString("url", "");
            const std::string logUrl = version->getString("logurl2", "");
            ASSERT_EQ(url.rfind(prefix(), 0), 0u) << url;
            ASSERT_EQ(logUrl.rfind(prefix(), 0), 0u) << logUrl;
            // The name given in the reply must be the last segment of the link: a link ending in
            // "/packages/a.zip" goes with "a.zip".
            EXPECT_EQ(url.substr(url.rfind('/') + 1), version->getString("filename", ""));
            EXPECT_EQ(logUrl.substr(logUrl.rfind('/') + 1), version->getString("logname2", ""));

            std::string package;
            ASSERT_TRUE(fetch(url, package)) << url;
            EXPECT_STREQ(
                cUtil::getSha256String(package.data(), static_cast<int>(package.size()), false).buffer,
                version->getString("sha256", ""));
            const std::string archive = folder_->file("fetched.zip");
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the zip reader opens it. Each round overwrites the same
            // archive.
            std::ofstream(archive, std::ios::binary) << package;
            cZip* zip = createZip();
            ASSERT_TRUE(zip->open(archive.c_str(), "rb"));
            (zip->extractFile(folder_->file("package.json").c_str(), "package.json") ? withManifest
                                                                                     : withoutManifest)++;
            // Released before the next round writes the archive again.
            zip->release();

            std::string log;
            ASSERT_TRUE(fetch(logUrl, log)) << logUrl;
            EXPECT_NE(log.find("<zh-CN>\n"), std::string::npos) << log;
            EXPECT_NE(log.find("<en-WW>\n"), std::string::npos) << log;
        }
    }
    EXPECT_GT(withManifest, 0);
    EXPECT_GT(withoutManifest, 0);
}

TEST_F(DemoServerTest, BlenderPackageIsAnAddOn) {
    tTable reply = post("/assets/update", R"({"api_version":3,"appid":1020,"platform":"blender"})");
    const cList* versions = reply->getList("versions");
    ASSERT_TRUE(versions && versions->getCount() > 0);
    std::string package;
    ASSERT_TRUE(fetch(versions->getTable(0)->getString("url", ""), package));
    const std::string archive = folder_->file("blender.zip");
    std::ofstream(archive, std::ios::binary) << package;
    cZip* zip = createZip();
    ASSERT_TRUE(zip->open(archive.c_str(), "rb"));
    const std::string target = folder_->file("addon_init.py");
    EXPECT_TRUE(zip->extractFile(target.c_str(), "qvblender/__init__.py"));
    zip->release();
    const std::string source = readFile(target);
    // Only the text of the script is searched; it is not run. The version (3, 4, 0) agrees with
    // the lowest host row, "Blender 3.4".
    for (const char* part : {"bl_info = {", "\"blender\": (3, 4, 0)", "def register():", "def unregister():"})
        EXPECT_NE(source.find(part), std::string::npos) << part;
}

TEST_F(DemoServerTest, OnlyCatalogueFilesAreServed) {
    std::string body;
    // %2F is an encoded slash: once decoded, "/packages/..%2Fserver.key" reads
    // "/packages/../server.key", which leads out of the packages folder. The other paths are an
    // unknown name, a file outside the served folders and a folder without a file name.
    for (const char* path : {"/packages/nothing.zip", "/packages/..%2Fserver.key", "/logs/..%2F..%2Fca.key",
                             "/server.key", "/packages/"}) {
        EXPECT_FALSE(fetch(server_->url(path), body)) << path;
    }
}

// A single quote would end a single-quoted shell word early, as in "/tmp/it's". An empty folder
// name and one with a line break are refused too.
TEST(DemoCertificatesTest, FolderThatWouldBreakTheShellQuotingIsRefused) {
    qv::demo::sCertificates files;
    for (const char* folder : {"", "/tmp/it's", "/tmp/line\nbreak"})
        EXPECT_FALSE(qv::demo::makeCertificates(folder, files)) << folder;
}

} // namespace
