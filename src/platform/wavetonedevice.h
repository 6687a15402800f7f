#pragma once

#include "platform/tonedevice.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <windows.h>

#include <mmsystem.h>

namespace platform {

// Plays tones as a sine on the default audio output through winmm's waveOut: one buffer that
// holds the whole tone, so nothing has to be fed while it sounds and the event loop may stall
// without a gap or a longer tone. stop() before the duration has passed ends it sooner; after
// that, what the output still holds plays out, and the output stays open until the next tone
// or the device's end. Where there is no output device, or it refuses the format, the desktop's
// beep sounds once per start instead; nothing here blocks or reports an error.
class WaveToneDevice : public ToneDevice {
public:
    WaveToneDevice();
    ~WaveToneDevice() override;

    WaveToneDevice(const WaveToneDevice &) = delete;
    WaveToneDevice &operator=(const WaveToneDevice &) = delete;

    void start(quint16 frequencyHz, qint32 durationMs) override;
    void stop() override;

private:
    bool play(quint16 frequencyHz, qint32 durationMs);
    bool open();
    void close();

    HWAVEOUT m_out = nullptr;
    WAVEHDR m_header{};
    QByteArray m_tone;
    QElapsedTimer m_clock;
    qint32 m_durationMs = 0;
};

} // namespace platform
