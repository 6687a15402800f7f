#pragma once

#include <QObject>

class QWidget;

namespace platform {

// Keeps a fixed-size window (the program's windows and message boxes) as it is when the desktop
// maximises it. On Wayland Qt draws the
// title bar itself and offers maximise for every window, and GNOME's compositor maximises a
// window whatever its size limits: it moved the window into the screen's corner at its old
// size. The window asks at once to be back as it was; the compositor then puts it where it
// stood. X11 window managers and Windows offer no maximise for such a window, so nothing is done
// there.
class Unmaximisable : public QObject {
public:
    // WINDOW keeps this for its lifetime.
    static void attach(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Unmaximisable(QWidget *window);
    QWidget *window;
};

} // namespace platform
