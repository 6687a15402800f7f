#include "platform/sinegenerator.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr qint64 bytesPerSample = 2;
// Endless in practice, yet small enough that callers adding to it cannot overflow.
constexpr qint64 endlessBytes = qint64(1) << 40;
} // namespace

SineGenerator::SineGenerator(quint16 frequencyHz, int sampleRate, QObject *parent)
    : QIODevice(parent)
    , m_frequency(frequencyHz)
    , m_sampleRate(sampleRate)
{
    const bool playable = frequencyHz > 0 && sampleRate > 0 && 2 * qint64(frequencyHz) < sampleRate;
    // Unbuffered so that QIODevice never splits a sample in its own read-ahead buffer.
    if (playable)
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SineGenerator::bytesAvailable() const
{
    return isOpen() ? endlessBytes : 0;
}

qint64 SineGenerator::readData(char *data, qint64 maxSize)
{
    const qint64 samples = maxSize / bytesPerSample;
    for (qint64 i = 0; i < samples; ++i) {
        const double cycles = double(m_frequency * m_sampleIndex % m_sampleRate) / m_sampleRate;
        const auto value = qint16(std::lround(amplitude * std::sin(2 * std::numbers::pi * cycles)));
        qToLittleEndian(value, data + i * bytesPerSample);
        m_sampleIndex = (m_sampleIndex + 1) % m_sampleRate;
    }
    return samples * bytesPerSample;
}

qint64 SineGenerator::writeData(const char *, qint64)
{
    return -1;
}

} // namespace platform
