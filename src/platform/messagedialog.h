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

    // Builds the box that show() with the same TEXT and OVER will put on screen, as soon as the
    // event loop runs: while a tone sounds, so that the box appears as the tone ends. The box
    // is laid out and drawn once unseen and has its window; the first one also loads the icon
    // theme and the image plugins. A box prepared but not shown is dropped by the next call.
    static void prepare(const QString &text, QWidget *over = nullptr);
};

} // namespace platform
