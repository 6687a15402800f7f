#include "platform/displaylanguage.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace platform {

// The user's UI languages as the Settings app orders them; the regional format is another
// setting, which QLocale::system() follows.
QStringList displayLanguages()
{
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0)
        return {};
    std::vector<wchar_t> names(size);
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size))
        return {};
    // A list of names, each ended by a zero, the whole list by another.
    QStringList languages;
    for (const wchar_t *name = names.data(); *name != L'\0'; name += wcslen(name) + 1)
        languages << QString::fromWCharArray(name);
    return languages;
}

} // namespace platform
