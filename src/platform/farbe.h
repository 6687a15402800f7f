#pragma once

#include <QColor>

#include <cstdint>

namespace platform {

// A colour as 0x00BBGGRR, red in the low byte.
using Farbe = std::uint32_t;

inline constexpr Farbe KeineFarbe = 0x1FFFFFFF; // no background of its own
inline constexpr Farbe Weiss = 0xFFFFFF;

inline QColor toQColor(Farbe farbe)
{
    return QColor(int(farbe & 0xFF), int((farbe >> 8) & 0xFF), int((farbe >> 16) & 0xFF));
}

} // namespace platform
