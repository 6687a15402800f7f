#include "platform/application.h"

#include "platform/errorreport.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"

#include <QAbstractNativeEventFilter>
#include <QAccessibleWidget>
#include <QWidget>

#include <exception>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {

namespace {

// Qt shows a plain widget window to a screen reader as a nameless filler; as a frame it is
// announced with its title when it gets the focus.
QAccessibleInterface *plainWindow(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->isWindow() || className != QLatin1String("QWidget"))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

#ifdef Q_OS_WIN
// Qt's Windows platform turns no change of the regional settings into a LocaleChange event;
// the control panel announces it to every top-level window as WM_SETTINGCHANGE "intl".
class RegionalSettingsFilter : public QAbstractNativeEventFilter {
public:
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
#endif

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    Separators::setCurrent(Separators::ofSystem());
#ifdef Q_OS_WIN
    regionalSettings = std::make_unique<RegionalSettingsFilter>();
    installNativeEventFilter(regionalSettings.get());
#endif
    QAccessible::installFactory(plainWindow);
}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // The last resort for a handler that was not guarded where it is bound.
        ErrorReport::handle(error, receiver);
        return false;
    }
}

bool Application::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Quit:
        ShutdownFlag::set();
        break;
    case QEvent::LocaleChange:
        Separators::setCurrent(Separators::ofSystem());
        break;
    default:
        break;
    }
    return QApplication::event(event);
}

} // namespace platform
