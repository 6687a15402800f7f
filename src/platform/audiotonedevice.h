#pragma once

#include "platform/tonedevice.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <memory>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace platform {

class SineGenerator;

// Plays tones as a sine through the desktop's sound server (PulseAudio, or PipeWire in its
// stead), on the default output. The connection to the server is opened when the device is
// made, on a thread of the server library's own, so that the first tone does not wait for it.
//
// A tone goes to the server as one buffer of its whole length (up to some seconds; a longer one
// is topped up from that thread), and the server starts playing it as soon as it has it: nothing
// has to be fed while it sounds, so a stalled event loop leaves neither a gap nor a longer tone.
// stop() before the duration has passed cuts the tone short; after that it changes nothing, and
// what the server still holds plays out. Where there is no server, or it refuses the stream,
// the desktop's beep sounds once per start instead; nothing here blocks or reports an error.
class AudioToneDevice : public ToneDevice {
public:
    AudioToneDevice();
    ~AudioToneDevice() override;

    AudioToneDevice(const AudioToneDevice &) = delete;
    AudioToneDevice &operator=(const AudioToneDevice &) = delete;

    void start(quint16 frequencyHz, qint32 durationMs) override;
    void stop() override;

private:
    // All of these run with the server library's lock held.
    void connectToServer();
    void openStream();
    void writeTone(size_t wanted);
    void closeStream();
    void fallBack();

    static void contextChanged(pa_context *context, void *device);
    static void streamChanged(pa_stream *stream, void *device);
    static void streamWants(pa_stream *stream, size_t bytes, void *device);
    static void streamDrained(pa_stream *stream, int success, void *device);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;

    // The tone waiting for its stream, or being written into it.
    std::unique_ptr<SineGenerator> m_generator;
    qint64 m_toneBytes = 0;
    qint64 m_writtenBytes = 0;
    bool m_toneWaiting = false;
    bool m_stopped = true;
    QElapsedTimer m_toneClock;
    qint32 m_durationMs = 0;
};

} // namespace platform
