/*
 * Checks the conversions between text and numbers: toInt() and toFloat() either return a value or
 * throw ConversionError, and formatFixed1() writes one decimal with grouping. Most cases are rows
 * of text and expected result, with the separators passed explicitly so that they do not depend on
 * the process-wide current ones. Only the last test calls the overloads without separators, and it
 * sets the current ones itself before each group of checks.
 */
#include "platformhelpers.h"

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
using namespace Qt::StringLiterals;

namespace {

// The first member is the decimal mark and the second the grouping mark, so 1234.5 is written
// 1.234,5 with this pair.
const Separators comma{u',', u'.'};
const Separators point{u'.', u','};
// Both marks are the same character. On input it counts as the decimal mark: "1,5" is 1.5, and a
// second one is refused.
const Separators sameChar{u',', u','};

} // namespace

class TestNumberConversion : public TestFixture {
    Q_OBJECT

private slots:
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
};

// The accepted form is leading blanks, one optional sign, an optional base prefix and then digits.
// Prefixes are $, x, X or 0x for hexadecimal, & for octal and % for binary.
void TestNumberConversion::toIntAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("leading zeros") << u"007"_s << 7;
    QTest::newRow("plus") << u"+42"_s << 42;
    QTest::newRow("minus") << u"-42"_s << -42;
    QTest::newRow("leading blanks") << u" \t 42"_s << 42;
    QTest::newRow("dollar hex") << u"$1f"_s << 31;
    QTest::newRow("x hex") << u"xFF"_s << 255;
    QTest::newRow("X hex") << u"XfF"_s << 255;
    QTest::newRow("0x hex") << u"0x10"_s << 16;
    // The sign stands before the prefix and applies to the finished number: $10 is 16, so the
    // result is -16.
    QTest::newRow("negative hex") << u"-$10"_s << -16;
    // One eight plus seven gives 15.
    QTest::newRow("octal") << u"&17"_s << 15;
    QTest::newRow("binary") << u"%101"_s << 5;
    QTest::newRow("blank sign prefix") << u"\t-%1"_s << -1;
    QTest::newRow("max") << u"2147483647"_s << std::numeric_limits<qint32>::max();
    QTest::newRow("min") << u"-2147483648"_s << std::numeric_limits<qint32>::min();
    // Too large by one for a qint32, but not refused: only the low 32 bits are kept, and
    // 2147483648 has the bit pattern of the smallest value.
    QTest::newRow("wraps to min") << u"2147483648"_s << std::numeric_limits<qint32>::min();
    // This is 2 to the power 32, plus 1, so the low 32 bits hold just 1.
    QTest::newRow("low 32 bits") << u"4294967297"_s << 1;
    // All 32 bits set read as -1 in a signed result, so hexadecimal text can reach negative values
    // without a sign.
    QTest::newRow("all ones") << u"$FFFFFFFF"_s << -1;
    QTest::newRow("long hex") << u"0x100000001"_s << 1;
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

    QTest::newRow("empty") << u""_s;
    QTest::newRow("blank") << u" \t"_s;
    // Blanks are skipped only in front. toFloat() differs here, as it accepts them on both sides.
    QTest::newRow("trailing blank") << u"12 "_s;
    // Only the lower-case x may follow a 0, even though a capital X is a valid prefix on its own.
    QTest::newRow("capital 0X") << u"0X1"_s;
    QTest::newRow("0x alone") << u"0x"_s;
    QTest::newRow("prefix alone") << u"$"_s;
    QTest::newRow("sign alone") << u"-"_s;
    QTest::newRow("two signs") << u"+-1"_s;
    QTest::newRow("blank after sign") << u"- 1"_s;
    QTest::newRow("fraction") << u"1.5"_s;
    QTest::newRow("trailing letter") << u"12a"_s;
    QTest::newRow("not hex") << u"$g"_s;
    QTest::newRow("not binary") << u"%2"_s;
    QTest::newRow("not octal") << u"&8"_s;
    QTest::newRow("arabic-indic digit") << u"\u0663"_s;
}

void TestNumberConversion::toIntRefuses()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberConversion::toInt(text));
}

// The message must carry the text exactly as given, trailing blank included, since that blank may
// be the very reason for the refusal.
void TestNumberConversion::errorMessageQuotesTheText()
{
    try {
        NumberConversion::toInt(QStringLiteral("12 "));
        // Reached only if nothing was thrown. QFAIL records the failure and returns, so the checks
        // after it do not run.
        QFAIL("no exception");
    } catch (const ConversionError &e) {
        QCOMPARE(e.message(), QStringLiteral("\"12 \" is an invalid integer"));
    }
    try {
        // The non-ASCII letter shows that what() yields UTF-8. Catching by std::exception also
        // shows that callers unaware of ConversionError can still report the text.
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

    QTest::newRow("comma fraction") << u"80,5"_s << comma << 80.5;
    QTest::newRow("comma integer") << u"180"_s << comma << 180.0;
    QTest::newRow("comma blanks") << u" 7,25\t"_s << comma << 7.25;
    QTest::newRow("comma exponent") << u"1,5e2"_s << comma << 150.0;
    QTest::newRow("comma signed exponent") << u"-3,25E-1"_s << comma << -0.325;
    // A decimal mark without digits counts as zero, whereas an empty text or a lone sign is
    // refused.
    QTest::newRow("comma alone") << u","_s << comma << 0.0;
    // The sign survives on a zero, which only the signbit comparison in the test can see.
    QTest::newRow("comma negative zero") << u"-,"_s << comma << -0.0;
    QTest::newRow("comma trailing") << u"5,"_s << comma << 5.0;
    QTest::newRow("comma leading") << u",5"_s << comma << 0.5;
    QTest::newRow("comma rounding") << u"0,1"_s << comma << 0.1;
    QTest::newRow("point fraction") << u"80.5"_s << point << 80.5;
    QTest::newRow("point plus") << u"+1e+2"_s << point << 100.0;
    QTest::newRow("point leading") << u"  .5  "_s << point << 0.5;
    QTest::newRow("same char") << u"1,5"_s << sameChar << 1.5;
}

void TestNumberConversion::toFloatAccepts()
{
    QFETCH(QString, text);
    QFETCH(Separators, sep);
    QFETCH(double, expected);
    const double value = NumberConversion::toFloat(text, sep);
    QCOMPARE(value, expected);
    // QCOMPARE treats 0.0 and -0.0 as equal, so the sign is compared separately.
    QCOMPARE(std::signbit(value), std::signbit(expected));
}

void TestNumberConversion::toFloatRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Separators>("sep");

    QTest::newRow("comma empty") << u""_s << comma;
    QTest::newRow("comma blank") << u"   "_s << comma;
    QTest::newRow("comma sign alone") << u"-"_s << comma;
    QTest::newRow("comma plus alone") << u"+"_s << comma;
    QTest::newRow("comma exponent alone") << u"e5"_s << comma;
    // Grouping marks are refused on input although formatFixed1() writes them. Its output for 1000
    // and above therefore cannot be read back with the same separators.
    QTest::newRow("comma thousands") << u"1.000"_s << comma;
    QTest::newRow("comma second separator") << u"1,2,3"_s << comma;
    // Beyond the range of a double, which ends near 1.8e308. It must throw, not return infinity.
    QTest::newRow("comma overflow") << u"1e999"_s << comma;
    QTest::newRow("comma bare exponent") << u"1,5e"_s << comma;
    QTest::newRow("comma inner blank") << u"1 5"_s << comma;
    QTest::newRow("comma two signs") << u"--1"_s << comma;
    QTest::newRow("comma trailing text") << u"1,5kg"_s << comma;
    // The C function strtod() accepts this word, and the hexadecimal form 0x1p3 below as well;
    // toFloat() must take neither.
    QTest::newRow("comma inf") << u"inf"_s << comma;
    QTest::newRow("point thousands") << u"80,5"_s << point;
    QTest::newRow("point lone comma") << u"  ,"_s << point;
    QTest::newRow("point second point") << u"1.2.3"_s << point;
    QTest::newRow("point hex") << u"0x1p3"_s << point;
    QTest::newRow("same char twice") << u"1,2,3"_s << sameChar;
}

void TestNumberConversion::toFloatRefuses()
{
    QFETCH(QString, text);
    QFETCH(Separators, sep);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberConversion::toFloat(text, sep));
}

// Rounding goes by the value the double really holds, and exact halves go away from zero. The rows
// are chosen to separate true halves from numbers that only look like halves in decimal.
void TestNumberConversion::formatFixed1_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<Separators>("sep");
    QTest::addColumn<QString>("expected");

    // 24.25 is exact in binary, so this is a true half and goes up; rounding halves to even would
    // give 24,2.
    QTest::newRow("half up comma") << 24.25 << comma << u"24,3"_s;
    QTest::newRow("half up point") << 24.25 << point << u"24.3"_s;
    QTest::newRow("negative half") << -24.25 << comma << u"-24,3"_s;
    QTest::newRow("quarter") << 0.25 << comma << u"0,3"_s;
    // The nearest double to 0.15 lies slightly below it, so the result is 0,1. Scaling by ten
    // first could round that difference away and give 0,2.
    QTest::newRow("0.15 is below half") << 0.15 << comma << u"0,1"_s;
    QTest::newRow("0.35 is below half") << 0.35 << comma << u"0,3"_s;
    // As a float, 24.35 is stored slightly above the half, at about 24.3500004, and widening keeps
    // that excess, so it rounds up.
    QTest::newRow("widened float") << double(24.35f) << comma << u"24,4"_s;
    QTest::newRow("below carry") << 999.94 << comma << u"999,9"_s;
    // Rounding turns three whole digits into four, so the grouping has to be worked out after
    // rounding, not before.
    QTest::newRow("carry into grouping") << 999.95 << comma << u"1.000,0"_s;
    QTest::newRow("small") << 0.04 << comma << u"0,0"_s;
    // The value rounds to zero, and the minus sign must go with it.
    QTest::newRow("negative zero") << -0.04 << comma << u"0,0"_s;
    QTest::newRow("grouping comma") << 1234.5 << comma << u"1.234,5"_s;
    QTest::newRow("grouping point") << 1234567.25 << point << u"1,234,567.3"_s;
    // Larger than a 64-bit integer can hold, so the whole part cannot be formatted by way of one.
    QTest::newRow("huge") << 1e20 << comma << u"100.000.000.000.000.000.000,0"_s;
}

void TestNumberConversion::formatFixed1()
{
    QFETCH(double, value);
    QFETCH(Separators, sep);
    QFETCH(QString, expected);
    QCOMPARE(NumberConversion::formatFixed1(value, sep), expected);
}

// Language and country are both named, so the result does not depend on the settings of the
// machine running the test.
void TestNumberConversion::separatorsFromLocale()
{
    QCOMPARE(Separators::fromLocale(QLocale(QLocale::German, QLocale::Germany)), comma);
    QCOMPARE(Separators::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)), point);
}

// setCurrent() changes state shared by the whole process, and the same calls give different
// results after each change: "80,5" is 80.5 at first and then refused. The second setting stays in
// force afterwards, so a test added later that omits the separators must set its own.
void TestNumberConversion::currentSeparatorsAreTheDefault()
{
    Separators::setCurrent(comma);
    QCOMPARE(NumberConversion::toFloat(QStringLiteral("80,5")), 80.5);
    QCOMPARE(NumberConversion::formatFixed1(1234.5), QStringLiteral("1.234,5"));

    Separators::setCurrent(point);
    QVERIFY_THROWS_EXCEPTION(ConversionError, NumberConversion::toFloat(QStringLiteral("80,5")));
    QCOMPARE(NumberConversion::formatFixed1(1234.5), QStringLiteral("1,234.5"));
}

BMI_TEST_MAIN(TestNumberConversion)
#include "tst_numberconversion.moc"
