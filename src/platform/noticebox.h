#pragma once

#include <QMessageBox>

namespace platform {

// A message box over the window that raised it, centred on that window and on its screen, and
// transient for it under a window manager; raised by no window (at start-up), centred on the
// primary screen. Modal to the whole application either way.
class NoticeBox : public QMessageBox {
    Q_OBJECT

public:
    explicit NoticeBox(const QString &objectName, QWidget *over);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace platform
