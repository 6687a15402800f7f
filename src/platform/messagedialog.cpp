#include "platform/messagedialog.h"

#include "platform/linebreaks.h"
#include "platform/noticebox.h"
#include "platform/processstate.h"
#include "platform/shutdownflag.h"

#include <QTimer>

namespace platform {

namespace {

bool prepared = false;
const ProcessState::Registration notPrepared{[] {
    prepared = false;
}};

void build(NoticeBox &box, const QString &text)
{
    box.setIcon(QMessageBox::NoIcon);
    box.setText(withLineFeeds(text));
    box.setStandardButtons(QMessageBox::Ok);
}

} // namespace

void MessageDialog::prepareSoon()
{
    if (prepared)
        return;
    prepared = true;
    QTimer::singleShot(0, [] {
        NoticeBox box(QStringLiteral("MessageDialog"), nullptr);
        build(box, QStringLiteral("BMI"));
        box.grab();
    });
}

void MessageDialog::show(const QString &text, QWidget *over)
{
    // A notice that would pop up after the user closed the main window
    // would keep the program alive with no window to return to.
    if (ShutdownFlag::isSet())
        return;

    NoticeBox box(QStringLiteral("MessageDialog"), over);
    build(box, text);
    box.exec();
}

} // namespace platform
