#include "measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>

#include <tlhelp32.h>
#else
#include <sys/resource.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// CPU time so far, and the voluntary and involuntary context switches where the system counts
// them (Windows does not).
struct Usage {
    qint64 cpuMicroseconds = 0;
    long voluntarySwitches = 0;
    long involuntarySwitches = 0;
};

Usage usageNow()
{
#ifdef Q_OS_WIN
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME &time) {
        return qint64(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    };
    // In units of 100 ns.
    return {(ticks(kernel) + ticks(user)) / 10};
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000 +
                usage.ru_utime.tv_usec + usage.ru_stime.tv_usec,
            usage.ru_nvcsw, usage.ru_nivcsw};
#endif
}

} // namespace

void measure(const char *name, const std::function<void()> &interval)
{
    QElapsedTimer wall;
    const Usage before = usageNow();
    wall.start();
    interval();
    const qint64 wallNs = wall.nsecsElapsed();
    const Usage after = usageNow();

    const double cpuMs = double(after.cpuMicroseconds - before.cpuMicroseconds) / 1000.0;
    const double wallMs = double(wallNs) / 1e6;
    std::printf("BENCH %s cpu_ms=%.3f wall_ms=%.3f cpu_pct=%.2f nvcsw=%ld nivcsw=%ld\n", name,
                cpuMs, wallMs, wallMs > 0 ? 100.0 * cpuMs / wallMs : 0.0,
                after.voluntarySwitches - before.voluntarySwitches,
                after.involuntarySwitches - before.involuntarySwitches);
    std::fflush(stdout);
}

#ifdef Q_OS_WIN
QString loadedAudioLibraries()
{
    // The program's tone library, with winmm's playback behind it.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return QStringLiteral("unreadable");
    QStringList found;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (bool more = Module32FirstW(snapshot, &module); more;
         more = Module32NextW(snapshot, &module)) {
        const QString name = QString::fromWCharArray(module.szModule);
        if (name.contains(QLatin1String("bmi_audio"), Qt::CaseInsensitive))
            found << name;
    }
    CloseHandle(snapshot);
    return found.isEmpty() ? QStringLiteral("none") : found.join(u',');
}
#else
QString loadedAudioLibraries()
{
    // The sound server's client library, GStreamer, FFmpeg's codecs and Qt's
    // media plugins are what a tone would bring in.
    static const QRegularExpression audio(QStringLiteral(
        R"((libpulse|libgst|gstreamer|libavcodec|libavformat|libasound|plugins/multimedia/|libQt6Multimedia))"));
    // QFile takes the reported size of 0 for the end of a /proc file.
    std::ifstream maps("/proc/self/maps");
    if (!maps)
        return QStringLiteral("unreadable");

    QSet<QString> seen;
    QStringList found;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const QString path = QString::fromStdString(line.substr(slash));
        if (!path.contains(audio) || seen.contains(path))
            continue;
        seen.insert(path);
        found << QFileInfo(path).fileName();
    }
    return found.isEmpty() ? QStringLiteral("none") : found.join(u',');
}
#endif

void measureIdle(QWidget *window, int ms)
{
    window->activateWindow();
    if (QApplication::activeWindow() != window) {
        QEventLoop activation;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &activation, &QEventLoop::quit);
        QObject::connect(qApp, &QApplication::focusChanged, &activation, [&activation, window] {
            if (QApplication::activeWindow() == window)
                activation.quit();
        });
        deadline.start(2000);
        activation.exec();
    }
    // A blinking text cursor is the toolkit's own periodic work; say where it is.
    const QWidget *focus = QApplication::focusWidget();
    std::printf("BENCH idle_state active=%s focus=%s/%s\n",
                QApplication::activeWindow() == window ? "yes" : "no",
                focus ? focus->metaObject()->className() : "none",
                focus ? qPrintable(focus->objectName()) : "");
    // scripts/bench reads the memory map from outside once this line is out.
    std::fflush(stdout);

    measure("idle", [ms] {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    });
}
