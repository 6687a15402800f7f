#include "platform/errorreport.h"

#include "platform/shutdownflag.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdlib>

namespace platform {

namespace {
const char *const Advice = "Press OK to continue; the program keeps everything as it stood.\n"
                           "Press Abort to end the program now.";
}

ErrorReport::Choice ErrorReport::show(const QString &message)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setIcon(QMessageBox::Critical);
    box.setTextFormat(Qt::PlainText);
    box.setText(message + QLatin1String(".\n\n") + QLatin1String(Advice));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Abort);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Abort ? Choice::Abort : Choice::Continue;
}

void ErrorReport::handle(const std::exception &error)
{
    // Once the main window is closed there is nothing left to continue.
    if (ShutdownFlag::isSet())
        return;
    if (show(QString::fromUtf8(error.what())) == Choice::Abort)
        std::_Exit(EXIT_FAILURE); // "at once": nothing is saved at the end anyway
}

} // namespace platform
