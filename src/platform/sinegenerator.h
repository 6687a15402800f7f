#pragma once

#include <QIODevice>

namespace platform {

// An endless, read-only stream of 16-bit signed little-endian mono PCM holding a sine at half
// of full scale. Reads hand out whole samples only, and the wave carries on seamlessly from
// one read to the next whatever their sizes.
//
// The device opens itself on construction. A frequency of zero, a sample rate that is not
// positive, or a frequency at or above half the sample rate cannot be played faithfully; the
// device then stays closed and every read fails.
class SineGenerator : public QIODevice {
    Q_OBJECT

public:
    explicit SineGenerator(quint16 frequencyHz, int sampleRate, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    static constexpr qint16 amplitude = 16384;

    quint16 m_frequency;
    int m_sampleRate;
    // Index of the next sample within one second; the wave repeats exactly every second
    // because the frequency is whole, so wrapping keeps the phase free of drift.
    qint64 m_sampleIndex = 0;
};

} // namespace platform
