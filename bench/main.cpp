#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

// Our own main instead of benchmark_main, so that the checks run before any timing and the ratios of
// the registered pairs are printed after the console table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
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
