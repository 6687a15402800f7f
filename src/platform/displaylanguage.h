#pragma once

#include <QStringList>

namespace platform {

// The languages the desktop shows its own texts in, most preferred first, as the system names
// them ("de_DE.UTF-8", "de-DE", "en"); empty when the system names none. This is the display
// language, which may differ from the regional format that QLocale::system() follows.
QStringList displayLanguages();

} // namespace platform
