/*
 * Turns text into 32-bit integers and doubles, and a double back into text with one decimal. The
 * integer and float readers work from left to right, and any character left over at the end
 * refuses the whole text. The throwing functions report failure as a ConversionError that quotes
 * the text as the caller gave it, while tryToInt() returns an empty optional. Nothing is kept
 * between calls; the separators come in as an argument.
 */
#include "platform/numberconversion.h"

#include "platform/asciitext.h"
#include "platform/conversionerror.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace platform {

namespace {

// ASCII only: QChar::isDigit() would also let other scripts' digits through.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Steps over a '+' or '-' at I; true for a minus.
bool takeSign(const QString &text, qsizetype &i)
{
    // A plus is stepped over too but gives false, so callers can't tell it from no sign. Only one
    // sign is taken: in "--1" the second minus is left over and the text is refused.
    if (i >= text.size() || (text.at(i) != u'+' && text.at(i) != u'-'))
        return false;
    return text.at(i++) == u'-';
}

[[noreturn]] void refuseInteger(const QString &text)
{
    throw ConversionError(QStringLiteral("\"%1\" is an invalid integer").arg(text));
}

[[noreturn]] void refuseFloat(const QString &text)
{
    throw ConversionError(QStringLiteral("\"%1\" is an invalid float").arg(text));
}

QString grouped(const QString &digits, QChar thousands)
{
    QString result;
    result.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right end: with seven digits, separators go in before indexes 1 and 4,
        // giving 1|234|567. The i > 0 test keeps "123" from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            result += thousands;
        result += digits.at(i);
    }
    return result;
}

} // namespace

qint32 NumberConversion::toInt(const QString &text)
{
    const std::optional<qint32> value = tryToInt(text);
    if (!value)
        refuseInteger(text);
    return *value;
}

// Reads leading blanks, one sign, an optional base prefix and then digits, in that order, so
// "-$10" is -16. Blanks after the number are refused.
std::optional<qint32> NumberConversion::tryToInt(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text.at(i)))
        ++i;

    const bool negative = takeSign(text, i);

    int base = 10;
    if (i < n) {
        const QChar c = text.at(i);
        if (c == u'$' || c == u'x' || c == u'X') {
            base = 16;
            ++i;
        } else if (c == u'0' && i + 1 < n && text.at(i + 1) == u'x') {
            base = 16;
            i += 2;
        } else if (c == u'&') {
            base = 8;
            ++i;
        } else if (c == u'%') {
            base = 2;
            ++i;
        }
    }

    // Unsigned arithmetic wraps by definition, which is exactly the low-32-bit cut we want.
    quint32 value = 0;
    const qsizetype firstDigit = i;
    for (; i < n; ++i) {
        // A digit too large for the base ends the loop like any foreign character, so "&8" is
        // refused below. Values beyond 32 bits are not refused but wrap: "4294967295" gives -1.
        const int d = digitValue(text.at(i));
        if (d < 0 || d >= base)
            break;
        value = value * quint32(base) + quint32(d);
    }
    // The first test catches a prefix or sign without digits, such as "$" or "-".
    if (i == firstDigit || i != n)
        return std::nullopt;

    if (negative)
        value = 0u - value;
    return static_cast<qint32>(value);
}

double NumberConversion::toFloat(const QString &text, const Separators &sep)
{
    if (sep.thousands != sep.decimal && text.contains(sep.thousands))
        refuseFloat(text);
    // Must come before the decimal mark is swapped for a point, or a point in the text would pass
    // as that mark.
    if (sep.decimal != u'.' && text.contains(u'.'))
        refuseFloat(text);

    QString s = text;
    const qsizetype point = s.indexOf(sep.decimal);
    if (point >= 0)
        s[point] = u'.';
    s = withoutBlanks(s);

    qsizetype i = 0;
    const qsizetype n = s.size();
    // from_chars takes no leading '+', so only a minus is carried over.
    std::string normal;
    if (takeSign(s, i))
        normal += '-';

    const qsizetype intStart = i;
    while (i < n && isAsciiDigit(s.at(i)))
        ++i;
    const QString intDigits = s.mid(intStart, i - intStart);

    bool hasPoint = false;
    QString fracDigits;
    if (i < n && s.at(i) == u'.') {
        hasPoint = true;
        const qsizetype fracStart = ++i;
        while (i < n && isAsciiDigit(s.at(i)))
            ++i;
        fracDigits = s.mid(fracStart, i - fracStart);
    }
    // A lone decimal mark passes and reads as 0; text with neither digits nor mark is refused.
    if (intDigits.isEmpty() && !hasPoint)
        refuseFloat(text);

    // Both sides of the point are filled in, so ",5e+3" with a decimal comma reaches from_chars as
    // "0.5e3".
    normal += intDigits.isEmpty() ? std::string("0") : intDigits.toStdString();
    normal += '.';
    normal += fracDigits.isEmpty() ? std::string("0") : fracDigits.toStdString();

    if (i < n && (s.at(i) == u'e' || s.at(i) == u'E')) {
        ++i;
        normal += 'e';
        if (takeSign(s, i))
            normal += '-';
        const qsizetype expStart = i;
        while (i < n && isAsciiDigit(s.at(i)))
            ++i;
        if (i == expStart)
            refuseFloat(text);
        normal += s.mid(expStart, i - expStart).toStdString();
    }
    if (i != n)
        refuseFloat(text);

    double value = 0.0;
    const char *const end = normal.data() + normal.size();
    const auto [ptr, ec] = std::from_chars(normal.data(), end, value);
    // Also refuses a number too large for a double, such as "1e999".
    if (ec != std::errc() || ptr != end)
        refuseFloat(text);
    return value;
}

QString NumberConversion::formatFixed1(double value, const Separators &sep)
{
    if (!std::isfinite(value))
        return QString::number(value);

    // Work on value = mantissa * 2^exponent with a 53-bit integer mantissa, so the
    // half-way decision is taken on the exact binary value with integer arithmetic.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;

    QString intDigits;
    char tenthDigit = '0';
    bool negative = std::signbit(value);
    if (exponent >= 0) {
        // At least 2^52: already an integer. to_chars prints its exact decimal value.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                          std::chars_format::fixed, 0);
        intDigits = QString::fromLatin1(buffer, result.ptr - buffer);
    } else {
        const int shift = -exponent;
        std::uint64_t tenths = 0;
        // mantissa * 10 < 2^57 fits; from 64 bits of shift on, value * 10 is far below one half.
        if (shift < 64) {
            const std::uint64_t scaled = mantissa * 10;
            tenths = scaled >> shift;
            const std::uint64_t remainder = scaled & ((std::uint64_t(1) << shift) - 1);
            // Exact halves round away from zero. For 0.25 the mantissa is 2^52 and the shift 54:
            // scaled >> 54 is 2, the remainder 2^53 equals the half, and the result is 0.3. The
            // double nearest 0.35 lies just below it and gives 0.3.
            if (remainder >= (std::uint64_t(1) << (shift - 1)))
                ++tenths;
        }
        // Keeps -0.04 from coming out as "-0.0".
        if (tenths == 0)
            negative = false;
        intDigits = QString::number(tenths / 10);
        tenthDigit = char('0' + tenths % 10);
    }

    QString result;
    if (negative)
        result += u'-';
    result += grouped(intDigits, sep.thousands);
    result += sep.decimal;
    result += QLatin1Char(tenthDigit);
    return result;
}

} // namespace platform
