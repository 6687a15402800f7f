// The program's own start sequence, the one src/main.cpp runs, ended right after
// the main window's first paint. An optional first argument measures
// something else once the window is up:
//   --maps       prints the audio libraries loaded at first paint and after a tone
//   --tone       CPU time of two tones on the real tone device
//   --tone-fake  CPU time of a tone on a silent device (the wait alone)
//   --idle MS    CPU time while the window sits idle for MS milliseconds
#include "firstpaint.h"
#include "measure.h"

#include "platform/tonedevice.h"
#include "programm.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Makes no sound, so that only the wait between start and stop is measured.
class SilentTone : public platform::ToneDevice {
public:
    void start(quint16, qint32) override {}
    void stop() override {}
};

constexpr quint16 ToneFrequency = 1000;
constexpr qint32 ToneDuration = 250;

using Afterwards = std::function<void(QWidget *window)>;

// What runs after the first paint, chosen before the application parses argv.
Afterwards afterFirstPaint(int argc, char *argv[])
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "--maps") == 0) {
        return [](QWidget *) {
            std::printf("BENCH audio_libs_at_first_paint %s\n", qPrintable(loadedAudioLibraries()));
            Signalton(ToneFrequency, ToneDuration);
            std::printf("BENCH audio_libs_after_tone %s\n", qPrintable(loadedAudioLibraries()));
        };
    }
    if (std::strcmp(mode, "--tone") == 0) {
        return [](QWidget *) {
            // The first tone also loads the audio backend; the second shows the steady cost.
            measure("tone_real_first", [] { Signalton(ToneFrequency, ToneDuration); });
            measure("tone_real_second", [] { Signalton(ToneFrequency, ToneDuration); });
        };
    }
    if (std::strcmp(mode, "--tone-fake") == 0) {
        return [](QWidget *) {
            SilentTone silent;
            platform::ToneDevice::setCurrent(&silent);
            measure("tone_fake", [] { Signalton(ToneFrequency, ToneDuration); });
            platform::ToneDevice::setCurrent(nullptr);
        };
    }
    if (std::strcmp(mode, "--idle") == 0 && argc > 2) {
        const int ms = std::atoi(argv[2]);
        return [ms](QWidget *window) {
            measureIdle(window, ms);
        };
    }
    return [](QWidget *) {
    };
}

} // namespace

int main(int argc, char *argv[])
{
    const Afterwards then = afterFirstPaint(argc, argv);

    bool shown = false;
    const int status = Programm_Ausfuehren(argc, argv, [&then, &shown](TF_RazaZAZ &window) {
        shown = true;
        new FirstPaint(&window, [&then, &window] {
            then(&window);
            QCoreApplication::quit();
        });
    });
    // A refused start would measure the notice, not the window.
    if (!shown) {
        std::fprintf(stderr, "bench_startup: the start was refused (screen too small?)\n");
        return 2;
    }
    return status;
}
