#include "platform/wavetonedevice.h"

#include "platform/sinegenerator.h"

#include <algorithm>

namespace platform {

namespace {

// Every Windows output takes this rate; the mixer converts it for the hardware.
constexpr int sampleRate = 48000;
constexpr qint64 bytesPerSample = 2;

} // namespace

WaveToneDevice::WaveToneDevice()
{
    // Asking for the outputs loads the audio driver; the device is made on a thread of its own
    // after start-up, so the first tone does not wait for that.
    waveOutGetNumDevs();
}

WaveToneDevice::~WaveToneDevice()
{
    // An output still open when the process shuts down would be closed then, which hangs winmm.
    close();
}

void WaveToneDevice::start(quint16 frequencyHz, qint32 durationMs)
{
    // A new tone replaces the one playing.
    close();
    if (!play(frequencyHz, durationMs))
        MessageBeep(MB_OK);
}

void WaveToneDevice::stop()
{
    // Once its duration has passed, the tone has all of itself queued and ends by itself, also
    // when the output plays it later than the clock says; resetting now would cut off its end.
    // A tone stopped sooner is cut short.
    if (m_out && m_clock.elapsed() < m_durationMs)
        close();
}

void WaveToneDevice::close()
{
    if (!m_out)
        return;
    // Ends the tone at once and hands the buffers back.
    waveOutReset(m_out);
    if (m_header.dwFlags & WHDR_PREPARED)
        waveOutUnprepareHeader(m_out, &m_header, sizeof m_header);
    m_header = {};
    waveOutClose(m_out);
    m_out = nullptr;
}

bool WaveToneDevice::play(quint16 frequencyHz, qint32 durationMs)
{
    SineGenerator generator(frequencyHz, sampleRate);
    if (!generator.isOpen() || !open())
        return false;

    // The whole tone in one buffer, played once: waveOut's own looping is not to be relied on
    // for a count (Wine's repeats a looped buffer for a second and more).
    m_tone = generator.read(qint64(std::max(durationMs, 0)) * sampleRate / 1000 * bytesPerSample);
    m_header = {};
    m_header.lpData = m_tone.data();
    m_header.dwBufferLength = DWORD(m_tone.size());
    // A tone of no length is silence, not a failure.
    if (m_header.dwBufferLength == 0) {
        close();
        return true;
    }
    if (waveOutPrepareHeader(m_out, &m_header, sizeof m_header) != MMSYSERR_NOERROR ||
        waveOutWrite(m_out, &m_header, sizeof m_header) != MMSYSERR_NOERROR) {
        close();
        return false;
    }
    m_durationMs = durationMs;
    m_clock.start();
    return true;
}

bool WaveToneDevice::open()
{
    // No output at all: the beep is all there is.
    if (waveOutGetNumDevs() == 0)
        return false;

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = sampleRate;
    format.wBitsPerSample = 8 * bytesPerSample;
    format.nBlockAlign = WORD(format.nChannels * bytesPerSample);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // The wave mapper plays on the output the user has chosen as the default.
    if (waveOutOpen(&m_out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        m_out = nullptr;
        return false;
    }
    return true;
}

} // namespace platform

extern "C" Q_DECL_EXPORT platform::ToneDevice *bmi_create_audio_tone_device()
{
    return new platform::WaveToneDevice;
}
