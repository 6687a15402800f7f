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

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

qint64 cpuMicroseconds(const rusage &usage)
{
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

} // namespace

void measure(const char *name, const std::function<void()> &interval)
{
    rusage before{};
    rusage after{};
    QElapsedTimer wall;
    getrusage(RUSAGE_SELF, &before);
    wall.start();
    interval();
    const qint64 wallNs = wall.nsecsElapsed();
    getrusage(RUSAGE_SELF, &after);

    const double cpuMs = double(cpuMicroseconds(after) - cpuMicroseconds(before)) / 1000.0;
    const double wallMs = double(wallNs) / 1e6;
    std::printf("BENCH %s cpu_ms=%.3f wall_ms=%.3f cpu_pct=%.2f nvcsw=%ld nivcsw=%ld\n", name,
                cpuMs, wallMs, wallMs > 0 ? 100.0 * cpuMs / wallMs : 0.0,
                after.ru_nvcsw - before.ru_nvcsw, after.ru_nivcsw - before.ru_nivcsw);
    std::fflush(stdout);
}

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
