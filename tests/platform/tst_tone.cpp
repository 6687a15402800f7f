#include "platformhelpers.h"

#include "platform/sinegenerator.h"
#include "platform/tonedevice.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

#ifdef Q_OS_WIN
#include "platform/endpointtonedevice.h"
using NativeToneDevice = platform::EndpointToneDevice;
#else
#include "platform/audiotonedevice.h"
using NativeToneDevice = platform::AudioToneDevice;
#endif

using platform::SineGenerator;
using platform::ToneDevice;
using namespace Qt::StringLiterals;

namespace {

QList<qint16> samplesOf(const QByteArray &bytes)
{
    QList<qint16> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.append(qFromLittleEndian<qint16>(bytes.constData() + i));
    return samples;
}

int risingZeroCrossings(const QList<qint16> &samples)
{
    int crossings = 0;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    }
    return crossings;
}

} // namespace

class TestTone : public TestFixture {
    Q_OBJECT

private slots:
    void generatorFrequencyAndAmplitude_data();
    void generatorFrequencyAndAmplitude();
    void generatorContinuesAcrossReads_data();
    void generatorContinuesAcrossReads();
    void generatorNeverEnds();
    void generatorRefusesUnplayableTones_data();
    void generatorRefusesUnplayableTones();

    void currentDeviceCanBeReplaced();

    void audioDeviceSurvivesRepeatedStarts_data();
    void audioDeviceSurvivesRepeatedStarts();
    void audioDeviceSurvivesRestarts();
};

void TestTone::generatorFrequencyAndAmplitude_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("sampleRate");

    QTest::newRow("1000 Hz at 44100") << 1000 << 44100;
    QTest::newRow("1000 Hz at 48000") << 1000 << 48000;
    QTest::newRow("880 Hz at 44100") << 880 << 44100;
    QTest::newRow("880 Hz at 48000") << 880 << 48000;
}

void TestTone::generatorFrequencyAndAmplitude()
{
    QFETCH(int, frequency);
    QFETCH(int, sampleRate);

    SineGenerator generator(quint16(frequency), sampleRate);
    QVERIFY(generator.isOpen());
    const QByteArray oneSecond = generator.read(2 * qint64(sampleRate));
    QCOMPARE(oneSecond.size(), 2 * sampleRate);
    const QList<qint16> samples = samplesOf(oneSecond);

    const int crossings = risingZeroCrossings(samples);
    QVERIFY2(std::abs(crossings - frequency) <= frequency / 100,
             qPrintable(QStringLiteral("%1 rising zero crossings in one second").arg(crossings)));

    const auto [lowest, highest] = std::minmax_element(samples.cbegin(), samples.cend());
    // About half of full scale, and symmetric around zero.
    QVERIFY(*highest > 15000 && *highest < 18000);
    QVERIFY(*lowest < -15000 && *lowest > -18000);
}

void TestTone::generatorContinuesAcrossReads_data()
{
    QTest::addColumn<QList<int>>("readSizes");

    QTest::newRow("odd sizes") << QList<int>{1, 3, 5, 7, 11, 13, 2049};
    QTest::newRow("single bytes between samples") << QList<int>{1, 2, 1, 4, 1, 6};
    QTest::newRow("large odd reads") << QList<int>{44101, 9999, 31};
}

void TestTone::generatorContinuesAcrossReads()
{
    QFETCH(QList<int>, readSizes);

    constexpr int sampleRate = 44100;
    // More than one second, so the reads also cross the point where the wave repeats.
    constexpr qint64 totalBytes = 2 * (sampleRate + sampleRate / 5);

    SineGenerator pieces(1000, sampleRate);
    QByteArray joined;
    for (qsizetype i = 0; joined.size() < totalBytes; ++i) {
        const int wanted = readSizes[i % readSizes.size()];
        const QByteArray piece = pieces.read(wanted);
        QCOMPARE(piece.size(), wanted - wanted % 2);
        joined += piece;
    }
    joined.truncate(totalBytes);

    SineGenerator whole(1000, sampleRate);
    QCOMPARE(joined, whole.read(totalBytes));
}

void TestTone::generatorNeverEnds()
{
    SineGenerator generator(880, 48000);
    QVERIFY(generator.isReadable());
    QVERIFY(!generator.isWritable());
    QVERIFY(generator.isSequential());

    for (int second = 0; second < 3; ++second)
        QCOMPARE(generator.read(2 * 48000).size(), 2 * 48000);
    QVERIFY(!generator.atEnd());
    QVERIFY(generator.bytesAvailable() >= qint64(1) << 30);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ReadOnly device"));
    QCOMPARE(generator.write("ab", 2), -1);
}

void TestTone::generatorRefusesUnplayableTones_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("sampleRate");

    QTest::newRow("no frequency") << 0 << 44100;
    QTest::newRow("no sample rate") << 1000 << 0;
    QTest::newRow("negative sample rate") << 1000 << -44100;
    QTest::newRow("exactly half the rate") << 4000 << 8000;
    QTest::newRow("above half the rate") << 30000 << 48000;
}

void TestTone::generatorRefusesUnplayableTones()
{
    QFETCH(int, frequency);
    QFETCH(int, sampleRate);

    SineGenerator generator(quint16(frequency), sampleRate);
    QVERIFY(!generator.isOpen());
    QCOMPARE(generator.bytesAvailable(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
    char buffer[8];
    QCOMPARE(generator.read(buffer, sizeof buffer), -1);
}

void TestTone::currentDeviceCanBeReplaced()
{
    ToneDevice &original = ToneDevice::current();
    QCOMPARE(&ToneDevice::current(), &original);

    Protokoll log;
    {
        RecordingTone fake(log);
        QCOMPARE(&ToneDevice::current(), &fake);
        ToneDevice::current().start(1000, 250);
        QVERIFY(fake.playing());
        ToneDevice::current().stop();
        QVERIFY(!fake.playing());
        ToneDevice::current().start(880, 100);
        ToneDevice::current().stop();
    }
    QCOMPARE(log, Protokoll({u"tone 1000 Hz 250 ms"_s, u"tone 880 Hz 100 ms"_s}));
    // Gone, the recorder hands back the default device.
    QCOMPARE(&ToneDevice::current(), &original);
}

void TestTone::audioDeviceSurvivesRepeatedStarts_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("durationMs");

    QTest::newRow("1000 Hz, stopped early") << 1000 << 250;
    QTest::newRow("880 Hz, stopped early") << 880 << 250;
    // The tone has ended by itself when stop() comes, as on a busy machine.
    QTest::newRow("1000 Hz, stopped late") << 1000 << 5;
    QTest::newRow("no duration") << 1000 << 0;
    // Not playable as a sine; the device must still neither fail nor hang.
    QTest::newRow("no frequency") << 0 << 250;
}

// The device reports nothing back, and the machine that runs this may have no audio output at
// all; what it plays is recorded from the sound server by the tests under tests/audio. Here
// only a crash, a hang or a sanitizer's report fails.
void TestTone::audioDeviceSurvivesRepeatedStarts()
{
    QFETCH(int, frequency);
    QFETCH(int, durationMs);

    NativeToneDevice device;
    for (int round = 0; round < 3; ++round) {
        device.start(quint16(frequency), durationMs);
        QTest::qWait(30);
        device.stop();
    }
    // A stop without a running tone is harmless too.
    device.stop();
}

// As above, only a crash, a hang or a sanitizer's report fails.
void TestTone::audioDeviceSurvivesRestarts()
{
    NativeToneDevice device;
    device.start(1000, 250);
    QTest::qWait(20);
    device.start(880, 250);
    QTest::qWait(20);
    device.stop();

    // The shared default device keeps working after a private one has come and gone.
    ToneDevice::current().start(1000, 250);
    QTest::qWait(20);
    ToneDevice::current().stop();
}

BMI_TEST_MAIN(TestTone)
#include "tst_tone.moc"
