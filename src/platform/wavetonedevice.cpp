#include "platform/wavetonedevice.h"

#include "platform/sinegenerator.h"

#include <numeric>

namespace platform {

namespace {

// Every Windows output takes this rate; the mixer converts it for the hardware.
constexpr int sampleRate = 48000;
constexpr qint64 bytesPerSample = 2;
// Very short loops would keep the driver busy starting them again; a tenth of a second costs
// little memory.
constexpr int shortestLoopsPerSecond = 10;

} // namespace

WaveToneDevice::~WaveToneDevice()
{
    stop();
}

QByteArray WaveToneDevice::loopOf(quint16 frequencyHz, int rate)
{
    SineGenerator generator(frequencyHz, rate);
    if (!generator.isOpen())
        return {};
    // After rate / gcd samples the wave has gone through a whole number of periods.
    const qint64 period = rate / std::gcd(int(frequencyHz), rate);
    const qint64 shortest = rate / shortestLoopsPerSecond;
    const qint64 samples = (shortest + period - 1) / period * period;
    return generator.read(samples * bytesPerSample);
}

void WaveToneDevice::start(quint16 frequencyHz)
{
    // A new tone replaces the one playing.
    stop();
    if (!play(frequencyHz))
        MessageBeep(MB_OK);
}

void WaveToneDevice::stop()
{
    if (!m_out)
        return;
    // Ends the tone at once and hands the buffer back. The output closes too: one still open
    // when the program ends would be closed while the process shuts down, which hangs winmm.
    waveOutReset(m_out);
    if (m_prepared) {
        waveOutUnprepareHeader(m_out, &m_header, sizeof m_header);
        m_prepared = false;
    }
    waveOutClose(m_out);
    m_out = nullptr;
}

bool WaveToneDevice::play(quint16 frequencyHz)
{
    m_loop = loopOf(frequencyHz, sampleRate);
    if (m_loop.isEmpty() || !open())
        return false;

    m_header = {};
    m_header.lpData = m_loop.data();
    m_header.dwBufferLength = DWORD(m_loop.size());
    m_header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    // Repeats for longer than any tone is held; stop() ends it.
    m_header.dwLoops = 0xFFFFFFFF;
    if (waveOutPrepareHeader(m_out, &m_header, sizeof m_header) != MMSYSERR_NOERROR)
        return false;
    m_prepared = true;
    if (waveOutWrite(m_out, &m_header, sizeof m_header) != MMSYSERR_NOERROR) {
        stop();
        return false;
    }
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
