#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Whether a library's freed blocks stay in the heap for its next iteration, or go back to the system and
// are faulted in afresh, depends on glibc's thresholds and on what ran before, not on the library; fresh
// pages are slow to touch on these machines. Keeping freed memory in the process removes that variable
// and gives every library the same warm heap; QV_BENCH_FRESH_MEMORY=1 measures the other setting, fresh
// memory for every library alike.
void configureAllocator() {
    const char* fresh = std::getenv("QV_BENCH_FRESH_MEMORY");
    const bool keep = !(fresh && std::strcmp(fresh, "1") == 0);
#if defined(__GLIBC__)
    // Fresh memory means glibc's default thresholds, 128 KiB, set explicitly: left alone, glibc raises
    // them by itself as soon as a block it had mapped on its own is freed, which the start-up checks do
    // with their 20 MB texts, and the run would quietly measure a warm heap after all. Kept memory
    // means thresholds of 1 GiB, so that nothing freed leaves the heap.
    const int threshold = keep ? 1 << 30 : 128 * 1024;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, threshold) == 1;
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, threshold) == 1;
    if (!trimSet || !mmapSet)
        std::printf("allocator: glibc refused the %s threshold; the heap is left as glibc manages it\n",
                    trimSet ? "mmap" : (mmapSet ? "trim" : "trim and mmap"));
    else if (keep)
        std::printf("allocator: glibc keeps freed memory for reuse by every library alike (trim and mmap "
                    "thresholds 1 GiB; QV_BENCH_FRESH_MEMORY=1 measures fresh memory)\n");
    else
        std::printf("allocator: fresh memory (QV_BENCH_FRESH_MEMORY=1): glibc's trim and mmap thresholds "
                    "pinned at their 128 KiB defaults, so freed memory goes back to the system\n");
#else
    std::printf("allocator: not glibc, left at the C library's defaults%s\n",
                keep ? "" : " (QV_BENCH_FRESH_MEMORY=1 changes nothing here)");
#endif
}

} // namespace

// Our own main instead of benchmark_main, so that the checks run before any timing and the ratios of
// the registered pairs are printed after the console table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Before the checks, so that the trees they build live in the heap the benchmarks use.
    configureAllocator();
    std::fflush(stdout);
    if (!qv::bench::runChecks()) {
        benchmark::Shutdown();
        return 1;
    }
    // Colour only on a terminal, so that logs and pipes get plain text, as with the library's own main.
    const auto options = isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular;
    qv::bench::cRatioReporter reporter(options);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
