#include "platform/application.h"

#include "platform/errorreport.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"

#include <cstdlib>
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
        if (ErrorReport::show(QString::fromUtf8(error.what())) == ErrorReport::Choice::Abort)
            std::_Exit(EXIT_FAILURE); // "at once": nothing is saved at the end anyway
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
