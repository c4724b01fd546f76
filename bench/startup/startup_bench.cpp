// SPDX-License-Identifier: GPL-3.0-or-later
// Starts each of the given programs RUNS times, round-robin so that they
// share whatever the machine is doing, and prints for each the median,
// lowest and highest time from the spawn to its first paint, and its
// median resident memory then. Each program reports through first_paint.h.
//
//   startup_bench RUNS PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Handed to posix_spawn so each child starts with this program's own environment, display settings
// included.
extern char** environ;

namespace {

// One run's result: milliseconds from just before the spawn to the child's reported first paint,
// and its resident and peak memory then, converted from kB to MB by dividing by 1024.
struct Sample {
    double ms = 0;
    double rss_mb = 0;
    double hwm_mb = 0;
};

// The same clock first_paint.h reads in the child, so the child's timestamp and this one subtract
// directly.
long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Spawns the command with its stdout on a pipe, reads to end of file, reaps it and parses the
// report line. Returns false, leaving `out` untouched, when the pipe or the spawn fails or no
// complete report arrives. argv[0] is taken as a path: posix_spawn does not search PATH.
bool run_once(const std::vector<std::string>& command, Sample& out) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Taken before the spawn, so the cost of starting the process counts in the time.
    const long long start = monotonic_ns();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end; otherwise read() would never see end of file once the child
    // exits.
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    // The report ends the child at once with _Exit, so end of file follows right after it.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    // The exit status is not looked at: only the report line decides success.
    waitpid(pid, &status, 0);

    long long painted = 0;
    long rss = 0, hwm = 0;
    // Searched for rather than expected at the start, since anything the child prints earlier
    // comes first.
    const auto at = output.find("first_paint_ns=");
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "first_paint_ns=%lld rss_kb=%ld hwm_kb=%ld", &painted, &rss, &hwm) != 3)
        return false;
    // For example, 412,300,000 ns after the start is 412.3 ms, and 51200 kB is 50.0 MB.
    out = {(painted - start) / 1e6, rss / 1024.0, hwm / 1024.0};
    return true;
}

// Takes the samples by value, so sorting leaves the caller's order alone. Needs at least one
// sample; with an even count it averages the two middle values, e.g. 3, 5, 8, 10 gives 6.5.
template <class F>
double median(std::vector<Sample> samples, F field) {
    std::sort(samples.begin(), samples.end(), [&](const Sample& a, const Sample& b) { return field(a) < field(b); });
    const std::size_t n = samples.size();
    return n % 2 ? field(samples[n / 2]) : (field(samples[n / 2 - 1]) + field(samples[n / 2])) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench RUNS PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number.
    const int runs = std::atoi(argv[1]);
    // Starts with one empty command; each "--" opens the next, so "5 a -x -- b" gives {a, -x} and
    // {b}.
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    std::vector<std::vector<Sample>> samples(commands.size());
    // One round first that is not counted: it fills the page cache and the
    // font caches for all of them alike.
    for (int round = -1; round < runs; ++round) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            Sample s;
            if (!run_once(commands[c], s)) {
                std::fprintf(stderr, "%s did not report a first paint\n", commands[c][0].c_str());
                return 1;
            }
            // Round -1 is the warm-up and is dropped here.
            if (round >= 0) samples[c].push_back(s);
        }
    }
    std::printf("%d runs each\n%-60s %9s %9s %9s %9s %9s\n", runs, "program",
                "median ms", "min ms", "max ms", "RSS MB", "peak MB");
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::string label;
        // Each argument cut to what follows its last '/', joined by spaces; with no '/', rfind
        // gives npos and npos + 1 wraps to 0, keeping the whole. For example "/opt/bare_window
        // --text" becomes "bare_window --text".
        for (const std::string& a : commands[c]) label += (label.empty() ? "" : " ") + a.substr(a.rfind('/') + 1);
        const auto ms = [](const Sample& s) { return s.ms; };
        const auto lo = std::min_element(samples[c].begin(), samples[c].end(), [](auto& a, auto& b) { return a.ms < b.ms; });
        const auto hi = std::max_element(samples[c].begin(), samples[c].end(), [](auto& a, auto& b) { return a.ms < b.ms; });
        std::printf("%-60s %9.1f %9.1f %9.1f %9.1f %9.1f\n", label.c_str(), median(samples[c], ms), lo->ms, hi->ms,
                    median(samples[c], [](const Sample& s) { return s.rss_mb; }),
                    median(samples[c], [](const Sample& s) { return s.hwm_mb; }));
    }
    if (commands.size() >= 2) {
        const auto ms = [](const Sample& s) { return s.ms; };
        // For example, medians of 150 ms and 300 ms print 2.00.
        std::printf("ratio of the medians, second to first: %.2f\n", median(samples[1], ms) / median(samples[0], ms));
    }
    return 0;
}
