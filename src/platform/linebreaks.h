#pragma once

#include <QString>

namespace platform {

// The program's texts break lines with a lone carriage return; Qt's widgets
// break only at line feeds.
inline QString withLineFeeds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace platform
