/*
 * Starts this same executable again as a launcher for one command, waits for it, and turns the
 * text file it leaves behind into figures; the median then condenses repeated runs.
 */
#include "measured_run.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qv::bench {

sRun runMeasured(const char* self, const std::filesystem::path& world,
                 const std::vector<std::string>& command) {
    const std::string resultFile = (world / "measured.txt").string();
    std::vector<std::string> arguments{self, "measure", resultFile};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The spawned program finds the end of its arguments by this null. The pointers borrow from
    // arguments, which must stay unchanged until the spawn.
    argv.push_back(nullptr);
    sRun run;
    pid_t launcher = 0;
    if (posix_spawnp(&launcher, self, nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    if (waitpid(launcher, &status, 0) != launcher)
        return run;
    std::ifstream in(resultFile);
    in >> run.seconds >> run.peakKiB;
    // The stream tests false when the file is missing or lacks either number.
    run.ok = in && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) {
        std::ifstream errors(resultFile + ".err");
        std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(errors), {}).c_str());
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Needs at least one value; 1, 2, 4, 9 give (2 + 4) / 2 = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace qv::bench
