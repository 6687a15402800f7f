#pragma once

class QString;

namespace platform {

// The simple notice: application title, no icon, the text, one OK button.
class MessageDialog {
public:
    // Returns when the user has closed the box.
    static void show(const QString &text);
};

} // namespace platform
