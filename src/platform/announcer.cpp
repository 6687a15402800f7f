#include "platform/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace platform {

namespace {

QAccessibleInterface *asNotification(const QString &, QObject *object)
{
    if (auto *announcer = qobject_cast<Announcer *>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(asNotification);
        return true;
    }();
    Q_UNUSED(installed)
    hide();
}

// Qt 6.4 sends a changed name or description with an object where screen readers expect the
// text, so Orca cannot say it; a notification that appears is read out from its own name.
void Announcer::announce(const QString &text)
{
    setAccessibleName(text);
    QAccessibleEvent appeared(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&appeared);
}

} // namespace platform
