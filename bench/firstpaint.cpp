#include "firstpaint.h"

#include <QEvent>
#include <QWidget>

// Under callgrind the counts up to the first paint go to a part of their own;
// elsewhere the request costs a few instructions.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_MARK_FIRST_PAINT() CALLGRIND_DUMP_STATS_AT("first paint")
#else
#define BENCH_MARK_FIRST_PAINT()
#endif

FirstPaint::FirstPaint(QWidget *window, std::function<void()> then)
    : QObject(window)
    , m_window(window)
    , m_then(std::move(then))
{
    window->installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                BENCH_MARK_FIRST_PAINT();
                m_then();
            },
            Qt::QueuedConnection);
    }
    return false;
}
