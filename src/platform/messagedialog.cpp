#include "platform/messagedialog.h"

#include "platform/linebreaks.h"
#include "platform/noticebox.h"
#include "platform/shutdownflag.h"

namespace platform {

void MessageDialog::show(const QString &text, QWidget *over)
{
    // A notice that would pop up after the user closed the main window
    // would keep the program alive with no window to return to.
    if (ShutdownFlag::isSet())
        return;

    NoticeBox box(QStringLiteral("MessageDialog"), over);
    box.setIcon(QMessageBox::NoIcon);
    box.setText(withLineFeeds(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace platform
