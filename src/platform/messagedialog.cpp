#include "platform/messagedialog.h"

#include "platform/linebreaks.h"
#include "platform/noticebox.h"
#include "platform/processstate.h"
#include "platform/shutdownflag.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

const QString objectName = QStringLiteral("MessageDialog");

// The box prepare() builds, for the text and window it was asked for. Its parent owns it while
// it waits, so a window that closes takes it along.
struct Prepared {
    QString text;
    QPointer<QWidget> over;
    bool forNoWindow = false;
    QPointer<NoticeBox> box;
    quint64 request = 0;
};
Prepared prepared;
quint64 requests = 0;

void drop()
{
    delete prepared.box;
    prepared = Prepared{};
}
const ProcessState::Registration nothingPrepared{[] {
    drop();
    requests = 0;
}};

void build(NoticeBox &box, const QString &text)
{
    box.setIcon(QMessageBox::NoIcon);
    box.setText(withLineFeeds(text));
    box.setStandardButtons(QMessageBox::Ok);
}

// The prepared box, if it was built for TEXT over OVER; dropped otherwise.
std::unique_ptr<NoticeBox> takePrepared(const QString &text, QWidget *over)
{
    std::unique_ptr<NoticeBox> box;
    if (prepared.box && prepared.text == text &&
        (over ? prepared.over == over : prepared.forNoWindow)) {
        box.reset(prepared.box.data());
        prepared.box = nullptr;
    }
    drop();
    return box;
}

} // namespace

void MessageDialog::prepare(const QString &text, QWidget *over)
{
    drop();
    prepared.text = text;
    prepared.over = over;
    prepared.forNoWindow = over == nullptr;
    prepared.request = ++requests;
    QTimer::singleShot(0, [request = prepared.request] {
        // Shown, dropped or asked for again in the meantime; or its window has gone.
        if (prepared.request != request || (!prepared.forNoWindow && !prepared.over))
            return;
        auto *box = new NoticeBox(objectName, prepared.over);
        build(*box, prepared.text);
        box->grab();
        box->winId();
        prepared.box = box;
    });
}

void MessageDialog::show(const QString &text, QWidget *over)
{
    std::unique_ptr<NoticeBox> box = takePrepared(text, over);
    // A notice that would pop up after the user closed the main window
    // would keep the program alive with no window to return to.
    if (ShutdownFlag::isSet())
        return;

    if (!box) {
        box = std::make_unique<NoticeBox>(objectName, over);
        build(*box, text);
    }
    box->exec();
}

} // namespace platform
