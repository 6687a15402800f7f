/*
 * Checks two size helpers on hand-made outputs: one turns an output's mode and transform into the
 * size it shows, the other picks from a list the size that counts against a required minimum. Each
 * _data function fills the rows that its partner fetches by column name.
 */
#include "platform/waylandoutputs.h"
#include "platformhelpers.h"

#include <QTest>

#include <optional>
#include <vector>

using platform::wayland::countedSize;
using platform::wayland::Output;
using platform::wayland::shownSize;

// The compositor's outputs, as their current modes and transforms, without a compositor.

using Outputs = std::vector<Output>;
Q_DECLARE_METATYPE(Outputs)
Q_DECLARE_METATYPE(std::optional<QSize>)

class TestWaylandOutputs : public TestFixture {
    Q_OBJECT

private slots:
    void turnedOutputsSwapWidthAndHeight_data();
    void turnedOutputsSwapWidthAndHeight();
    void theOutputThatCounts_data();
    void theOutputThatCounts();
};

void TestWaylandOutputs::turnedOutputsSwapWidthAndHeight_data()
{
    // Odd transforms include a quarter turn, so 1920x1080 shows as 1080x1920; even ones, mirrored
    // or not, keep the sides.
    QTest::addColumn<int>("transform");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("normal") << 0 << QSize(1920, 1080);
    QTest::newRow("90") << 1 << QSize(1080, 1920);
    QTest::newRow("180") << 2 << QSize(1920, 1080);
    QTest::newRow("270") << 3 << QSize(1080, 1920);
    QTest::newRow("flipped") << 4 << QSize(1920, 1080);
    QTest::newRow("flipped 90") << 5 << QSize(1080, 1920);
    QTest::newRow("flipped 180") << 6 << QSize(1920, 1080);
    QTest::newRow("flipped 270") << 7 << QSize(1080, 1920);
}

void TestWaylandOutputs::turnedOutputsSwapWidthAndHeight()
{
    QFETCH(int, transform);
    QFETCH(QSize, shown);
    QCOMPARE(shownSize(Output{QSize(1920, 1080), transform}), shown);
}

void TestWaylandOutputs::theOutputThatCounts_data()
{
    // Every row is measured against the 900x500 that theOutputThatCounts() passes.
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<std::optional<QSize>>("counted");
    QTest::newRow("none") << Outputs{} << std::optional<QSize>();
    QTest::newRow("one") << Outputs{{QSize(1600, 900), 0}} << std::optional(QSize(1600, 900));
    // One pixel too narrow, yet still the answer, as there is no other output to prefer.
    QTest::newRow("one too small")
        << Outputs{{QSize(899, 1080), 0}} << std::optional(QSize(899, 1080));
    QTest::newRow("turned too small")
        << Outputs{{QSize(1080, 899), 1}} << std::optional(QSize(899, 1080));
    QTest::newRow("turned big enough")
        << Outputs{{QSize(500, 900), 3}} << std::optional(QSize(900, 500));
    // 800 is less than 900, so the first output is passed over for the next.
    QTest::newRow("first too small")
        << Outputs{{QSize(800, 600), 0}, {QSize(1280, 720), 0}} << std::optional(QSize(1280, 720));
    // The first output that fits wins, even with a larger one after it.
    QTest::newRow("first big enough") << Outputs{{QSize(1280, 720), 0}, {QSize(3840, 2160), 0}}
                                      << std::optional(QSize(1280, 720));
    // One is too narrow, the other too low at 400; the first in the list is then the fallback.
    QTest::newRow("none big enough")
        << Outputs{{QSize(800, 600), 0}, {QSize(2000, 400), 0}} << std::optional(QSize(800, 600));
}

void TestWaylandOutputs::theOutputThatCounts()
{
    QFETCH(Outputs, outputs);
    QFETCH(std::optional<QSize>, counted);
    QCOMPARE(countedSize(outputs, QSize(900, 500)), counted);
}

BMI_TEST_MAIN(TestWaylandOutputs)
#include "tst_waylandoutputs.moc"
