#pragma once

#include <QObject>

class QWidget;
class QWindow;

namespace platform {

// Tells a Wayland compositor that a dialog is a modal dialog of the window it was given as its
// parent, each time the dialog is shown and before its first frame. GNOME's compositor opens a
// window that only has a parent where it would open any new window (below the parent, often
// off it) and centres it over the parent only when it knows it as such a dialog; GTK tells it
// through the compositor's gtk_shell1 protocol, which Qt does not speak. Other compositors
// centre a window over its parent anyway and do not offer the protocol; on X11 and Windows
// nothing is done.
class ModalDialogHint : public QObject {
public:
    // DIALOG keeps the hint for its lifetime; a dialog without a parent gets none.
    static void attach(QWidget *dialog);
    ~ModalDialogHint() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ModalDialogHint(QWidget *dialog);
    void tell(QWindow *window);
    void forget();

    QWidget *dialog;
    bool watchingWindow = false;
    void *surface = nullptr;    // the wl_surface last told about
    void *gtkSurface = nullptr; // its gtk_surface1
};

} // namespace platform
