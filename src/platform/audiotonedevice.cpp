#include "platform/audiotonedevice.h"

#include "platform/sinegenerator.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <array>

namespace platform {

namespace {

// Short enough that the tone starts and stops promptly (stopping plays out what is buffered).
constexpr qint64 bufferMicroseconds = 50'000;
// Well inside the buffer, so the stream does not run dry between two top-ups.
constexpr int feedIntervalMs = 10;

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

void AudioToneDevice::start(quint16 frequencyHz)
{
    stop();
    m_fellBack = false;
    if (!play(frequencyHz))
        fallBack();
}

void AudioToneDevice::stop()
{
    if (m_feedTimer)
        m_feedTimer->stop();
    if (m_sink)
        m_sink->stop();
    delete m_generator.data();
    m_pending.clear();
}

bool AudioToneDevice::play(quint16 frequencyHz)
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
        stop();
        return false;
    }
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
            stop();
            fallBack();
        }
    });

    m_feedTimer = new QTimer(m_sink);
    m_feedTimer->setTimerType(Qt::PreciseTimer);
    m_feedTimer->setInterval(feedIntervalMs);
    QObject::connect(m_feedTimer, &QTimer::timeout, m_sink, [this] { feed(); });
    return true;
}

void AudioToneDevice::feed()
{
    if (!m_sinkInput || !m_generator)
        return;
    // Whatever the sink did not take last time goes first, so the wave stays unbroken.
    const qint64 wanted = m_sink->bytesFree() - m_pending.size();
    if (wanted > 0)
        m_pending += m_generator->read(wanted);
    const qint64 written = m_sinkInput->write(m_pending);
    if (written > 0)
        m_pending.remove(0, written);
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
