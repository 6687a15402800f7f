#include "platform/wavetonedevice.h"

#include "platform/sinegenerator.h"

#include <algorithm>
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

void WaveToneDevice::start(quint16 frequencyHz, qint32 durationMs)
{
    // A new tone replaces the one playing.
    stop();
    if (!play(frequencyHz, durationMs))
        MessageBeep(MB_OK);
}

void WaveToneDevice::stop()
{
    if (!m_out)
        return;
    // Ends the tone at once and hands the buffer back. The output closes too: one still open
    // when the program ends would be closed while the process shuts down, which hangs winmm.
    waveOutReset(m_out);
    for (WAVEHDR *header : {&m_loops, &m_rest}) {
        if (header->dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(m_out, header, sizeof *header);
        *header = {};
    }
    waveOutClose(m_out);
    m_out = nullptr;
}

bool WaveToneDevice::play(quint16 frequencyHz, qint32 durationMs)
{
    m_loop = loopOf(frequencyHz, sampleRate);
    if (m_loop.isEmpty() || !open())
        return false;

    // The loop holds whole periods, so the rest taken from its start carries the wave on.
    const qint64 toneBytes = qint64(std::max(durationMs, 0)) * sampleRate / 1000 * bytesPerSample;
    const qint64 loops = toneBytes / m_loop.size();
    const qint64 restBytes = toneBytes % m_loop.size();
    if ((loops > 0 && !queue(m_loops, m_loop.size(), DWORD(loops))) ||
        (restBytes > 0 && !queue(m_rest, restBytes, 1))) {
        stop();
        return false;
    }
    return true;
}

bool WaveToneDevice::queue(WAVEHDR &header, qint64 bytes, DWORD loops)
{
    header = {};
    header.lpData = m_loop.data();
    header.dwBufferLength = DWORD(bytes);
    if (loops > 1) {
        header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header.dwLoops = loops;
    }
    return waveOutPrepareHeader(m_out, &header, sizeof header) == MMSYSERR_NOERROR &&
           waveOutWrite(m_out, &header, sizeof header) == MMSYSERR_NOERROR;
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
