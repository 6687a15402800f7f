#include "platform/heldinput.h"

#include "platform/shutdownflag.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <QtGui/private/qeventpoint_p.h>

namespace platform {

namespace {

// What the user does with keyboard, mouse, pen and touch screen.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

HeldInput &HeldInput::instance()
{
    static HeldInput held;
    return held;
}

const ProcessState::Registration HeldInput::freshState{[] {
    instance().forgetAll();
}};

void HeldInput::forgetAll()
{
    if (m_holds > 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_handlers = 0;
    m_holds = 0;
    m_held.clear();
}

HeldInput::RunningHandler::RunningHandler()
{
    ++instance().m_handlers;
}

HeldInput::RunningHandler::~RunningHandler()
{
    --instance().m_handlers;
    instance().releaseWhenIdle();
}

HeldInput::HoldInput::HoldInput()
{
    HeldInput &held = instance();
    if (held.m_holds++ == 0 && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(&held);
}

HeldInput::HoldInput::~HoldInput()
{
    HeldInput &held = instance();
    if (--held.m_holds == 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(&held);
    held.releaseWhenIdle();
}

bool HeldInput::eventFilter(QObject *watched, QEvent *event)
{
    // Input from the window system arrives at a window first and goes on from there to the
    // control under the mouse or with the focus; held there, it takes the same way when it is
    // handled, to whatever is then under the mouse or has the focus.
    if (!watched->isWindowType() || !isInput(event->type()))
        return false;
    std::unique_ptr<QEvent> copy(event->clone());
    // Qt keeps one point per pointing device and lets every event see its latest state; the
    // held copy keeps where the user clicked.
    if (copy->isPointerEvent()) {
        auto *pointer = static_cast<QPointerEvent *>(copy.get());
        for (qsizetype i = 0; i < pointer->pointCount(); ++i)
            QMutableEventPoint::detach(pointer->point(i));
    }
    m_held.emplace_back(watched, std::move(copy));
    return true;
}

void HeldInput::releaseWhenIdle()
{
    if (m_handlers > 0 || m_holds > 0)
        return;
    auto held = std::exchange(m_held, {});
    // After the program has begun to end, what was held goes nowhere.
    if (ShutdownFlag::isSet())
        return;
    // Queued behind nothing but each other, they come in the order the user gave them.
    for (auto &[receiver, event] : held) {
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

} // namespace platform
