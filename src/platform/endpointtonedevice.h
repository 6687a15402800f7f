#pragma once

#include "platform/tonedevice.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

#include <audioclient.h>

namespace platform {

// Plays tones as a sine on the default audio output through the Windows audio session API, in
// shared mode. The whole tone is in the stream's buffer before the stream starts, so nothing has
// to be fed while it sounds: not by the program, whose event loop may stall, and not by a thread
// of the audio library either, which on a busy machine comes back late and leaves a hole in the
// tone (winmm's waveOut feeds its stream a tenth of a second at a time). stop() before the
// duration has passed ends the tone sooner; after that, what the stream still holds plays out,
// and the stream is closed once it has (or by the next tone, or the device's end, if they come
// first). Where there is no output device, or it refuses the stream, the desktop's beep sounds
// once per start instead; nothing here blocks or reports an error.
//
// start(), stop() and the destructor run on one thread, the one with the windows.
class EndpointToneDevice : public ToneDevice {
public:
    EndpointToneDevice();
    ~EndpointToneDevice() override;

    EndpointToneDevice(const EndpointToneDevice &) = delete;
    EndpointToneDevice &operator=(const EndpointToneDevice &) = delete;

    void start(quint16 frequencyHz, qint32 durationMs) override;
    void stop() override;

private:
    bool play(quint16 frequencyHz, qint32 durationMs);
    void closeOncePlayedOut();
    void close();

    // The stream of the last tone; released by close().
    IAudioClient *m_stream = nullptr;
    QElapsedTimer m_clock;
    qint32 m_durationMs = 0;
    // Counts the tones, so that a timer closes only the stream it was set for.
    quint64 m_tone = 0;
    // Owns those timers, so that none fires after the device's end; made on the windows' thread,
    // where the timers run (the device itself is made on another).
    std::unique_ptr<QObject> m_timers;
    // Whether this thread's COM library was initialised here, to be released at the end.
    bool m_comInitialized = false;
};

} // namespace platform
