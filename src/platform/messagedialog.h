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
};

} // namespace platform
