#pragma once

#include <QSize>

#include <optional>

class QPoint;
class QWidget;

namespace platform {

class Screen {
public:
    // The primary screen in physical pixels, as the platform counts them, so that a scaled
    // desktop neither shrinks nor rounds the numbers. On Wayland, which has no primary screen,
    // the first output of at least NEEDED pixels, or the first of all when none is that big.
    static QSize primarySize(const QSize &needed = {});
    // Lets tests stand in for screens the machine does not have.
    static void overridePrimarySize(const std::optional<QSize> &size);

    // Puts a top-level window's frame at its designed place, given in physical pixels from the
    // primary screen's top left corner, or as little away from it as keeps the whole window,
    // frame included, on the available area of that screen. When first shown, the window is
    // placed again once the window manager has framed it, before the user can act; after that
    // it stays where the user puts it.
    static void placeWindow(QWidget *window, const QPoint &designed);

    // Whether Qt draws on a Wayland compositor, which places the windows itself and gives Qt
    // the screens in logical pixels.
    static bool onWayland();
};

} // namespace platform
