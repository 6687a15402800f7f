#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
std::optional<QSize> &overridden()
{
    static std::optional<QSize> size;
    return size;
}

int keepInside(int position, int extent, int low, int high)
{
    // A window larger than the area keeps its top left corner visible.
    return std::max(low, std::min(position, high - extent + 1));
}
} // namespace

QSize Screen::primarySize()
{
    if (overridden())
        return *overridden();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const qreal ratio = screen->devicePixelRatio();
    const QSize logical = screen->geometry().size();
    return {int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio))};
}

void Screen::overridePrimarySize(const std::optional<QSize> &size)
{
    overridden() = size;
}

void Screen::placeWindow(QWidget *window, const QPoint &designed)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(designed);
        return;
    }
    const QRect area = screen->availableGeometry();
    // Before the window is shown its frame is not known; the frame geometry
    // then equals the client geometry, which is close enough to decide.
    const QSize extent = window->frameGeometry().size();
    window->move(keepInside(designed.x(), extent.width(), area.left(), area.right()),
                 keepInside(designed.y(), extent.height(), area.top(), area.bottom()));
}

} // namespace platform
