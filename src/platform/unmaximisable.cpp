/*
 * Undoes maximising and full screen on Wayland: an event filter on the window sees the state
 * change and queues a call that clears those states.
 */
#include "platform/unmaximisable.h"

#include "platform/screen.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace platform {

namespace {

constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

void Unmaximisable::attach(QWidget *window)
{
    if (window && Screen::onWayland())
        new Unmaximisable(window);
}

Unmaximisable::Unmaximisable(QWidget *window)
    : QObject(window)
    , window(window)
{
    window->installEventFilter(this);
}

bool Unmaximisable::eventFilter(QObject *watched, QEvent *event)
{
    // Clearing the states brings another WindowStateChange, but with neither bit set it queues
    // nothing, so this does not loop.
    if (watched == window && event->type() == QEvent::WindowStateChange &&
        (window->windowState() & Enlarged)) {
        // Not from within the change being delivered, which Qt is still applying.
        QMetaObject::invokeMethod(
            this, [this] { window->setWindowState(window->windowState() & ~Enlarged); },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace platform
