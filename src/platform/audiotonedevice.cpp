#include "platform/audiotonedevice.h"

#include "platform/sinegenerator.h"

#include <QApplication>
#include <QMetaObject>

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// The server converts to the output's rate where it differs.
constexpr int sampleRate = 48000;
constexpr qint64 bytesPerFrame = 2;
// The most of a tone handed over at once; the rest of a longer one follows as the server asks.
constexpr qint64 maxAheadBytes = 4 * sampleRate * bytesPerFrame;

// The server library's lock, held for a scope.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop *loop)
        : m_loop(loop)
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    pa_threaded_mainloop *const m_loop;
};

AudioToneDevice *self(void *device)
{
    return static_cast<AudioToneDevice *>(device);
}

} // namespace

AudioToneDevice::AudioToneDevice()
    : m_loop(pa_threaded_mainloop_new())
{
    if (!m_loop)
        return;
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    const Locked locked(m_loop);
    connectToServer();
}

AudioToneDevice::~AudioToneDevice()
{
    if (!m_loop)
        return;
    {
        const Locked locked(m_loop);
        closeStream();
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void AudioToneDevice::start(quint16 frequencyHz, qint32 durationMs)
{
    if (!m_loop) {
        m_toneWaiting = true;
        m_stopped = false;
        fallBack();
        return;
    }
    const Locked locked(m_loop);
    // A new tone replaces the one playing.
    closeStream();
    m_generator = std::make_unique<SineGenerator>(frequencyHz, sampleRate);
    m_toneBytes = qint64(std::max(durationMs, 0)) * sampleRate / 1000 * bytesPerFrame;
    m_writtenBytes = 0;
    m_durationMs = durationMs;
    m_toneClock.start();
    m_stopped = false;
    m_toneWaiting = true;
    if (!m_generator->isOpen()) {
        fallBack();
        return;
    }
    // A tone of no length is silence, not a failure.
    if (m_toneBytes == 0) {
        m_toneWaiting = false;
        return;
    }
    // A server that went away, or was not there at start, is looked for again.
    const pa_context_state_t state =
        m_context ? pa_context_get_state(m_context) : PA_CONTEXT_FAILED;
    if (!PA_CONTEXT_IS_GOOD(state))
        connectToServer();
    if (!m_context)
        fallBack();
    else if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        openStream();
    // Otherwise the stream opens as soon as the connection is up.
}

void AudioToneDevice::stop()
{
    if (!m_loop || m_stopped)
        return;
    const Locked locked(m_loop);
    m_stopped = true;
    // Once its duration has passed the tone is with the server in full and ends by itself,
    // also when the server plays it later than the clock says; cutting it now would lose its
    // end. A tone stopped sooner is cut short.
    if (m_toneClock.elapsed() < m_durationMs) {
        closeStream();
        m_generator.reset();
        m_toneWaiting = false;
    }
}

void AudioToneDevice::connectToServer()
{
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop),
                               name.isEmpty() ? "tone" : name.constData());
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, &AudioToneDevice::contextChanged, this);
    // A program never starts a sound server of its own; without one it beeps.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

void AudioToneDevice::contextChanged(pa_context *context, void *device)
{
    AudioToneDevice *const d = self(device);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        if (d->m_toneWaiting && !d->m_stream)
            d->openStream();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // The stream goes down with its connection.
        d->closeStream();
        d->fallBack();
    }
}

void AudioToneDevice::openStream()
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 1};
    m_stream = pa_stream_new(m_context, "tone", &format, nullptr);
    if (!m_stream) {
        fallBack();
        return;
    }
    pa_stream_set_state_callback(m_stream, &AudioToneDevice::streamChanged, this);
    pa_stream_set_write_callback(m_stream, &AudioToneDevice::streamWants, this);

    // The server keeps room for all that is handed over at once and plays it when it has come.
    const auto ahead = quint32(std::min(m_toneBytes, maxAheadBytes));
    constexpr quint32 serverChooses = std::numeric_limits<quint32>::max();
    pa_buffer_attr attributes{};
    attributes.maxlength = serverChooses;
    attributes.tlength = ahead;
    attributes.prebuf = ahead;
    attributes.minreq = serverChooses;
    attributes.fragsize = serverChooses;
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, PA_STREAM_NOFLAGS, nullptr,
                                   nullptr) < 0) {
        closeStream();
        fallBack();
    }
}

void AudioToneDevice::streamChanged(pa_stream *stream, void *device)
{
    AudioToneDevice *const d = self(device);
    if (stream != d->m_stream)
        return;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        d->writeTone(size_t(std::min(d->m_toneBytes, maxAheadBytes)));
        // Plays what has come at once, whatever the server made of the start level asked for.
        if (d->m_stream)
            pa_operation_unref(pa_stream_trigger(d->m_stream, nullptr, nullptr));
    } else if (!PA_STREAM_IS_GOOD(state)) {
        // Refused, or the server went away: a tone that never began beeps instead.
        const bool begun = d->m_writtenBytes > 0;
        d->closeStream();
        if (!begun)
            d->fallBack();
    }
}

void AudioToneDevice::streamWants(pa_stream *stream, size_t bytes, void *device)
{
    AudioToneDevice *const d = self(device);
    if (stream == d->m_stream && pa_stream_get_state(stream) == PA_STREAM_READY)
        d->writeTone(bytes);
}

void AudioToneDevice::writeTone(size_t wanted)
{
    if (!m_generator || m_writtenBytes >= m_toneBytes)
        return;
    qint64 count = std::min(qint64(wanted), m_toneBytes - m_writtenBytes);
    count -= count % bytesPerFrame;
    if (count > 0) {
        const QByteArray wave = m_generator->read(count);
        // The server's library copies the samples.
        if (pa_stream_write(m_stream, wave.constData(), size_t(wave.size()), nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            closeStream();
            return;
        }
        m_writtenBytes += wave.size();
    }
    if (m_writtenBytes >= m_toneBytes) {
        m_generator.reset();
        m_toneWaiting = false;
        // The stream closes once the server has played all of it.
        pa_operation_unref(pa_stream_drain(m_stream, &AudioToneDevice::streamDrained, this));
    }
}

void AudioToneDevice::streamDrained(pa_stream *stream, int, void *device)
{
    AudioToneDevice *const d = self(device);
    if (stream == d->m_stream)
        d->closeStream();
}

void AudioToneDevice::closeStream()
{
    if (!m_stream)
        return;
    pa_stream *const stream = m_stream;
    m_stream = nullptr;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    // Ends what still plays at once; operations pending on the stream are cancelled unheard.
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void AudioToneDevice::fallBack()
{
    // Once per start, and never after stop(): the tone is over by then.
    if (!m_toneWaiting || m_stopped)
        return;
    m_toneWaiting = false;
    m_generator.reset();
    // Possibly on the server library's thread: the beep goes to the application's, where it
    // sounds at once, as the caller keeps the event loop running while the tone lasts. Beeping
    // needs a GUI application; a console-only one simply stays silent.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [] {
                if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                    QApplication::beep();
            },
            Qt::QueuedConnection);
    }
}

} // namespace platform

extern "C" Q_DECL_EXPORT platform::ToneDevice *bmi_create_audio_tone_device()
{
    return new platform::AudioToneDevice;
}
