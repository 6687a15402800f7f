#pragma once

#include "platform/tonedevice.h"

#include <QByteArray>

#include <windows.h>

#include <mmsystem.h>

namespace platform {

// Plays tones as a sine on the default audio output through winmm's waveOut: one buffer of
// whole periods that the device repeats until stop() resets it, so nothing has to be fed while
// the tone sounds and the event loop may stall without a gap. Where there is no output device,
// or it refuses the format, the desktop's beep sounds once per start instead; nothing here
// blocks or reports an error.
class WaveToneDevice : public ToneDevice {
public:
    WaveToneDevice() = default;
    ~WaveToneDevice() override;

    WaveToneDevice(const WaveToneDevice &) = delete;
    WaveToneDevice &operator=(const WaveToneDevice &) = delete;

    void start(quint16 frequencyHz) override;
    void stop() override;

    // 16-bit mono samples of the tone that join seamlessly when played over and over: whole
    // periods, at least a tenth of a second's worth. Empty for a tone the rate cannot carry.
    static QByteArray loopOf(quint16 frequencyHz, int sampleRate);

private:
    bool play(quint16 frequencyHz);
    bool open();

    HWAVEOUT m_out = nullptr;
    WAVEHDR m_header{};
    bool m_prepared = false;
    QByteArray m_loop;
};

} // namespace platform
