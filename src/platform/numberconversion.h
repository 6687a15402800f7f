#pragma once

#include "platform/separators.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

// Strict text <-> number conversion; every refusal throws ConversionError.
class NumberConversion {
public:
    NumberConversion() = delete;

    // Optional leading blanks, sign and base prefix ($, x, X, 0x hex; & octal; % binary),
    // then digits and nothing else. The value keeps its low 32 bits.
    static qint32 toInt(const QString &text);
    // The same rules for callers that have a fallback of their own.
    static std::optional<qint32> tryToInt(const QString &text);

    static double toFloat(const QString &text, const Separators &sep = Separators::current());

    // One decimal, halves rounded away from zero on the exact binary value.
    static QString formatFixed1(double value, const Separators &sep = Separators::current());
};

} // namespace platform
