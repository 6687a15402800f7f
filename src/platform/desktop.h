#pragma once

#include <QString>

namespace platform {

// Whether there is a graphical desktop to open windows on, asked before the application object
// exists: without a display to connect to, Qt's X11 and Wayland platforms end the process with
// abort() and advice to reinstall it.
class Desktop {
public:
    // Empty when a display answers where the platform that Qt is to use (QT_QPA_PLATFORM, or
    // a -platform argument) connects, or when that platform needs none (offscreen). Otherwise
    // one line for the user: that the program needs a graphical desktop, and what was looked for.
    static QString missing(int argc, char **argv);

    // Writes missing()'s line to standard error; false when there was one.
    static bool found(int argc, char **argv);
};

} // namespace platform
