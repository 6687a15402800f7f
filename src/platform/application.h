#pragma once

#include <QApplication>

namespace platform {

// The application object: reports errors that escape event handlers, keeps
// the user's number separators current (also when the regional settings change while it
// runs), raises the shutdown flag, shows plain windows to a screen reader as frames and, on
// Wayland, leaves the activation of its windows to the compositor.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The program's exit code, CODE, once it has nothing left to do. On Wayland the process ends
    // here, without Qt's teardown: Qt 6.4's Wayland platform now and then waits for ever in it,
    // its event thread stuck reading from the compositor.
    static int finish(int code);

protected:
    bool event(QEvent *event) override;
};

} // namespace platform
