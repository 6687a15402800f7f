// Strict number conversion against a plain reading of its documented rules: every text either
// converts to what the reference reads or is refused with a ConversionError, and formatFixed1
// prints what exact decimal arithmetic gives and reads back within a twentieth.

#include "fuzzsupport.h"

#include "platform/conversionerror.h"
#include "platform/numberconversion.h"
#include "platform/separators.h"

#include <QRegularExpression>
#include <QString>

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <locale.h>
#endif

using platform::ConversionError;
using platform::NumberConversion;
using platform::Separators;

namespace {

const Separators comma{u',', u'.'};
const Separators point{u'.', u','};
// Not a locale's choice, but the type allows it and toFloat documents the case.
const Separators sameChar{u',', u','};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QString describe(const QString &text, const Separators &sep)
{
    return QStringLiteral("text %1, decimal '%2', thousands '%3'")
        .arg(fuzz::visible(text), QString(sep.decimal), QString(sep.thousands));
}

// --- Integers: optional blanks, sign, prefix, digits of the base; the value modulo 2^32. ---

std::optional<qint32> referenceInt(const QString &text)
{
    // UTF-8 turns every non-ASCII character into bytes from_chars never takes for a digit.
    const std::string s = text.toStdString();
    std::string_view rest(s);
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    int base = 10;
    if (rest.starts_with("0x")) {
        base = 16;
        rest.remove_prefix(2);
    } else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with('&')) {
        base = 8;
        rest.remove_prefix(1);
    } else if (rest.starts_with('%')) {
        base = 2;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;

    // Eight digits at a time keep every chunk inside 32 bits (16^8 = 2^32), so the running value
    // times the chunk's scale stays below 2^64 and the cut to 32 bits is exact.
    std::uint32_t value = 0;
    while (!rest.empty()) {
        const std::string_view chunk = rest.substr(0, 8);
        rest.remove_prefix(chunk.size());
        std::uint64_t part = 0;
        const char *const end = chunk.data() + chunk.size();
        const auto [ptr, ec] = std::from_chars(chunk.data(), end, part, base);
        if (ec != std::errc() || ptr != end)
            return std::nullopt;
        std::uint64_t scale = 1;
        for (std::size_t i = 0; i < chunk.size(); ++i)
            scale *= std::uint64_t(base);
        value = std::uint32_t(std::uint64_t(value) * scale + part);
    }
    if (negative)
        value = 0u - value;
    return static_cast<qint32>(value);
}

void checkToInt(const QString &text)
{
    const std::optional<qint32> expected = referenceInt(text);
    std::optional<qint32> actual;
    try {
        actual = NumberConversion::toInt(text);
    } catch (const ConversionError &) {
    } catch (const std::exception &e) {
        fuzz::fail("toInt threw something else than ConversionError",
                   fuzz::visible(text) + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                   __FILE__, __LINE__);
    }
    FUZZ_CHECK(actual == expected,
               QStringLiteral("toInt %1: got %2, the reference reads %3")
                   .arg(fuzz::visible(text),
                        actual ? QString::number(*actual) : QStringLiteral("a refusal"),
                        expected ? QString::number(*expected) : QStringLiteral("a refusal")));
    FUZZ_CHECK(NumberConversion::tryToInt(text) == actual,
               QStringLiteral("tryToInt and toInt disagree on ") + fuzz::visible(text));
}

// --- Floats: no thousands separator, no foreign point; sign, digits, point, digits, exponent. ---

// The float grammar once the first decimal separator stands as a point: blanks at both ends,
// an optional sign, digits with an optional point and digits (a digit on neither side is
// allowed), an optional exponent.
const QRegularExpression floatGrammar(QRegularExpression::anchoredPattern(
    QStringLiteral("[ \t]*([+-]?)([0-9]*\\.?[0-9]*)([eE][+-]?[0-9]+)?[ \t]*")));

// Reads a number the C library's way in the C locale, whatever locale the process has.
double readInCLocale(const std::string &text, bool &inRange)
{
#ifdef _WIN32
    static const _locale_t cLocale = _create_locale(LC_ALL, "C");
    char *end = nullptr;
    errno = 0;
    const double value = _strtod_l(text.c_str(), &end, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, cLocale);
#endif
    FUZZ_CHECK(end == text.c_str() + text.size(),
               QStringLiteral("strtod left part of %1").arg(QString::fromStdString(text)));
    // Too large for a double, or so small that nothing of it is left.
    inRange = !std::isinf(value) && !(value == 0.0 && errno == ERANGE);
    return value;
}

std::optional<double> referenceFloat(const QString &text, const Separators &sep)
{
    if (sep.thousands != sep.decimal && text.contains(sep.thousands))
        return std::nullopt;
    if (sep.decimal != u'.' && text.contains(u'.'))
        return std::nullopt;
    QString pointed = text;
    if (const qsizetype at = pointed.indexOf(sep.decimal); at >= 0)
        pointed[at] = u'.';

    const QRegularExpressionMatch match = floatGrammar.match(pointed);
    if (!match.hasMatch() || match.captured(2).isEmpty())
        return std::nullopt;
    // strtod wants a digit in the mantissa; a lone point reads as zero.
    QString mantissa = match.captured(2);
    if (mantissa == u".")
        mantissa = QStringLiteral("0");
    bool inRange = false;
    const double value =
        readInCLocale((match.captured(1) + mantissa + match.captured(3)).toStdString(), inRange);
    if (!inRange)
        return std::nullopt;
    return value;
}

std::optional<double> tryToFloat(const QString &text, const Separators &sep)
{
    try {
        return NumberConversion::toFloat(text, sep);
    } catch (const ConversionError &) {
        return std::nullopt;
    } catch (const std::exception &e) {
        fuzz::fail("toFloat threw something else than ConversionError",
                   describe(text, sep) + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                   __FILE__, __LINE__);
    }
}

QString show(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("a refusal");
}

void checkToFloat(const QString &text, const Separators &sep)
{
    const std::optional<double> expected = referenceFloat(text, sep);
    const std::optional<double> actual = tryToFloat(text, sep);
    // Bit for bit, so that the sign of a zero counts too.
    const bool same = actual.has_value() == expected.has_value() &&
                      (!actual || std::bit_cast<std::uint64_t>(*actual) ==
                                      std::bit_cast<std::uint64_t>(*expected));
    FUZZ_CHECK(same, QStringLiteral("toFloat %1: got %2, the reference reads %3")
                         .arg(describe(text, sep), show(actual), show(expected)));
}

// --- formatFixed1 ---

// The exact decimal value of |value| rounded to tenths with halves away from zero, grouped by
// thousands. A double has at most 1074 fraction digits, so printing 1100 of them rounds nothing
// and the hundredths digit alone decides the rounding.
QString referenceFixed1(double value, const Separators &sep)
{
    constexpr int ExactDigits = 1100;
    static char buffer[ExactDigits + 400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::fixed, ExactDigits);
    FUZZ_CHECK(ec == std::errc(), QStringLiteral("to_chars failed on %1").arg(value));
    const std::string_view exact(buffer, std::size_t(end - buffer));
    const std::size_t pointAt = exact.find('.');

    // All digits down to the tenths, then rounded up when the rest is at least one half.
    std::string tenths(exact.substr(0, pointAt));
    tenths += exact[pointAt + 1];
    if (exact[pointAt + 2] >= '5') {
        std::size_t i = tenths.size();
        while (i > 0 && tenths[i - 1] == '9')
            tenths[--i] = '0';
        if (i == 0)
            tenths.insert(tenths.begin(), '1');
        else
            ++tenths[i - 1];
    }
    const bool zero = tenths.find_first_not_of('0') == std::string::npos;

    QString result;
    if (std::signbit(value) && !zero)
        result += u'-';
    const std::string_view whole(tenths.data(), tenths.size() - 1);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            result += sep.thousands;
        result += QLatin1Char(whole[i]);
    }
    result += sep.decimal;
    result += QLatin1Char(tenths.back());
    return result;
}

void checkFormatFixed1(double value, const Separators &sep)
{
    if (!std::isfinite(value))
        return;
    const QString text = NumberConversion::formatFixed1(value, sep);
    auto context = [&] {
        return QStringLiteral("formatFixed1(%1) with decimal '%2', thousands '%3' gave %4")
            .arg(QString::number(value, 'g', 17), QString(sep.decimal), QString(sep.thousands),
                 fuzz::visible(text));
    };

    FUZZ_CHECK(text.size() >= 3 && text.at(text.size() - 2) == sep.decimal &&
                   text.back().isDigit() && text.count(sep.decimal) == 1,
               context() + QStringLiteral(": not exactly one decimal"));
    const QString expected = referenceFixed1(value, sep);
    FUZZ_CHECK(text == expected, context() + QStringLiteral(", exact rounding gives ") + expected);

    // toFloat refuses thousands separators by design, so the grouping comes out before reading.
    QString plain = text;
    plain.remove(sep.thousands);
    const std::optional<double> back = tryToFloat(plain, sep);
    FUZZ_CHECK(back.has_value(), context() + QStringLiteral(": toFloat refuses it"));
    // The tenth is within 0.05 of the value; reading it back rounds once more, by half an ulp.
    const double magnitude = std::fmax(std::fabs(value), std::fabs(*back));
    const double ulp = std::nextafter(magnitude, INFINITY) - magnitude;
    FUZZ_CHECK(std::fabs(*back - value) <= 0.05 + 2 * ulp,
               context() + QStringLiteral(", which reads back as ") +
                   QString::number(*back, 'g', 17));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    checkToInt(text);
    for (const Separators &sep : {comma, point, sameChar})
        checkToFloat(text, sep);

    // Whatever the text reads as is a likely value to print; the raw bytes reach the rest,
    // subnormals and the largest magnitudes included.
    for (const Separators &sep : {comma, point}) {
        if (const std::optional<double> value = tryToFloat(text, sep)) {
            checkFormatFixed1(*value, comma);
            checkFormatFixed1(*value, point);
        }
    }
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        checkFormatFixed1(raw, comma);
        checkFormatFixed1(raw, point);
    }
    return 0;
}
