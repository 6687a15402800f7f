/*
 * Measures first and changes afterwards: fit() asks want() how far each captioned control's text
 * overruns its room, keeps the largest ratio, and only then passes the controls to grow().
 * Measuring relies on the neighbours' designed geometry, so growing one control earlier would skew
 * the ratios of the rest. Only direct children of the window are measured, but grow() recurses
 * into their children.
 */
#include "platform/roomfortext.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

QString caption(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    return {};
}

QList<QWidget *> controlsOf(const QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A child that was not explicitly hidden counts even while the window itself is still
        // unshown, so fitting works before the first show.
        if (!child->isWindow() && !child->isHidden())
            controls << child;
    }
    return controls;
}

// How many times the room CONTROL's caption needs is the room the design gives it.
double want(const QWidget *control, const QList<QWidget *> &controls, const QSize &window)
{
    const QRect own = control->geometry();
    // The smallest left and top offsets among the controls become the margins, mirrored at the
    // right and bottom edges.
    int marginX = window.width();
    int marginY = window.height();
    for (const QWidget *other : controls) {
        marginX = std::min(marginX, other->x());
        marginY = std::min(marginY, other->y());
    }
    int right = window.width() - std::max(marginX, 0);
    for (const QWidget *other : controls) {
        const QRect o = other->geometry();
        if (o.left() > own.left() && o.top() < own.bottom() && o.bottom() > own.top())
            right = std::min(right, o.left());
    }
    // Uses the narrowed right edge, so a control beyond the right neighbour does not limit the
    // height.
    int bottom = window.height() - std::max(marginY, 0);
    for (const QWidget *other : controls) {
        const QRect o = other->geometry();
        if (o.top() > own.top() && o.left() < right && o.right() > own.left())
            bottom = std::min(bottom, o.top());
    }
    const QSize room(right - own.left(), qobject_cast<const QAbstractButton *>(control)
                                             ? own.height()
                                             : bottom - own.top());
    const QSize needed = control->sizeHint();
    // Without positive room the ratio would divide by zero or turn negative; 1 leaves the factor
    // to the other controls.
    if (room.width() <= 0 || room.height() <= 0)
        return 1;
    // A hint 225 wide in a room of 180 gives 1.25; the tighter direction decides.
    return std::max(double(needed.width()) / room.width(), double(needed.height()) / room.height());
}

int grown(int length, double factor)
{
    return int(std::ceil(length * factor));
}

void grow(QWidget *widget, double factor)
{
    // Taken before any font changes: a side equal to its hint now is set to the new hint after
    // scaling.
    const QSize hint = widget->sizeHint();
    const QSize before = widget->size();
    const bool fitsText = !caption(widget).isEmpty();
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            grow(child, factor);
    }
    // A font set in points reports a pixel size of -1 and is left alone.
    if (widget->testAttribute(Qt::WA_SetFont) && widget->font().pixelSize() > 0) {
        QFont font = widget->font();
        font.setPixelSize(int(std::lround(font.pixelSize() * factor)));
        widget->setFont(font);
    }
    const QRect place = widget->geometry();
    QSize size(grown(place.width(), factor), grown(place.height(), factor));
    // A control sized to its caption stays so.
    if (fitsText && before.width() == hint.width())
        size.setWidth(widget->sizeHint().width());
    if (fitsText && before.height() == hint.height())
        size.setHeight(widget->sizeHint().height());
    widget->setGeometry(QRect(
        QPoint(int(std::lround(place.x() * factor)), int(std::lround(place.y() * factor))), size));
}

} // namespace

double RoomForText::fit(QWidget *window)
{
    const QList<QWidget *> controls = controlsOf(window);
    double factor = 1;
    for (const QWidget *control : controls) {
        if (!caption(control).isEmpty())
            factor = std::max(factor, want(control, controls, window->size()));
    }
    if (factor <= 1)
        return 1;

    // With equal limits, resize() alone would be held at the old size.
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize size(grown(window->width(), factor), grown(window->height(), factor));
    for (QWidget *control : controls)
        grow(control, factor);
    if (fixed)
        window->setFixedSize(size);
    else
        window->resize(size);
    return factor;
}

} // namespace platform
