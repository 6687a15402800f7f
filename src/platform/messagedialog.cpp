#include "platform/messagedialog.h"

#include "platform/linebreaks.h"
#include "platform/shutdownflag.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace platform {

void MessageDialog::show(const QString &text)
{
    // A notice that would pop up after the user closed the main window
    // would keep the program alive with no window to return to.
    if (ShutdownFlag::isSet())
        return;

    QMessageBox box;
    box.setObjectName(QStringLiteral("MessageDialog"));
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineFeeds(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace platform
