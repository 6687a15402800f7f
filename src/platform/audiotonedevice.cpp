#include "platform/audiotonedevice.h"

#include "platform/sinegenerator.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Rides out the event loop being held up for several dozen milliseconds on a busy machine. The
// tone starts this much late and ends as much late, so its length stays true.
constexpr qint64 bufferMicroseconds = 100'000;
// Well inside the buffer, so the stream does not run dry between two top-ups.
constexpr int feedIntervalMs = 10;
// Closing the stream throws away what it still holds, so after stop() it stays open until the
// end of the tone has certainly been played, plus this much.
constexpr qint64 closeMarginMicroseconds = 100'000;

QAudioFormat chooseFormat(const QAudioDevice &device)
{
    if (!device.supportedSampleFormats().contains(QAudioFormat::Int16))
        return {};

    QAudioFormat format;
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);

    // Playing at the device's own rate spares the backend a resampling step.
    const int preferredRate = device.preferredFormat().sampleRate();
    const bool preferredIsCommon = preferredRate == 44100 || preferredRate == 48000;
    const std::array rates{preferredIsCommon ? preferredRate : 48000, 48000, 44100, preferredRate};
    for (const int rate : rates) {
        if (rate <= 0)
            continue;
        format.setSampleRate(rate);
        if (device.isFormatSupported(format))
            return format;
    }
    return {};
}

} // namespace

AudioToneDevice::AudioToneDevice() = default;

AudioToneDevice::~AudioToneDevice()
{
    delete m_sink.data();
}

void AudioToneDevice::start(quint16 frequencyHz, qint32 durationMs)
{
    // A tone still playing out is cut short; the new one must not wait for it.
    halt();
    m_fellBack = false;
    if (!play(frequencyHz, durationMs))
        fallBack();
}

void AudioToneDevice::stop()
{
    if (!m_generator || m_stopped)
        return;
    m_stopped = true;
    const QAudioFormat format = m_sink->format();
    // A stop before the duration is over ends the tone where the clock stands; a late one
    // changes nothing, as the tone has ended at its duration already.
    m_toneEndBytes = std::max(askedForBytes(), m_toneBytes);
    // All that is left goes out at once, beyond what the buffer asks for: the message box that
    // usually follows can hold up the event loop for longer than the buffer lasts. A buffer of
    // silence after the tone makes a stream that has run dry start again and play its end.
    m_pending += nextBytes(m_leadBytes + (m_toneEndBytes - m_toneBytes) + m_bufferBytes);
    const qint64 unplayed = m_bufferBytes + m_pending.size();
    feed();
    const qint64 holdMicroseconds =
        format.durationForBytes(qint32(unplayed)) + closeMarginMicroseconds;
    m_closeTimer->start(int(holdMicroseconds / 1000));
}

void AudioToneDevice::halt()
{
    if (m_feedTimer)
        m_feedTimer->stop();
    if (m_closeTimer)
        m_closeTimer->stop();
    if (m_sink)
        m_sink->stop();
    delete m_generator.data();
    m_pending.clear();
    m_bufferBytes = 0;
    m_leadBytes = 0;
    m_toneBytes = 0;
    m_toneEndBytes = 0;
    m_stopped = false;
}

bool AudioToneDevice::play(quint16 frequencyHz, qint32 durationMs)
{
    if (!QCoreApplication::instance() || !ensureSink())
        return false;

    auto *generator = new SineGenerator(frequencyHz, m_sink->format().sampleRate(), m_sink);
    if (!generator->isOpen()) {
        delete generator;
        return false;
    }
    m_generator = generator;

    // Qt's PulseAudio sink replaces the requested size with what the server granted, which
    // shrinks it on every restart; asking afresh each time keeps it steady.
    m_sink->setBufferSize(m_sink->format().bytesForDuration(bufferMicroseconds));
    // Pushing rather than letting the sink pull: Qt 6.4's PulseAudio sink pulls whole 20 ms
    // periods only, which with a small buffer never reaches the level at which playback begins.
    m_sinkInput = m_sink->start();
    // A backend that cannot open a stream says so at once; later failures arrive as a signal.
    if (!m_sinkInput || m_sink->error() == QAudio::OpenError ||
        m_sink->error() == QAudio::FatalError || m_sink->state() == QAudio::StoppedState) {
        halt();
        return false;
    }
    // A buffer full of silence first: from then on the buffer holds only tone that has already
    // been asked for, which stop() can therefore end to the sample.
    const qint64 frameBytes = m_sink->format().bytesPerFrame();
    m_bufferBytes = std::max<qint64>(m_sink->bufferSize(), 0) / frameBytes * frameBytes;
    m_leadBytes = m_bufferBytes;
    // Counted in frames, as QAudioFormat's own conversion overflows past some hours.
    const QAudioFormat format = m_sink->format();
    m_toneEndBytes = qint64(std::max(durationMs, 0)) * format.sampleRate() / 1000 * frameBytes;
    m_toneClock.start();
    feed();
    m_feedTimer->start();
    return true;
}

bool AudioToneDevice::ensureSink()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    // Follow the default output when the user switches it, e.g. by plugging in headphones.
    if (m_sink && device.id() == m_sinkDeviceId)
        return true;

    delete m_sink.data();
    const QAudioFormat format = chooseFormat(device);
    if (!format.isValid())
        return false;

    m_sink = new QAudioSink(device, format, QCoreApplication::instance());
    m_sinkDeviceId = device.id();
    QObject::connect(m_sink, &QAudioSink::stateChanged, m_sink, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_generator && m_sink->error() != QAudio::NoError) {
            // Once stop() has been called the tone is over but for its last moments; a beep
            // then would come too late.
            const bool sounding = !m_stopped;
            halt();
            if (sounding)
                fallBack();
        }
    });

    m_feedTimer = new QTimer(m_sink);
    m_feedTimer->setTimerType(Qt::PreciseTimer);
    m_feedTimer->setInterval(feedIntervalMs);
    QObject::connect(m_feedTimer, &QTimer::timeout, m_sink, [this] { feed(); });

    m_closeTimer = new QTimer(m_sink);
    m_closeTimer->setSingleShot(true);
    QObject::connect(m_closeTimer, &QTimer::timeout, m_sink, [this] { halt(); });
    return true;
}

void AudioToneDevice::feed()
{
    if (!m_sinkInput || !m_generator)
        return;
    // Whatever the sink did not take last time goes first, so the wave stays unbroken. After
    // stop() all there is to play is pending already.
    if (!m_stopped) {
        const qint64 wanted = m_sink->bytesFree() - m_pending.size();
        if (wanted > 0)
            m_pending += nextBytes(wanted);
    }
    const qint64 written = m_sinkInput->write(m_pending);
    if (written > 0)
        m_pending.remove(0, written);
}

QByteArray AudioToneDevice::nextBytes(qint64 count)
{
    const QAudioFormat format = m_sink->format();
    count -= count % format.bytesPerFrame();

    const qint64 lead = std::min(count, m_leadBytes);
    m_leadBytes -= lead;
    QByteArray bytes(lead, '\0');
    const qint64 rest = count - lead;

    // Never more of the tone than has been asked for by now; the buffer of silence ahead of it
    // keeps the stream from running dry meanwhile.
    const qint64 askedFor = m_stopped ? m_toneEndBytes : askedForBytes();
    const qint64 tone = std::clamp<qint64>(askedFor - m_toneBytes, 0, rest);
    const QByteArray wave = m_generator->read(tone);
    m_toneBytes += wave.size();
    bytes += wave;

    // After its end comes silence, which keeps the stream going until stop() closes it.
    if (m_toneBytes >= m_toneEndBytes)
        bytes += QByteArray(rest - wave.size(), '\0');
    return bytes;
}

qint64 AudioToneDevice::askedForBytes() const
{
    const QAudioFormat format = m_sink->format();
    const qint64 frames = m_toneClock.nsecsElapsed() / 1000 * format.sampleRate() / 1'000'000;
    return std::min(frames * format.bytesPerFrame(), m_toneEndBytes);
}

void AudioToneDevice::fallBack()
{
    if (m_fellBack)
        return;
    m_fellBack = true;
    // Beeping needs a GUI application; a console-only one simply stays silent.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform

extern "C" Q_DECL_EXPORT platform::ToneDevice *bmi_create_audio_tone_device()
{
    return new platform::AudioToneDevice;
}
