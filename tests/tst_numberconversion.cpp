/*
 * Checks, row by row, how text is turned into a 32-bit integer or a double, and how a double is
 * turned into text with one decimal. Each method ending in _data fills a table, and Qt runs the
 * test of the same name once per row, so a failing row does not stop the others. The float tests
 * pass their separators as an argument, which keeps them independent of the process-wide current
 * pair. Only the last test changes that pair, and cleanup puts the saved one back afterwards.
 */
#include "platform/conversionerror.h"
#include "platform/numberconversion.h"
#include "platform/separators.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using platform::ConversionError;
using platform::NumberConversion;
using platform::Separators;

namespace {

// The decimal separator comes first and the grouping separator second: with this pair 1234.5 is
// written "1.234,5".
const Separators comma{u',', u'.'};
const Separators point{u'.', u','};
// One character in both roles. The decimal role wins: "1,5" reads as 1.5, and a second comma is
// refused.
const Separators sameChar{u',', u','};

} // namespace

class TestNumberConversion : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void toIntAccepts_data();
    void toIntAccepts();
    void toIntRefuses_data();
    void toIntRefuses();
    void errorMessageQuotesTheText();

    void toFloatAccepts_data();
    void toFloatAccepts();
    void toFloatRefuses_data();
    void toFloatRefuses();

    void formatFixed1_data();
    void formatFixed1();

    void separatorsFromLocale();
    void currentSeparatorsAreTheDefault();

private:
    // Taken when the test object is built, before a test can call setCurrent, so it holds the pair
    // the process started with.
    Separators m_saved = Separators::current();
};

// Qt calls this after each row, also after a failed comparison, so a changed pair cannot leak into
// the next test.
void TestNumberConversion::cleanup()
{
    Separators::setCurrent(m_saved);
}

// The accepted form is leading blanks, one optional sign, an optional base prefix, then digits.
// The expected values are int literals, which match the qint32 column.
void TestNumberConversion::toIntAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("plus") << "+42" << 42;
    QTest::newRow("minus") << "-42" << -42;
    QTest::newRow("leading blanks") << " \t 42" << 42;
    // Hexadecimal, with digits in either case: 1 * 16 + 15 = 31.
    QTest::newRow("dollar hex") << "$1f" << 31;
    QTest::newRow("x hex") << "xFF" << 255;
    QTest::newRow("X hex") << "XfF" << 255;
    QTest::newRow("0x hex") << "0x10" << 16;
    // The sign stands before the prefix and applies to the finished value: hexadecimal 10 is 16,
    // so the result is -16.
    QTest::newRow("negative hex") << "-$10" << -16;
    // Octal: 1 * 8 + 7 = 15. The next row is binary: 4 + 0 + 1 = 5.
    QTest::newRow("octal") << "&17" << 15;
    QTest::newRow("binary") << "%101" << 5;
    QTest::newRow("blank sign prefix") << "\t-%1" << -1;
    QTest::newRow("max") << "2147483647" << std::numeric_limits<qint32>::max();
    QTest::newRow("min") << "-2147483648" << std::numeric_limits<qint32>::min();
    // One above the maximum is not an error. Its bit pattern 0x80000000, read as a signed number,
    // is the minimum.
    QTest::newRow("wraps to min") << "2147483648" << std::numeric_limits<qint32>::min();
    // 4294967297 is 2^32 + 1; only the low 32 bits are kept, which leaves 1.
    QTest::newRow("low 32 bits") << "4294967297" << 1;
    QTest::newRow("all ones") << "$FFFFFFFF" << -1;
    QTest::newRow("long hex") << "0x100000001" << 1;
}

void TestNumberConversion::toIntAccepts()
{
    QFETCH(QString, text);
    QFETCH(qint32, expected);
    QCOMPARE(NumberConversion::toInt(text), expected);
}

void TestNumberConversion::toIntRefuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " \t";
    // Blanks are skipped only in front here, whereas toFloat also takes them at the end.
    QTest::newRow("trailing blank") << "12 ";
    // "0x", "x" and "X" are prefixes but "0X" is not, so the X counts as a bad digit after 0.
    QTest::newRow("capital 0X") << "0X1";
    QTest::newRow("0x alone") << "0x";
    QTest::newRow("prefix alone") << "$";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("blank after sign") << "- 1";
    QTest::newRow("fraction") << "1.5";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("not hex") << "$g";
    QTest::newRow("not binary") << "%2";
    QTest::newRow("not octal") << "&8";
    // Unicode classes this character as a digit, so a check with QChar::isDigit would let it
    // through; only ASCII digits may count.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663");
}

void TestNumberConversion::toIntRefuses()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberConversion::toInt(text));
}

void TestNumberConversion::errorMessageQuotesTheText()
{
    try {
        NumberConversion::toInt(QStringLiteral("12 "));
        QFAIL("no exception");
    } catch (const ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("\"12 \" is an invalid integer"));
    }
    try {
        // The non-ASCII letter takes two bytes in UTF-8, so the comparison below fails if what()
        // uses another encoding. Catching std::exception also shows that callers need not know the
        // specific type.
        NumberConversion::toFloat(QStringLiteral("1.000 kg\u00e4"), comma);
        QFAIL("no exception");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("\"1.000 kg\u00e4\" is an invalid float"));
    }
}

void TestNumberConversion::toFloatAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Separators>("sep");
    QTest::addColumn<double>("expected");

    QTest::newRow("comma fraction") << "80,5" << comma << 80.5;
    QTest::newRow("comma integer") << "180" << comma << 180.0;
    QTest::newRow("comma blanks") << " 7,25\t" << comma << 7.25;
    QTest::newRow("comma exponent") << "1,5e2" << comma << 150.0;
    QTest::newRow("comma signed exponent") << "-3,25E-1" << comma << -0.325;
    // A separator without digits on either side still counts as zero, and the next row shows that
    // a minus sign in front of it is kept.
    QTest::newRow("comma alone") << "," << comma << 0.0;
    QTest::newRow("comma negative zero") << "-," << comma << -0.0;
    QTest::newRow("comma trailing") << "5," << comma << 5.0;
    QTest::newRow("comma leading") << ",5" << comma << 0.5;
    QTest::newRow("comma rounding") << "0,1" << comma << 0.1;
    QTest::newRow("point fraction") << "80.5" << point << 80.5;
    QTest::newRow("point plus") << "+1e+2" << point << 100.0;
    QTest::newRow("point leading") << "  .5  " << point << 0.5;
    QTest::newRow("same char") << "1,5" << sameChar << 1.5;
}

void TestNumberConversion::toFloatAccepts()
{
    QFETCH(QString, text);
    QFETCH(Separators, sep);
    QFETCH(double, expected);
    const double value = NumberConversion::toFloat(text, sep);
    QCOMPARE(value, expected);
    // QCOMPARE treats 0.0 and -0.0 as equal, so the sign needs its own check to tell "-," from
    // ",".
    QCOMPARE(std::signbit(value), std::signbit(expected));
}

void TestNumberConversion::toFloatRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Separators>("sep");

    QTest::newRow("comma empty") << "" << comma;
    QTest::newRow("comma blank") << "   " << comma;
    QTest::newRow("comma sign alone") << "-" << comma;
    QTest::newRow("comma plus alone") << "+" << comma;
    QTest::newRow("comma exponent alone") << "e5" << comma;
    // Grouping separators are written by formatFixed1 but refused on input, so "1.000" becomes
    // neither 1000 nor 1.
    QTest::newRow("comma thousands") << "1.000" << comma;
    QTest::newRow("comma second separator") << "1,2,3" << comma;
    // The largest double is about 1.8e308. A larger number is refused instead of becoming
    // infinity.
    QTest::newRow("comma overflow") << "1e999" << comma;
    QTest::newRow("comma bare exponent") << "1,5e" << comma;
    QTest::newRow("comma inner blank") << "1 5" << comma;
    QTest::newRow("comma two signs") << "--1" << comma;
    QTest::newRow("comma trailing text") << "1,5kg" << comma;
    QTest::newRow("comma inf") << "inf" << comma;
    QTest::newRow("point thousands") << "80,5" << point;
    QTest::newRow("point lone comma") << "  ," << point;
    QTest::newRow("point second point") << "1.2.3" << point;
    QTest::newRow("point hex") << "0x1p3" << point;
    QTest::newRow("same char twice") << "1,2,3" << sameChar;
}

void TestNumberConversion::toFloatRefuses()
{
    QFETCH(QString, text);
    QFETCH(Separators, sep);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberConversion::toFloat(text, sep));
}

void TestNumberConversion::formatFixed1_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<Separators>("sep");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half up comma") << 24.25 << comma << "24,3";
    QTest::newRow("half up point") << 24.25 << point << "24.3";
    QTest::newRow("negative half") << -24.25 << comma << "-24,3";
    QTest::newRow("quarter") << 0.25 << comma << "0,3";
    // The nearest double to 0.15 lies slightly below it, so this is no tie and rounds down. The
    // same holds for 0.35.
    QTest::newRow("0.15 is below half") << 0.15 << comma << "0,1";
    QTest::newRow("0.35 is below half") << 0.35 << comma << "0,3";
    // The nearest float to 24.35 is about 24.3500004, and widening keeps that excess, so it rounds
    // up.
    QTest::newRow("widened float") << double(24.35f) << comma << "24,4";
    QTest::newRow("below carry") << 999.94 << comma << "999,9";
    // Rounding adds a digit before the decimal separator, so the groups have to be formed from the
    // rounded number.
    QTest::newRow("carry into grouping") << 999.95 << comma << "1.000,0";
    QTest::newRow("small") << 0.04 << comma << "0,0";
    // The value rounds to zero, and the minus sign is dropped with it.
    QTest::newRow("negative zero") << -0.04 << comma << "0,0";
    QTest::newRow("grouping comma") << 1234.5 << comma << "1.234,5";
    QTest::newRow("grouping point") << 1234567.25 << point << "1,234,567.3";
    // Too large for a 64-bit integer, so this row fails if the digits are produced by way of one.
    QTest::newRow("huge") << 1e20 << comma << "100.000.000.000.000.000.000,0";
}

void TestNumberConversion::formatFixed1()
{
    QFETCH(double, value);
    QFETCH(Separators, sep);
    QFETCH(QString, expected);
    QCOMPARE(NumberConversion::formatFixed1(value, sep), expected);
}

void TestNumberConversion::separatorsFromLocale()
{
    QCOMPARE(Separators::fromLocale(QLocale(QLocale::German, QLocale::Germany)), comma);
    QCOMPARE(Separators::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)), point);
}

// Calls without a separator argument look up the current pair each time: the same "80,5" is read
// under the first pair and refused under the second.
void TestNumberConversion::currentSeparatorsAreTheDefault()
{
    Separators::setCurrent(comma);
    QCOMPARE(NumberConversion::toFloat(QStringLiteral("80,5")), 80.5);
    QCOMPARE(NumberConversion::formatFixed1(1234.5), QStringLiteral("1.234,5"));

    Separators::setCurrent(point);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberConversion::toFloat(QStringLiteral("80,5")));
    QCOMPARE(NumberConversion::formatFixed1(1234.5), QStringLiteral("1,234.5"));
}

// The guiless variant creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestNumberConversion)
#include "tst_numberconversion.moc"
