#pragma once

#include <QChar>

namespace platform {

// The character classes the settings file, the number conversion and the weight box share.
// ASCII only: QChar::isDigit() would also let other scripts' digits through.

constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

constexpr bool isBlank(QChar c)
{
    return isBlank(c.unicode());
}

constexpr bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool isAsciiDigit(QChar c)
{
    return isAsciiDigit(c.unicode());
}

// TEXT (a QString or a QByteArray) without the blanks at either end.
template <typename Text> Text withoutBlanks(const Text &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace platform
