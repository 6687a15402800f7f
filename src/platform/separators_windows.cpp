#include "platform/separators.h"

#include <QLocale>

#include <windows.h>

namespace platform {

namespace {

// The user's own value NAME of the regional settings, where the control panel writes it before
// it announces a change. Other processes' GetLocaleInfoEx may still answer from a cache then
// (Wine keeps one per process), so the settings are read first and the locale only without them.
QString userSetting(const wchar_t *name, LCTYPE type)
{
    // Four characters is the most the regional settings allow for a separator.
    wchar_t buffer[16] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", name, RRF_RT_REG_SZ,
                     nullptr, buffer, &size) == ERROR_SUCCESS &&
        buffer[0] != 0)
        return QString::fromWCharArray(buffer);
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 16);
    return length > 1 ? QString::fromWCharArray(buffer, length - 1) : QString();
}

} // namespace

Separators Separators::ofSystem()
{
    const QString decimal = userSetting(L"sDecimal", LOCALE_SDECIMAL);
    if (decimal.isEmpty())
        return fromLocale(QLocale::system());
    return fromTexts(decimal, userSetting(L"sThousand", LOCALE_STHOUSAND));
}

} // namespace platform
