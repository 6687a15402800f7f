#pragma once

class QString;
class QWidget;

namespace platform {

// The simple notice: application title, no icon, the text, one OK button.
class MessageDialog {
public:
    // Returns when the user has closed the box. Shown over the window OVER belongs to; without
    // one (no window yet), on the primary screen.
    static void show(const QString &text, QWidget *over = nullptr);

    // Builds and draws a box once, unseen, as soon as the event loop runs (while a tone sounds):
    // what the first box loads (the icon theme, the image plugins) is then at hand, and it
    // appears as quickly as later ones. Once per process; later calls do nothing.
    static void prepareSoon();
};

} // namespace platform
