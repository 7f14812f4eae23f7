/*
 * Collects throughput while benchmarks report, then joins the figures by name into ratio lines for
 * the console and the shared ratio file. The registries fill during static initialisation, and
 * printRatios() has to follow the benchmark runs, because it looks up what ReportRuns() stored.
 */
#include "ratio_reporter.h"

#include "ratio_file.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace qv::bench {

namespace {

struct sRatio {
    std::string label;
    std::string ours;
    std::string peer;
};

struct sCheck {
    std::string label;
    bool (*check)();
};

// Function-local registries, because registration happens during static initialisation of other files.
std::vector<sRatio>& ratios() {
    static std::vector<sRatio> list;
    return list;
}

std::vector<sCheck>& checks() {
    static std::vector<sCheck> list;
    return list;
}

// Cuts the arguments off at the first '/' before looking for the last '_', so BM_Copy_ours/64
// gives "ours". A name without an underscore is returned whole.
std::string title(const std::string& name) {
    const std::string function = name.substr(0, name.find('/'));
    const size_t underscore = function.rfind('_');
    return underscore == std::string::npos ? function : function.substr(underscore + 1);
}

} // namespace

bool registerRatio(const char* label, const char* oursName, const char* peerName) {
    ratios().push_back({label, oursName, peerName});
    return true;
}

bool registerCheck(const char* label, bool (*check)()) {
    checks().push_back({label, check});
    return true;
}

bool runChecks() {
    bool ok = true;
    // A failure does not end the loop, so one run names every failing check.
    for (const sCheck& check : checks()) {
        if (!check.check()) {
            std::fprintf(stderr, "check %s failed\n", check.label.c_str());
            ok = false;
        }
    }
    return ok;
}

void cRatioReporter::ReportRuns(const std::vector<Run>& reports) {
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred)
            continue;
        // The counter exists only for benchmarks that report bytes processed; others leave no
        // figure, and their pairs are not printed.
        const auto counter = run.counters.find("bytes_per_second");
        if (counter == run.counters.end())
            continue;
        // The run name carries no aggregate suffix, so a median is stored under the same key as
        // its repetitions.
        const std::string name = run.run_name.str();
        if (run.run_type == Run::RT_Iteration)
            samples_[name].push_back(counter->second.value);
        else if (run.aggregate_name == "median")
            medians_[name] = counter->second.value;
    }
}

bool cRatioReporter::throughput(const std::string& name, double& bytesPerSecond) const {
    if (const auto median = medians_.find(name); median != medians_.end()) {
        bytesPerSecond = median->second;
        return true;
    }
    const auto found = samples_.find(name);
    if (found == samples_.end() || found->second.empty())
        return false;
    // Sorts a copy, since this method is const and the samples keep their order. Samples 100, 400,
    // 200, 300 give 250.
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    bytesPerSecond = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return true;
}

void cRatioReporter::printRatios() {
    std::ostream& out = GetOutputStream();
    for (const sRatio& ratio : ratios()) {
        double ours = 0;
        double peer = 0;
        // A pair left out by --benchmark_filter has nothing to compare.
        if (!throughput(ratio.ours, ours) || !throughput(ratio.peer, peer) || peer <= 0)
            continue;
        char line[256];
        // With ours at 209715200 and peer at 104857600 bytes per second this prints 2.00x (200.0
        // MiB/s vs 100.0 MiB/s).
        std::snprintf(line, sizeof line, "ratio %s %s/%s: %.2fx (%.1f MiB/s vs %.1f MiB/s)\n",
                      ratio.label.c_str(), title(ratio.ours).c_str(), title(ratio.peer).c_str(), ours / peer,
                      ours / (1024.0 * 1024.0), peer / (1024.0 * 1024.0));
        out << line;
        appendRatioLine({ratio.label, title(ratio.ours), ours / (1024.0 * 1024.0), title(ratio.peer),
                         peer / (1024.0 * 1024.0), "MiB/s", true});
    }
    out.flush();
}

} // namespace qv::bench
