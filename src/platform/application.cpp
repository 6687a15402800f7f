#include "platform/application.h"

#include "platform/errorreport.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"

#include <exception>

namespace platform {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    Separators::setCurrent(Separators::fromLocale(QLocale::system()));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // The last resort for a handler that was not guarded where it is bound.
        ErrorReport::handle(error);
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
        Separators::setCurrent(Separators::fromLocale(QLocale::system()));
        break;
    default:
        break;
    }
    return QApplication::event(event);
}

} // namespace platform
