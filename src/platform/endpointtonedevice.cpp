#include "platform/endpointtonedevice.h"

#include "platform/sinegenerator.h"

#include <QTimer>

#include <algorithm>
#include <memory>

#include <mmdeviceapi.h>

namespace platform {

namespace {

// The stream is asked for this format; the audio engine converts it to its own.
constexpr int sampleRate = 48000;
constexpr int bytesPerSample = 2;
// The stream's buffer durations count in units of 100 ns.
constexpr REFERENCE_TIME unitsPerMs = 10000;
// How much longer than the engine says a played-out stream is kept.
constexpr qint64 playedOutMarginMs = 50;

struct Release {
    void operator()(IUnknown *object) const { object->Release(); }
};
template <class Interface> using ComPointer = std::unique_ptr<Interface, Release>;

// Makes a COM object or interface with the call MAKE(void **), which reports an HRESULT.
template <class Interface, class Make> ComPointer<Interface> made(Make make)
{
    void *object = nullptr;
    if (FAILED(make(&object)))
        return nullptr;
    return ComPointer<Interface>(static_cast<Interface *>(object));
}

// A stream, not yet set up, on the output the user has chosen as the default; none where there
// is no output.
ComPointer<IAudioClient> newStream()
{
    const auto enumerator = made<IMMDeviceEnumerator>([](void **object) {
        return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMMDeviceEnumerator), object);
    });
    if (!enumerator)
        return nullptr;
    const auto output = made<IMMDevice>([&](void **object) {
        return enumerator->GetDefaultAudioEndpoint(eRender, eConsole,
                                                   reinterpret_cast<IMMDevice **>(object));
    });
    if (!output)
        return nullptr;
    return made<IAudioClient>([&](void **object) {
        return output->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr, object);
    });
}

} // namespace

EndpointToneDevice::EndpointToneDevice()
{
    // Making a stream loads the audio libraries and connects to the audio service. The device is
    // made on a thread of its own after start-up, so the first tone does not wait for that.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    newStream(); // made and dropped: only the loading counts
    if (SUCCEEDED(com))
        CoUninitialize();
}

EndpointToneDevice::~EndpointToneDevice()
{
    close();
    if (m_comInitialized)
        CoUninitialize();
}

void EndpointToneDevice::start(quint16 frequencyHz, qint32 durationMs)
{
    // Qt has set up COM on the windows' thread (OLE, for the clipboard and drag and drop); this
    // makes sure of it, and keeps it until the device ends.
    if (!m_comInitialized)
        m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // A new tone replaces the one playing.
    close();
    ++m_tone;
    if (!play(frequencyHz, durationMs))
        MessageBeep(MB_OK);
}

void EndpointToneDevice::stop()
{
    if (!m_stream)
        return;
    // A tone stopped before its duration has passed is cut short.
    if (m_clock.elapsed() < m_durationMs) {
        close();
        return;
    }
    // Once its duration has passed, the tone has all of itself queued and ends by itself, also
    // when the output plays it later than the clock says; closing now would cut off its end.
    closeOncePlayedOut();
}

// A stream left open would stay in the desktop's list of programs playing sound while the
// program runs on, and be taken down only as the process ends: Wine's PulseAudio driver can hang
// the exit then, when its thread is killed in the middle of that.
void EndpointToneDevice::closeOncePlayedOut()
{
    UINT32 queuedFrames = 0;
    REFERENCE_TIME latency = 0;
    if (FAILED(m_stream->GetCurrentPadding(&queuedFrames)) ||
        FAILED(m_stream->GetStreamLatency(&latency))) {
        close();
        return;
    }
    const qint64 playedOutMs =
        qint64(queuedFrames) * 1000 / sampleRate + latency / unitsPerMs + playedOutMarginMs;
    if (!m_timers)
        m_timers = std::make_unique<QObject>();
    QTimer::singleShot(playedOutMs, m_timers.get(), [this, tone = m_tone] {
        if (tone == m_tone)
            close();
    });
}

void EndpointToneDevice::close()
{
    if (!m_stream)
        return;
    m_stream->Stop();
    m_stream->Release();
    m_stream = nullptr;
}

bool EndpointToneDevice::play(quint16 frequencyHz, qint32 durationMs)
{
    SineGenerator generator(frequencyHz, sampleRate);
    if (!generator.isOpen())
        return false;
    const qint64 frames = qint64(std::max(durationMs, 0)) * sampleRate / 1000;
    // A tone of no length is silence, not a failure.
    if (frames == 0)
        return true;

    ComPointer<IAudioClient> stream = newStream();
    if (!stream)
        return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = sampleRate;
    format.wBitsPerSample = 8 * bytesPerSample;
    format.nBlockAlign = WORD(format.nChannels * bytesPerSample);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // A buffer as long as the tone; the engine converts rate and channels to its own.
    const DWORD flags =
        AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    UINT32 bufferFrames = 0;
    if (FAILED(stream->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, durationMs * unitsPerMs, 0,
                                  &format, nullptr)) ||
        FAILED(stream->GetBufferSize(&bufferFrames)) || bufferFrames < frames)
        return false;

    const auto writer = made<IAudioRenderClient>(
        [&](void **object) { return stream->GetService(__uuidof(IAudioRenderClient), object); });
    BYTE *buffer = nullptr;
    if (!writer || FAILED(writer->GetBuffer(UINT32(frames), &buffer)))
        return false;
    const qint64 bytes = frames * bytesPerSample;
    const bool whole = generator.read(reinterpret_cast<char *>(buffer), bytes) == bytes;
    if (FAILED(writer->ReleaseBuffer(UINT32(frames), whole ? 0 : AUDCLNT_BUFFERFLAGS_SILENT)) ||
        !whole || FAILED(stream->Start()))
        return false;

    m_stream = stream.release();
    m_durationMs = durationMs;
    m_clock.start();
    return true;
}

} // namespace platform

extern "C" Q_DECL_EXPORT platform::ToneDevice *bmi_create_audio_tone_device()
{
    return new platform::EndpointToneDevice;
}
