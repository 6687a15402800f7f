#include "firstpaint.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Under callgrind the counts up to the first paint go to a part of their own;
// elsewhere the request costs a few instructions.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_MARK_FIRST_PAINT() CALLGRIND_DUMP_STATS_AT("first paint")
#else
#define BENCH_MARK_FIRST_PAINT()
#endif

namespace {

// The peak resident memory so far, in KiB, as the kernel counts it for the process.
long peakResidentKb()
{
    long kb = 0;
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        std::fclose(status);
    }
    return kb;
}

// Tells bench_spawn, when it started this process, how long the start took up to now and the
// memory it had taken by then: "ms kb" on the pipe it named.
void reportToSpawner()
{
    const char *fd = std::getenv("BENCH_FIRST_PAINT_FD");
    const char *started = std::getenv("BENCH_STARTED_NS");
    if (!fd || !started)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms =
        (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - std::strtod(started, nullptr)) / 1e6;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.3f %ld\n", ms, peakResidentKb());
    if (write(std::atoi(fd), text, std::size_t(length)) != length)
        std::perror("FirstPaint: report");
}

} // namespace

FirstPaint::FirstPaint(QWidget *window, std::function<void()> then)
    : QObject(window)
    , m_window(window)
    , m_then(std::move(then))
{
    window->installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                BENCH_MARK_FIRST_PAINT();
                reportToSpawner();
                m_then();
            },
            Qt::QueuedConnection);
    }
    return false;
}
