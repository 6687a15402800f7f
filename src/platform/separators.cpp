#include "platform/separators.h"

#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {

namespace {

Separators &storage()
{
    static Separators separators = Separators::ofSystem();
    return separators;
}

} // namespace

Separators Separators::fromLocale(const QLocale &locale)
{
    return fromTexts(locale.decimalPoint(), locale.groupSeparator());
}

#ifdef Q_OS_WIN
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
#else
Separators Separators::ofSystem()
{
    return fromLocale(QLocale::system());
}
#endif

Separators Separators::fromTexts(const QString &decimal, const QString &group)
{
    Separators result;
    if (!decimal.isEmpty())
        result.decimal = decimal.front();
    if (!group.isEmpty())
        result.thousands = group.front();
    else
        // Never let an empty group separator fall back onto the decimal one.
        result.thousands = result.decimal == u'.' ? QChar(u',') : QChar(u'.');
    return result;
}

const Separators &Separators::current()
{
    return storage();
}

void Separators::setCurrent(const Separators &separators)
{
    storage() = separators;
}

} // namespace platform
