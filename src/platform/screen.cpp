#include "platform/screen.h"
#ifdef BMI_WAYLAND
#include "platform/waylandoutputs.h"
#endif

#include "platform/processstate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qwindow_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

std::optional<QSize> &overridden()
{
    static std::optional<QSize> size;
    return size;
}

const ProcessState::Registration noOverride{[] {
    overridden().reset();
}};

int keepInside(int position, int extent, int low, int high)
{
    // A window larger than the area keeps its top left corner visible.
    return std::max(low, std::min(position, high - extent + 1));
}

QPlatformWindow *platformWindow(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->handle() : nullptr;
}

// Qt scales about the screen's native origin; this is the inverse for a point on that screen.
QPoint toLogical(const QPoint &native, const QScreen &screen)
{
    const QPoint origin = screen.handle()->geometry().topLeft();
    const qreal factor = screen.devicePixelRatio();
    const QPoint offset = native - origin;
    return origin +
           QPoint(int(std::lround(offset.x() / factor)), int(std::lround(offset.y() / factor)));
}

// Puts the window's frame at its designed place when it first appears, and once more when the
// window manager has framed it. After that the place is the user's: a window shown again, or
// restored after it was minimised, stays where it was.
class Placement : public QObject {
    Q_OBJECT

public:
    Placement(QWidget *window, const QPoint &designed)
        : QObject(window)
        , m_window(window)
        , m_designed(designed)
    {
        window->installEventFilter(this);
    }

    void setDesigned(const QPoint &designed) { m_designed = designed; }

    void place()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen) {
            m_window->move(m_designed);
            return;
        }
        QPlatformWindow *native = platformWindow(m_window);
        const bool shown = native && m_window->isVisible();
        const qreal factor = screen->devicePixelRatio();
        const QSize client = shown ? native->geometry().size()
                                   : QSize(int(std::lround(m_window->width() * factor)),
                                           int(std::lround(m_window->height() * factor)));
        // Before the window manager has framed the window its frame is not known; the
        // correction follows once it is.
        const QMargins frame = shown ? native->frameMargins() : QMargins();
        const QSize extent = client.grownBy(frame);
        // The designed place counts from the primary screen's corner, wherever that screen lies
        // on the desktop.
        const QPoint designed = screen->handle()->geometry().topLeft() + m_designed;
        const QRect area = screen->handle()->availableGeometry();
        const QPoint place(keepInside(designed.x(), extent.width(), area.left(), area.right()),
                           keepInside(designed.y(), extent.height(), area.top(), area.bottom()));

        if (!shown) {
            // The nearest logical place; once shown, the physical pixel is set exactly.
            m_window->move(toLogical(place, *screen));
            return;
        }
        // Qt's logical coordinates are whole numbers, and at 175 % not every physical pixel has
        // one; the platform window takes the physical place directly.
        const bool frameInclusive = qt_window_private(m_window->windowHandle())->positionPolicy ==
                                    QWindowPrivate::WindowFrameInclusive;
        const QPoint topLeft = frameInclusive ? place : place + QPoint(frame.left(), frame.top());
        const QRect current = native->geometry();
        const QPoint currentTopLeft = frameInclusive
                                          ? current.topLeft() - QPoint(frame.left(), frame.top())
                                          : current.topLeft();
        if (currentTopLeft != topLeft)
            native->setGeometry(QRect(topLeft, current.size()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The platform window is mapped right after this event; place it then. Qt sends
            // this event again when a minimised window is restored.
            if (!m_shown) {
                m_shown = true;
                QMetaObject::invokeMethod(this, &Placement::place, Qt::QueuedConnection);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_framed && m_window->isVisible()) {
                const QPlatformWindow *native = platformWindow(m_window);
                if (native && !native->frameMargins().isNull()) {
                    m_framed = true;
                    place();
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_window;
    QPoint m_designed;
    bool m_shown = false;
    bool m_framed = false;
};

} // namespace

QSize Screen::primarySize(const QSize &needed)
{
    if (overridden())
        return *overridden();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
#ifdef BMI_WAYLAND
    // Qt on Wayland counts the screens in logical pixels; the compositor tells the physical ones.
    if (onWayland()) {
        if (const std::optional<QSize> physical = wayland::countedSize(wayland::outputs(), needed))
            return *physical;
    }
#else
    Q_UNUSED(needed)
#endif
    return screen->handle()->geometry().size();
}

void Screen::overridePrimarySize(const std::optional<QSize> &size)
{
    overridden() = size;
}

void Screen::placeWindow(QWidget *window, const QPoint &designed)
{
    // A Wayland client cannot place its windows: the compositor does, and keeps a dialog over
    // the window it belongs to. Moving them would only be ignored.
    if (onWayland())
        return;
    auto *placement = window->findChild<Placement *>(QString(), Qt::FindDirectChildrenOnly);
    if (placement)
        placement->setDesigned(designed);
    else
        placement = new Placement(window, designed);
    placement->place();
}

bool Screen::onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform

#include "screen.moc"
