#pragma once

#include <QApplication>

namespace platform {

// The application object: reports errors that escape event handlers, keeps
// the user's number separators current (also when the regional settings change while it
// runs), raises the shutdown flag and shows plain windows to a screen reader as frames.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};

} // namespace platform
