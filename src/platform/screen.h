#pragma once

#include <optional>

class QPoint;
class QSize;
class QWidget;

namespace platform {

class Screen {
public:
    // The primary screen in physical pixels, so that a scaled desktop does
    // not shrink the numbers.
    static QSize primarySize();
    // Lets tests stand in for screens the machine does not have.
    static void overridePrimarySize(const std::optional<QSize> &size);

    // Moves a top-level window to its designed place, or as little away from
    // it as keeps the window fully on the available area of the screen.
    static void placeWindow(QWidget *window, const QPoint &designed);
};

} // namespace platform
