#pragma once

#include "platform/tonedevice.h"

#include <QByteArray>

#include <windows.h>

#include <mmsystem.h>

namespace platform {

// Plays tones as a sine on the default audio output through winmm's waveOut: one buffer of
// whole periods that the device repeats, then the part of it that makes up the duration to
// the sample. Nothing has to be fed while the tone sounds, so the event loop may stall without
// a gap or a longer tone; stop() ends it sooner. Where there is no output device,
// or it refuses the format, the desktop's beep sounds once per start instead; nothing here
// blocks or reports an error.
class WaveToneDevice : public ToneDevice {
public:
    WaveToneDevice() = default;
    ~WaveToneDevice() override;

    WaveToneDevice(const WaveToneDevice &) = delete;
    WaveToneDevice &operator=(const WaveToneDevice &) = delete;

    void start(quint16 frequencyHz, qint32 durationMs) override;
    void stop() override;

    // 16-bit mono samples of the tone that join seamlessly when played over and over: whole
    // periods, at least a tenth of a second's worth. Empty for a tone the rate cannot carry.
    static QByteArray loopOf(quint16 frequencyHz, int sampleRate);

private:
    bool play(quint16 frequencyHz, qint32 durationMs);
    bool open();
    bool queue(WAVEHDR &header, qint64 bytes, DWORD loops);

    HWAVEOUT m_out = nullptr;
    // The loop repeated as often as it fits into the duration, then the rest from its start.
    WAVEHDR m_loops{};
    WAVEHDR m_rest{};
    QByteArray m_loop;
};

} // namespace platform
