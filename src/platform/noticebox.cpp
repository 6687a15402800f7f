#include "platform/noticebox.h"

#include "platform/modaldialoghint.h"
#include "platform/unmaximisable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace platform {

NoticeBox::NoticeBox(const QString &objectName, QWidget *over)
    : QMessageBox(over ? over->window() : nullptr)
{
    setObjectName(objectName);
    setWindowTitle(QCoreApplication::applicationName());
    setTextFormat(Qt::PlainText);
    setWindowModality(Qt::ApplicationModal);
    ModalDialogHint::attach(this);
    Unmaximisable::attach(this);
}

void NoticeBox::showEvent(QShowEvent *event)
{
    // Sizes the box and centres it over its parent.
    QMessageBox::showEvent(event);
    if (parentWidget() || event->spontaneous())
        return;
    // Qt would pick the screen under the mouse pointer; the program's designed places count
    // from the primary screen.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        setScreen(primary);
        QRect frame = frameGeometry();
        frame.moveCenter(primary->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace platform
