#include "platform/regionalsettings.h"

#include "platform/separators.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>

#include <windows.h>

namespace platform {

namespace {

// Qt's Windows platform turns no change of the regional settings into a LocaleChange event;
// the control panel announces it to every top-level window as WM_SETTINGCHANGE "intl". Owned
// by the application, and a filter takes itself out of the dispatcher when it goes.
class RegionalSettingsFilter : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_SETTINGCHANGE && msg->lParam != 0 &&
            wcscmp(reinterpret_cast<const wchar_t *>(msg->lParam), L"intl") == 0)
            Separators::setCurrent(Separators::ofSystem());
        // Qt and the other windows see the notice too.
        return false;
    }
};

} // namespace

void followRegionalSettings(QApplication &app)
{
    app.installNativeEventFilter(new RegionalSettingsFilter(&app));
}

} // namespace platform
