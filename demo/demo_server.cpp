/*
 * Turns a catalogue folder into in-memory zips, logs and digests, then answers a client over TLS
 * with JSON built from the catalogue and with those bytes. start() does the work in a fixed order:
 * load and pack, make certificates, create the server, add routes, bind, and only then launch the
 * listening thread. The JSON handlers hand out addresses built by url(), which lead the client
 * back to serveBytes(). The maps and the port are filled before that thread exists and stay
 * unchanged while it runs, which is what lets handlers read them unlocked.
 */
#include "demo/demo_server.h"

#include "core/base/owner.h"
#include "core/util/util.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "core/zip/zip.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace qv::demo {

namespace {

namespace fs = std::filesystem;
using tTable = cOwner<cTable>;

// The version of the server list this server hands out.
constexpr int kServerListVersion = 1;
// The request timeout a client is told to use, in milliseconds.
constexpr int kServerTimeoutMs = 5000;

// The text is copied into the response body, so a handler's table may be released as soon as the
// handler returns.
void reply(httplib::Response& response, cTable* table) {
    response.set_content(table->toJson(), "application/json");
}

// Every file below folder, as '/'-separated names relative to it, sorted so archives are reproducible.
std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // is_regular_file() follows links, so a link to a file would pass it; the second test
        // keeps links out of the archive.
        if (entry.is_regular_file() && !entry.is_symlink())
            names.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    // Reading through rdbuf() leaves the state of in alone, so this tells whether the file opened.
    // An empty file sets the fail bit on bytes instead and still counts as read, with out empty.
    return static_cast<bool>(in);
}

bool zipFolder(const fs::path& folder, const std::string& archive) {
    cZip* zip = createZip();
    bool ok = zip->open(archive.c_str(), "wb");
    // A failed open gives an empty list, and after a failed addFile the remaining names are
    // skipped; either way control reaches the release below.
    for (const std::string& name : ok ? filesBelow(folder) : std::vector<std::string>{})
        ok = ok && zip->addFile(name.c_str(), (folder / name).string().c_str());
    zip->release();
    return ok;
}

} // namespace

// Defined here, where httplib::SSLServer is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to destroy it.
cDemoServer::cDemoServer() = default;

cDemoServer::~cDemoServer() {
    // Destroying a thread that is still joinable ends the program, and the listening thread uses
    // server_, so it must be joined before the members go.
    stop();
}

std::string cDemoServer::url(const std::string& path) const {
    return "https://localhost:" + std::to_string(port_) + path;
}

bool cDemoServer::start(const std::string& catalogueFolder, const std::string& runFolder, int port,
                        std::string& error) {
    // stop() leaves server_ set, so an object that has served refuses a second start(); the
    // failures below reset it.
    if (server_) {
        error = "already started";
        return false;
    }
    if (!loadCatalogue(catalogueFolder, catalogue_, error) || !buildPackages(runFolder, error))
        return false;
    // Must come before the server is constructed, as the constructor loads the certificate and key
    // from these files.
    if (!makeCertificates(runFolder, certificates_)) {
        error = "the openssl command could not make the certificates in " + runFolder;
        return false;
    }
    server_ =
        std::make_unique<httplib::SSLServer>(certificates_.certFile.c_str(), certificates_.keyFile.c_str());
    if (!server_->is_valid()) {
        error = "the TLS server could not be set up";
        server_.reset();
        return false;
    }
    // Stopping waits for idle kept-alive connections; a short wait keeps stopping quick.
    server_->set_keep_alive_timeout(1);
    // The library looks routes up without a lock, so they all have to be in place before the
    // listening thread starts.
    addRoutes();
    // Both forms end with 0 for failure: bind_to_port gives a bool, bind_to_any_port gives the
    // port or -1, which max turns into 0. Binding here rather than in the thread makes the port
    // known when start() returns.
    if (port > 0)
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : 0;
    else
        port_ = std::max(server_->bind_to_any_port("127.0.0.1"), 0);
    if (port_ == 0) {
        error = "cannot listen on 127.0.0.1";
        server_.reset();
        return false;
    }
    // A stop() before the listening loop has begun would be missed by it, and joining the thread would
    // then wait for ever; so start() returns only once the loop runs (or has already ended).
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // The thread holds its own share of ended, because it sets the flag long after start() and its
    // locals have gone.
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    while (!server_->is_running() && !*ended)
        std::this_thread::yield();
    return true;
}

void cDemoServer::stop() {
    // Not joinable when nothing was started or an earlier stop() has joined already. The order
    // matters: listen_after_bind() returns only after the server is told to stop, so joining first
    // would wait for ever.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

bool cDemoServer::buildPackages(const std::string& runFolder, std::string& error) {
    const fs::path packages = fs::path(runFolder) / "packages";
    std::error_code failure;
    fs::create_directories(packages, failure);
    for (const sDemoProduct& product : catalogue_.products) {
        for (const sDemoVersion& version : product.versions) {
            const std::string name = version.package + ".zip";
            // Versions may share a log, which is read once under its name. The count test has to
            // run first, since logFiles_[...] creates the entry it fills.
            if (!logFiles_.count(version.log) &&
                !readFile(fs::path(catalogue_.folder) / "logs" / version.log, logFiles_[version.log])) {
                error = "cannot read the log " + version.log;
                return false;
            }
            // A package named by several versions or products is zipped once; the later ones use
            // the entry already made.
            if (packageFiles_.count(name))
                continue;
            const std::string archive = (packages / name).string();
            if (!zipFolder(fs::path(catalogue_.folder) / "packages" / version.package, archive)) {
                error = "cannot write " + archive;
                return false;
            }
            if (!readFile(archive, packageFiles_[name])) {
                error = "cannot read " + archive;
                return false;
            }
            // Taken from the same archive whose bytes were just read, so the digest sent by
            // onUpdate() matches what serveBytes() sends. Each package gets its digest here, which
            // the at() in onUpdate() relies on.
            packageDigests_[name] = cUtil::getFileSha256(archive.c_str(), false).buffer;
        }
    }
    return true;
}

void cDemoServer::addRoutes() {
    httplib::SSLServer& server = *server_;
    server.Post("/api/servers", [this](const httplib::Request& q, httplib::Response& r) { onServers(q, r); });
    server.Post("/assets/product",
                [this](const httplib::Request& q, httplib::Response& r) { onProduct(q, r); });
    server.Post("/assets/update",
                [this](const httplib::Request& q, httplib::Response& r) { onUpdate(q, r); });

    // The inner lambda outlives this call. Its files reference stays valid because it binds to the
    // member map passed in, not to the parameter; passing a temporary map would leave it dangling.
    const auto serveFile = [this](const std::map<std::string, std::string>& files, const char* type) {
        return [this, &files, type](const httplib::Request& request, httplib::Response& response) {
            serveBytes(files, type, request, response);
        };
    };
    // The group takes one path segment and becomes matches[1] in serveBytes(); a path such as
    // /packages/a/b fits no route.
    server.Get(R"(/packages/([^/]+))", serveFile(packageFiles_, "application/zip"));
    server.Get(R"(/logs/([^/]+))", serveFile(logFiles_, "text/plain; charset=utf-8"));

    // Logged as the reply is about to be written rather than after: a client holding its reply finds its
    // request in the log.
    server.set_post_routing_handler(
        [this](const httplib::Request& q, httplib::Response& r) { logRequest(q, r); });
}

void cDemoServer::cutDownloads(size_t bytes, int times) {
    // The size is stored before the count, and serveBytes() reads them the other way round, so a
    // reply that sees the new count also sees its size.
    cutBytes_ = bytes;
    cutsLeft_ = times;
}

void cDemoServer::serveBytes(const std::map<std::string, std::string>& files, const char* type,
                             const httplib::Request& request, httplib::Response& response) {
    // Ranges are served here, as a file server does (with If-Range); the library would slice any reply,
    // whatever its status, once the request names a range.
    const_cast<httplib::Request&>(request).ranges.clear();
    const auto found = files.find(request.matches[1].str());
    if (found == files.end()) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    const std::string& bytes = found->second;
    // The files never change while the server runs: a tag of their content and the server's start.
    const std::string tag = "\"" + std::to_string(std::hash<std::string>{}(bytes)) + "\"";
    response.set_header("ETag", tag);
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("Content-Disposition", "attachment; filename=" + found->first);
    const std::string range = request.get_header_value("Range");
    const std::string ifRange = request.get_header_value("If-Range");
    size_t first = 0;
    // Accepts one range with a start position. In "bytes=-500" the dash is at index 6, so the
    // whole file is sent with the normal status, as it is when If-Range names another tag. Only
    // the start is read from the header: the reply runs from there to the end of the file.
    if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos && range.find('-') > 6 &&
        (ifRange.empty() || ifRange == tag)) {
        first = std::strtoull(range.c_str() + 6, nullptr, 10);
        // Also catches each range on an empty file, so the size() - 1 below cannot wrap around.
        if (first >= bytes.size()) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
            return;
        }
        // For a 1000-byte file, "bytes=200-" gives first 200, the header "bytes 200-999/1000" and
        // a length of 800.
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                 std::to_string(bytes.size() - 1) + "/" +
                                                 std::to_string(bytes.size()));
    }
    const size_t length = bytes.size() - first;
    // Claims one of the remaining cuts. A failed exchange reloads cutsLeft, so two replies racing
    // for the last cut cannot both get it: one moves 1 to 0, the other sees 0 and leaves the loop.
    // Afterwards cutsLeft holds the count before the claim, so above zero means this reply has a
    // cut.
    int cutsLeft = cutsLeft_.load();
    while (cutsLeft > 0 && !cutsLeft_.compare_exchange_weak(cutsLeft, cutsLeft - 1)) {
    }
    // A reply no longer than cutBytes_ goes out whole but has still used up its cut; the 404 and
    // 416 replies above use none.
    if (cutsLeft <= 0 || cutBytes_ >= length) {
        response.set_content(bytes.data() + first, length, type);
        return;
    }
    // Announces the whole length, sends cutBytes_ of it and breaks the connection off.
    const size_t cut = cutBytes_;
    // The provider runs after this handler has returned: data points into the map's string, which
    // stays, and cut is a copy that a later cutDownloads() cannot change.
    const char* data = bytes.data() + first;
    response.set_content_provider(length, type,
                                  [data, cut](size_t offset, size_t want, httplib::DataSink& sink) {
                                      // With length 800 and cut 300, the first call writes 300
                                      // bytes; the next comes with offset 300 and returns false,
                                      // which makes the library give up the connection.
                                      if (offset >= cut)
                                          return false;
                                      return sink.write(data + offset, std::min(want, cut - offset));
                                  });
}

void cDemoServer::onServers(const httplib::Request&, httplib::Response& response) const {
    // Only the root table has an owner; the lists and entries added below it are part of its tree
    // and are not released separately.
    tTable table(createTable());
    table->addInt("result", 0);
    table->addString("edition", "demo");
    table->addInt("version", kServerListVersion);
    cTable* entry = table->addList("servers")->addTable();
    entry->addString("name", "demo");
    entry->addString("protocal", "https");
    entry->addString("host", "localhost");
    entry->addInt("port", port_);
    entry->addFloat("weight", 1.0f);
    entry->addInt("timeout", kServerTimeoutMs);
    reply(response, table.get());
}

void cDemoServer::onProduct(const httplib::Request&, httplib::Response& response) const {
    tTable table(createTable());
    table->addInt("result", 0);
    table->addString("languages", catalogue_.languages.c_str(),
                     static_cast<int>(catalogue_.languages.size()));
    cList* products = table->addList("products");
    for (const sDemoProduct& product : catalogue_.products) {
        cTable* entry = products->addTable();
        entry->addInt("appid", product.appid);
        entry->addString("platform", product.platform.c_str());
        // An empty root, like an empty help below, is left out, so the client finds no such key
        // rather than an empty string.
        if (!product.root.empty())
            entry->addString("root", product.root.c_str());
        entry->addString("name", product.name.c_str());
        entry->addString("icon", product.icon.c_str());
        entry->addString("desc", product.desc.c_str());
        if (!product.help.empty())
            entry->addString("help", product.help.c_str());
    }
    reply(response, table.get());
}

void cDemoServer::onUpdate(const httplib::Request& request, httplib::Response& response) const {
    // A body that is not JSON asks for nothing the catalogue has: empty lists, like an unknown product.
    tTable args(createTable());
    const bool parsed = args->fromJson(request.body.c_str(), static_cast<int>(request.body.size()));
    const int appid = parsed ? args->getInt("appid", 0) : 0;
    const char* platform = parsed ? args->getString("platform", "") : "";
    // Copied only after the null test, as a std::string cannot be made from a null pointer.
    const std::string wanted = platform ? platform : "";

    tTable table(createTable());
    table->addInt("result", 0);
    // Both lists are added before the search, so the reply has the same keys whether or not a
    // product matches.
    cList* versions = table->addList("versions");
    cList* plugins = table->addList("plugins");
    for (const sDemoProduct& product : catalogue_.products) {
        if (product.appid != appid || product.platform != wanted)
            continue;
        for (const sDemoVersion& version : product.versions) {
            // Must be formed exactly as in buildPackages(), since it is the key into
            // packageDigests_ and at() throws on an unknown one.
            const std::string filename = version.package + ".zip";
            cTable* entry = versions->addTable();
            entry->addString("version", version.version.c_str());
            entry->addString("filename", filename.c_str());
            entry->addString("url", url("/packages/" + filename).c_str());
            entry->addString("sha256", packageDigests_.at(filename).c_str());
            entry->addString("logname2", version.log.c_str());
            entry->addString("logurl2", url("/logs/" + version.log).c_str());
        }
        for (const sDemoPlugin& plugin : product.plugins) {
            cTable* entry = plugins->addTable();
            entry->addString("name", plugin.name.c_str());
            entry->addString("icon", plugin.icon.c_str());
            entry->addString("exec", plugin.exec.c_str());
        }
        // The pair of appid and platform picks one product; if the catalogue repeats a pair, the
        // first one answers.
        break;
    }
    reply(response, table.get());
}

void cDemoServer::logRequest(const httplib::Request& request, const httplib::Response& response) {
    if (!log_)
        return;
    // Handlers run on several threads; holding the lock over the write and the flush keeps one
    // request's line together.
    const std::lock_guard<std::mutex> hold(logLock_);
    // A reply sent in pieces has no body yet; its announced length stands for it.
    const size_t bytes = response.body.empty() ? response.content_length_ : response.body.size();
    std::fprintf(log_, "%s %s %d %zu\n", request.method.c_str(), request.path.c_str(), response.status,
                 bytes);
    // Without the flush the line could still sit in the stream's buffer when the client has its
    // reply.
    std::fflush(log_);
}

} // namespace qv::demo
