#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qv::bench {

// Pairs a benchmark of qvcore with one of a peer library doing the same work, so that main() can print
// how our throughput compares. Names are benchmark names as the console shows them; benchmarks are named
// BM_<Work>_<implementation>, and the text after the last '_' titles each side of the printed ratio.
// Returns true so that a benchmark file can register its pairs while initialising a namespace-scope
// constant, next to its BENCHMARK() lines.
bool registerRatio(const char* label, const char* oursName, const char* peerName);

// A check that runs before any benchmark, for example that both sides of a pair produce the same output;
// it prints its own diagnostics and returns false to stop the run.
bool registerCheck(const char* label, bool (*check)());

// Runs every registered check; false when one failed.
bool runChecks();

// The console output of Google Benchmark, plus a record of each benchmark's bytes_per_second, from
// which printRatios() writes one line per registered pair whose both sides ran.
class cRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit cRatioReporter(OutputOptions options) : benchmark::ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& reports) override;
    void printRatios();

private:
    // A benchmark's throughput: the median of its repetitions, as Google Benchmark computes it when it
    // reports aggregates, or else the median of the single runs it reported.
    [[nodiscard]] bool throughput(const std::string& name, double& bytesPerSecond) const;

    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
};

} // namespace qv::bench
