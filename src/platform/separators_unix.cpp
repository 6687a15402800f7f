/*
 * Takes the separators from Qt's system locale, through fromLocale() and its fallbacks.
 */
#include "platform/separators.h"

#include <QLocale>

namespace platform {

Separators Separators::ofSystem()
{
    return fromLocale(QLocale::system());
}

} // namespace platform
