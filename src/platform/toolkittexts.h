#pragma once

#include <QLocale>

namespace platform {

// Qt's own texts (an edit box's context menu, standard buttons) in the program's language, from
// Qt's translation files: where Qt keeps them, or a "translations" folder beside the program.
class ToolkitTexts {
public:
    // Replaces the texts loaded before; a language without a file leaves Qt's English.
    static void follow(const QLocale &locale);
    // The locale last followed; the desktop's until then.
    static QLocale locale();
};

} // namespace platform
