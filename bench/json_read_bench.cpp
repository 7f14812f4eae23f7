#include "catalogue.h"
#include "ratio_file.h"
#include "ratio_reporter.h"

#include "core/value/table.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#endif

namespace {

// A reply such as an installer gets from its server: a status, a page of products with their versions,
// keys in unsigned byte order (so that every library writes the parsed tree back in the same order), text
// escaped the way web back ends commonly escape it (\uXXXX for everything past ASCII, "\/" for '/').
constexpr char kReply[] =
    R"({"code":0,"data":{"count":3,"page":1,"products":[{"appid":20000010234,"desc":"\u5feb\u901f\u3001)"
    R"(\u5b89\u5168\u7684\u4e0b\u8f7d\u7ba1\u7406\u5668\uff0c\u652f\u6301\u65ad\u70b9\u7eed)"
    R"(\u4f20 \/ multi-thread","free":true,)"
    R"("icon":"https:\/\/img.example.com\/icons\/234\/9f2c4e7a1b3d5f60.png","id":100234,"name":"\u6781)"
    R"(\u901f\u4e0b\u8f7d\u7ba1\u7406\u5668","price":0,"rating":4.7,"tags":["\u63a8\u8350","free",)"
    R"("64-bit"],"versions":[{"date":"2024-05-01","md5":"5d41402abc4b2a76b9719d911017c592",)"
    R"("size":48234112,"url":"https:\/\/dl.example.com\/files\/34\/100234\/setup_3.2.1.5012.exe",)"
    R"("version":"3.2.1.5012"},{"date":"2024-03-18","md5":"7d793037a0760186574b0282f2f435e7",)"
    R"("size":47110656,"url":"https:\/\/dl.example.com\/files\/34\/100234\/setup_3.1.9.4870.exe",)"
    R"("version":"3.1.9.4870"}]},{"appid":20000088101,"desc":"\u529e\u516c\u6587\u6863\u9605\u8bfb)"
    R"(\u5668 \"Reader\"\uff0c\u6253\u5f00 PDF\u3001OFD \u6587\u4ef6","free":false,)"
    R"("icon":"https:\/\/img.example.com\/icons\/101\/0a1b2c3d4e5f6789.png","id":100811,"name":"\u6587)"
    R"(\u6863\u9605\u8bfb\u5668 Pro","price":59.9,"rating":4.2,"tags":["\u529e\u516c","trial"],)"
    R"("versions":[{"date":"2024-06-02","md5":"e4d909c290d0fb1ca068ffaddf22cbd0","size":126877696,)"
    R"("url":"https:\/\/dl.example.com\/files\/62\/100811\/setup_12.0.3.1188.exe",)"
    R"("version":"12.0.3.1188"}]},{"appid":20000123457,"desc":"\u7cfb\u7edf\u6e05\u7406\u4e0e\u4f18\u5316)"
    R"(\u5de5\u5177\n\u6e05\u7406\u5783\u573e\u6587\u4ef6\t\u52a0\u901f\u5f00\u673a","free":true,)"
    R"("icon":"https:\/\/img.example.com\/icons\/457\/c0ffee0123456789.png","id":101457,"name":"\u7cfb)"
    R"(\u7edf\u4f18\u5316\u52a9\u624b","price":0,"rating":3.9,"tags":["\u88c5\u673a","\u7eff\u8272",)"
    R"("portable"],"versions":[{"date":"2024-04-27","md5":"098f6bcd4621d373cade4e832627b4f6",)"
    R"("size":23068672,"url":"https:\/\/dl.example.com\/files\/91\/101457\/setup_5.6.0.2231.exe",)"
    R"("version":"5.6.0.2231"},{"date":"2024-02-11","md5":"ad0234829205b9033196ba818f7a872b",)"
    R"("size":22544384,"url":"https:\/\/dl.example.com\/files\/91\/101457\/setup_5.5.8.2107.exe",)"
    R"("version":"5.5.8.2107"}]}],"sign":null,"total":57},"msg":"\u6210\u529f","server":"api-07",)"
    R"("ts":1718090000123,"tz":-480})";

// The catalogue's compact text as our writer produces it, built once; all three readers parse these
// same bytes.
const std::string& catalogueText() {
    static const std::string text = [] {
        const qv::bench::sCatalogue catalogue =
            qv::bench::makeCatalogue(qv::bench::kCatalogueProducts, qv::bench::kCatalogueSeed);
        cTable* table = qv::bench::buildTable(catalogue);
        std::string json = table->toJson(false);
        table->release();
        return json;
    }();
    return text;
}

std::string_view replyText() {
    return {kReply, sizeof kReply - 1};
}

// Each iteration builds a fresh tree and destroys it, as a program does that reads a document, uses it
// and lets it go.
void readOurs(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        cTable* table = createTable();
        bool ok = table->fromJson(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(ok);
        table->release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void readRapidjson(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        bool failed = document.HasParseError();
        benchmark::DoNotOptimize(failed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void readNlohmann(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        nlohmann::json json = nlohmann::json::parse(text.data(), text.data() + text.size());
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

std::string writtenByRapidjson(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return {buffer.GetString(), buffer.GetSize()};
}

std::string_view around(std::string_view text, size_t at) {
    const size_t from = at < 40 ? 0 : at - 40;
    return text.substr(from, 80);
}

// Reports the first difference between what two libraries wrote back; true when there is none.
bool sameText(const char* document, const char* name, std::string_view expected, std::string_view actual) {
    if (expected == actual)
        return true;
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const size_t at = static_cast<size_t>(mismatch.first - expected.begin());
    const std::string_view expectedAround = around(expected, at);
    const std::string_view actualAround = around(actual, at);
    std::fprintf(stderr,
                 "json_read: %s: %s wrote the parsed tree back differently from qvcore, first at byte %zu\n"
                 "  qvcore: %.*s\n  %s: %.*s\n",
                 document, name, at, static_cast<int>(expectedAround.size()), expectedAround.data(), name,
                 static_cast<int>(actualAround.size()), actualAround.data());
    return false;
}

// The comparison is fair only when the three readers build the same tree from the same bytes: each one
// parses the document and writes it back as compact JSON, and the three texts must agree. The texts
// use no escapes our writer and the others spell differently, so equal trees give equal texts.
bool sameTrees(const char* name, std::string_view text) {
    cTable* table = createTable();
    const bool oursOk = table->fromJson(text.data(), static_cast<int>(text.size()));
    const std::string ours = oursOk ? table->toJson(false) : "";
    table->release();
    if (!oursOk) {
        std::fprintf(stderr, "json_read: %s: qvcore could not read the document\n", name);
        return false;
    }

    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) {
        std::fprintf(stderr, "json_read: %s: rapidjson could not read the document: %s at byte %zu\n", name,
                     rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
        return false;
    }
    std::string peer;
    try {
        peer = nlohmann::json::parse(text.begin(), text.end()).dump();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "json_read: %s: nlohmann::json could not read the document: %s\n", name,
                     error.what());
        return false;
    }
    const bool rapidjsonSame = sameText(name, "rapidjson", ours, writtenByRapidjson(document));
    const bool nlohmannSame = sameText(name, "nlohmann", ours, peer);
    return rapidjsonSame && nlohmannSame;
}

bool checkSameTrees() {
    const std::string& catalogue = catalogueText();
    if (!sameTrees("catalogue", catalogue) || !sameTrees("reply", replyText()))
        return false;
    std::printf("json_read: catalogue of %zu bytes, reply of %zu bytes; qvcore, rapidjson and nlohmann::json "
                "read the same trees from both\n",
                catalogue.size(), replyText().size());
    std::fflush(stdout);
    return true;
}

#if defined(__GLIBC__)

// Bytes the program holds from the heap, both in the arenas and in blocks mapped on their own: a reader
// that held a large file whole would get it from either, depending on the allocator settings.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double megabytes(double bytes) {
    return bytes / 1e6;
}

// The tree a file read by loadJson becomes may hold the heap's memory, but the reading should add little
// beyond it: loadJson goes through a file stream and a fixed window precisely so that a large download
// is never held whole. A second thread samples the heap in use while the load runs, since the stream
// offers no hook; the load takes far longer than the sampling period, so a copy of the file held for any
// real part of it would show.
bool checkLoadMemory() {
    // More than this above the finished tree would mean that something of the file's size was held.
    constexpr double kSlack = 10e6;
    const std::string& text = catalogueText();

    char path[] = "/tmp/qv_bench_json_read_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("json_read: cannot create a temporary file under /tmp");
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    close(fd);
    if (written != text.size()) {
        std::fprintf(stderr, "json_read: cannot write %s\n", path);
        unlink(path);
        return false;
    }

    const size_t before = heapInUse();
    std::atomic<bool> loading{true};
    size_t peak = before;
    int samples = 0;
    std::thread sampler([&] {
        while (loading.load(std::memory_order_relaxed)) {
            peak = std::max(peak, heapInUse());
            ++samples;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    cTable* table = createTable();
    const bool loaded = table->loadJson(path, "utf8");
    loading.store(false, std::memory_order_relaxed);
    // After the join, peak and samples are ours to read.
    sampler.join();
    const size_t after = heapInUse();
    unlink(path);

    // The tree must be the whole document, or the figures would describe a partial read.
    const bool complete = loaded && text == table->toJson(false);
    table->release();
    if (!complete) {
        std::fprintf(stderr, "json_read: loadJson did not read the %zu-byte file back to the same text\n",
                     text.size());
        return false;
    }

    const double tree = static_cast<double>(after) - static_cast<double>(before);
    const double top = static_cast<double>(std::max(peak, after)) - static_cast<double>(before);
    const bool heldWhole = top - tree > kSlack;
    std::printf("json_read: loadJson of a %.1f MB file: tree %.1f MB in heap, peak %.1f MB during the load "
                "(%d samples%s)\n",
                megabytes(static_cast<double>(text.size())), megabytes(tree), megabytes(top), samples,
                heldWhole ? "" : "; the file text is never held whole");
    std::fflush(stdout);
    if (heldWhole) {
        std::fprintf(
            stderr,
            "json_read: loadJson held %.1f MB beyond its finished tree at its peak, more than %.0f MB: "
            "the reading seems to keep a large part of the file in memory\n",
            megabytes(top - tree), megabytes(kSlack));
        return false;
    }
    return true;
}

// The heap the tree of the catalogue holds once read from text in memory, against RapidJSON's document of
// the same text (its default pool allocator), each measured on its own while it is alive.
bool checkTreeMemory() {
    const std::string& text = catalogueText();
    const size_t before = heapInUse();
    cTable* table = createTable();
    const bool ok = table->fromJson(text.data(), static_cast<int>(text.size()));
    const double ours = static_cast<double>(heapInUse()) - static_cast<double>(before);
    table->release();

    const size_t peerBefore = heapInUse();
    double peer = 0;
    {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        peer = static_cast<double>(heapInUse()) - static_cast<double>(peerBefore);
    }
    if (!ok || peer <= 0) {
        std::fprintf(stderr, "json_read: the tree memory of the catalogue could not be measured\n");
        return false;
    }
    std::printf("json_read: the %.1f MB catalogue as a tree: qvcore %.1f MB, rapidjson's document %.1f MB "
                "(%.2fx)\n",
                megabytes(static_cast<double>(text.size())), megabytes(ours), megabytes(peer), ours / peer);
    std::fflush(stdout);
    qv::bench::appendRatioLine(
        {"json_tree_memory", "qvcore", megabytes(ours), "rapidjson", megabytes(peer), "MB", false});
    return true;
}

#else

bool checkTreeMemory() {
    std::printf("json_read: the tree memory check samples glibc's heap figures; skipped here\n");
    return true;
}

bool checkLoadMemory() {
    std::printf("json_read: the loadJson memory check samples glibc's heap figures; skipped here\n");
    return true;
}

#endif

void BM_JsonRead_qvcore(benchmark::State& state) {
    readOurs(state, catalogueText());
}

void BM_JsonRead_rapidjson(benchmark::State& state) {
    readRapidjson(state, catalogueText());
}

void BM_JsonRead_nlohmann(benchmark::State& state) {
    readNlohmann(state, catalogueText());
}

void BM_JsonReadReply_qvcore(benchmark::State& state) {
    readOurs(state, replyText());
}

void BM_JsonReadReply_rapidjson(benchmark::State& state) {
    readRapidjson(state, replyText());
}

void BM_JsonReadReply_nlohmann(benchmark::State& state) {
    readNlohmann(state, replyText());
}

BENCHMARK(BM_JsonRead_qvcore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonRead_rapidjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonRead_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReadReply_qvcore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonReadReply_rapidjson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonReadReply_nlohmann)->Unit(benchmark::kMicrosecond);

[[maybe_unused]] const bool kRegistered =
    qv::bench::registerCheck("json_read", checkSameTrees) &&
    qv::bench::registerCheck("json_read_memory", checkLoadMemory) &&
    qv::bench::registerCheck("json_tree_memory", checkTreeMemory) &&
    qv::bench::registerRatio("json_read", "BM_JsonRead_qvcore", "BM_JsonRead_rapidjson") &&
    qv::bench::registerRatio("json_read", "BM_JsonRead_qvcore", "BM_JsonRead_nlohmann") &&
    qv::bench::registerRatio("json_read_reply", "BM_JsonReadReply_qvcore", "BM_JsonReadReply_rapidjson") &&
    qv::bench::registerRatio("json_read_reply", "BM_JsonReadReply_qvcore", "BM_JsonReadReply_nlohmann");

} // namespace
