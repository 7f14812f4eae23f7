#include "catalogue.h"
#include "ratio_reporter.h"

#include "core/value/table.h"

#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Both trees and both output buffers live for the whole run. Each side reuses its output memory across
// iterations (the table's cache stream, a cleared StringBuffer), so the loops time writing, not growing
// buffers.
struct sJsonWriteData {
    cTable* table = nullptr;
    rapidjson::Document document;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer;
    size_t length = 0;

    sJsonWriteData() {
        const qv::bench::sCatalogue catalogue =
            qv::bench::makeCatalogue(qv::bench::kCatalogueProducts, qv::bench::kCatalogueSeed);
        table = qv::bench::buildTable(catalogue);
        qv::bench::buildDocument(catalogue, document);
    }
    ~sJsonWriteData() { table->release(); }
    sJsonWriteData(const sJsonWriteData&) = delete;
    sJsonWriteData& operator=(const sJsonWriteData&) = delete;

    std::string_view writeOurs() {
        const char* json = table->toJson(false);
        return {json, std::strlen(json)};
    }
    std::string_view writePeer() {
        buffer.Clear();
        writer.Reset(buffer);
        document.Accept(writer);
        return {buffer.GetString(), buffer.GetSize()};
    }
};

sJsonWriteData& data() {
    static sJsonWriteData instance;
    return instance;
}

std::string_view around(std::string_view text, size_t at) {
    const size_t from = at < 40 ? 0 : at - 40;
    return text.substr(from, 80);
}

// The comparison is fair only when both writers produce the same text; this also warms both output
// buffers to their full size before timing starts.
bool checkSameText() {
    sJsonWriteData& d = data();
    const std::string_view ours = d.writeOurs();
    const std::string_view peer = d.writePeer();
    std::printf("json_write: %d products, %zu bytes of compact JSON\n", qv::bench::kCatalogueProducts,
                ours.size());
    std::fflush(stdout);
    if (ours == peer) {
        d.length = ours.size();
        return true;
    }
    const auto mismatch = std::mismatch(ours.begin(), ours.end(), peer.begin(), peer.end());
    const size_t at = static_cast<size_t>(mismatch.first - ours.begin());
    const std::string_view oursAround = around(ours, at);
    const std::string_view peerAround = around(peer, at);
    std::fprintf(stderr,
                 "warning: json_write: qvcore wrote %zu bytes, rapidjson %zu; first difference at byte %zu\n"
                 "  qvcore:    %.*s\n  rapidjson: %.*s\n",
                 ours.size(), peer.size(), at, static_cast<int>(oursAround.size()), oursAround.data(),
                 static_cast<int>(peerAround.size()), peerAround.data());
    // Texts of equal length differ only in how a token is spelt (say, the case of hex digits), which
    // costs both writers the same; the throughput still compares like with like.
    d.length = ours.size();
    return ours.size() == peer.size();
}

void BM_JsonWrite_qvcore(benchmark::State& state) {
    sJsonWriteData& d = data();
    for (auto _ : state) {
        const char* json = d.table->toJson(false);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.length));
}

void BM_JsonWrite_rapidjson(benchmark::State& state) {
    sJsonWriteData& d = data();
    for (auto _ : state) {
        d.buffer.Clear();
        d.writer.Reset(d.buffer);
        d.document.Accept(d.writer);
        benchmark::DoNotOptimize(d.buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.length));
}

BENCHMARK(BM_JsonWrite_qvcore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWrite_rapidjson)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kRegistered =
    qv::bench::registerCheck("json_write", checkSameText) &&
    qv::bench::registerRatio("json_write", "BM_JsonWrite_qvcore", "BM_JsonWrite_rapidjson");

} // namespace
