// Starts programs RUNS times each and prints, per program, the median, least
// and greatest wall time and peak resident memory of its runs, taken from
// the kernel's accounting of each child; and, from what a child reports
// through the pipe named by BENCH_FIRST_PAINT_FD (FirstPaint does), the
// median time from the start to its first paint and its peak memory then. The programs take turns, so that
// whatever else the machine does meanwhile weighs on all of them alike; one
// unmeasured round goes first so that every measured run finds the files in
// the page cache.
//
// Usage: bench_spawn RUNS TIMEOUT_S PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double wallMs = 0;
    long maxRssKb = 0;
    double firstPaintMs = -1; // not reported
    long firstPaintRssKb = 0;
};

struct Program {
    std::vector<char *> argv; // ends with a null pointer, as execvp wants it
    std::vector<double> walls;
    std::vector<long> rss;
    std::vector<double> firstPaints;
    std::vector<long> firstPaintRss;
};

// Interrupts the wait for a child that outlives its time.
void onAlarm(int) {}

// Runs the program once; a run that fails or outlives the timeout ends the benchmark.
Run runOnce(char **argv, int timeoutS)
{
    int report[2];
    if (pipe(report) != 0) {
        std::perror("bench_spawn: pipe");
        std::exit(2);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("bench_spawn: fork");
        std::exit(2);
    }
    if (pid == 0) {
        close(report[0]);
        char value[64];
        std::snprintf(value, sizeof value, "%d", report[1]);
        setenv("BENCH_FIRST_PAINT_FD", value, 1);
        std::snprintf(value, sizeof value, "%lld",
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 start.time_since_epoch())
                                                 .count()));
        setenv("BENCH_STARTED_NS", value, 1);
        execvp(argv[0], argv);
        std::perror("bench_spawn: exec");
        _exit(127);
    }

    close(report[1]);
    // Blocks until the child ends, so the clock stops when it does.
    alarm(unsigned(timeoutS));
    int status = 0;
    rusage usage{};
    const pid_t ended = wait4(pid, &status, 0, &usage);
    const int waitError = errno;
    const auto end = std::chrono::steady_clock::now();
    alarm(0);
    if (ended != pid) {
        if (waitError == EINTR)
            std::fprintf(stderr, "bench_spawn: %s did not end within %d s\n", argv[0], timeoutS);
        else
            std::fprintf(stderr, "bench_spawn: wait4: %s\n", std::strerror(waitError));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::exit(3);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_spawn: %s failed (status %d)\n", argv[0], status);
        std::exit(4);
    }
    Run run{std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
    // The child has ended: what it wrote is in the pipe, or nothing is.
    char text[128] = {};
    const ssize_t got = read(report[0], text, sizeof text - 1);
    close(report[0]);
    if (got <= 0 || std::sscanf(text, "%lf %ld", &run.firstPaintMs, &run.firstPaintRssKb) != 2)
        run.firstPaintMs = -1;
    return run;
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

const char *baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s RUNS TIMEOUT_S PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int timeoutS = std::atoi(argv[2]);
    if (runs < 1 || timeoutS < 1) {
        std::fprintf(stderr, "bench_spawn: RUNS and TIMEOUT_S must be positive\n");
        return 2;
    }

    std::vector<Program> programs(1);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programs.emplace_back();
            continue;
        }
        programs.back().argv.push_back(argv[i]);
    }
    for (Program &program : programs) {
        if (program.argv.empty()) {
            std::fprintf(stderr, "bench_spawn: empty program between \"--\"\n");
            return 2;
        }
        program.argv.push_back(nullptr);
    }

    // Without SA_RESTART, so that the alarm breaks off the wait.
    struct sigaction alarmAction {};
    alarmAction.sa_handler = onAlarm;
    sigemptyset(&alarmAction.sa_mask);
    sigaction(SIGALRM, &alarmAction, nullptr);

    for (Program &program : programs)
        runOnce(program.argv.data(), timeoutS);
    for (int i = 0; i < runs; ++i) {
        for (Program &program : programs) {
            const Run run = runOnce(program.argv.data(), timeoutS);
            program.walls.push_back(run.wallMs);
            program.rss.push_back(run.maxRssKb);
            if (run.firstPaintMs >= 0) {
                program.firstPaints.push_back(run.firstPaintMs);
                program.firstPaintRss.push_back(run.firstPaintRssKb);
            }
        }
    }

    for (const Program &program : programs) {
        const auto [leastWall, mostWall] =
            std::minmax_element(program.walls.begin(), program.walls.end());
        const auto [leastRss, mostRss] =
            std::minmax_element(program.rss.begin(), program.rss.end());
        std::printf("program=%s runs=%d wall_median_ms=%.1f wall_min_ms=%.1f wall_max_ms=%.1f "
                    "maxrss_median_kb=%ld maxrss_min_kb=%ld maxrss_max_kb=%ld",
                    baseName(program.argv.front()), runs, median(program.walls), *leastWall,
                    *mostWall, median(program.rss), *leastRss, *mostRss);
        // Only when every run reported it: a median of some runs would favour no one.
        if (program.firstPaints.size() == std::size_t(runs))
            std::printf(" first_paint_median_ms=%.1f first_paint_rss_median_kb=%ld",
                        median(program.firstPaints), median(program.firstPaintRss));
        std::printf("\n");
    }
    return 0;
}
