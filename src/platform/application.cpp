#include "platform/application.h"

#include "platform/errorreport.h"
#include "platform/regionalsettings.h"
#include "platform/screen.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>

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
} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    Separators::setCurrent(Separators::ofSystem());
    followRegionalSettings(*this);
    QAccessible::installFactory(plainWindow);
    // Qt 6.4's Wayland platform asks the compositor to activate the focused window each time the
    // focus moves, and the answer comes later. When a dialog has opened by then, the compositor
    // marks the main window under it as wanting attention (sway draws it urgent; a taskbar may
    // highlight it). The compositor gives our windows the keyboard without being asked.
    if (Screen::onWayland())
        disconnect(this, &QGuiApplication::focusObjectChanged, this, nullptr);
}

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

int Application::finish(int code)
{
    if (Screen::onWayland()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace platform
