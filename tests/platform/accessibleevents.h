#pragma once

// What the widgets tell assistive technology, kept in order as a screen reader's bridge gets it.

#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

class AccessibleEvents {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> source;
        QAccessible::Role role;
        QString name;
        // What had the keyboard focus when the event was sent.
        QPointer<QWidget> focus;
    };

    // Turns accessibility on, as a running screen reader does, and keeps every event until the
    // end of this object's life.
    AccessibleEvents()
    {
        accessibility()->setActive(true);
        s_events = &m_events;
        QAccessible::installUpdateHandler(keep);
    }
    ~AccessibleEvents()
    {
        QAccessible::installUpdateHandler(nullptr);
        s_events = nullptr;
        accessibility()->setActive(false);
    }
    AccessibleEvents(const AccessibleEvents &) = delete;
    AccessibleEvents &operator=(const AccessibleEvents &) = delete;

    // The events of SOURCE, or of every object when it is null; of TYPE only when given.
    QList<Event> of(const QObject *source,
                    QAccessible::Event type = QAccessible::InvalidEvent) const
    {
        QList<Event> found;
        for (const Event &event : m_events) {
            if ((!source || event.source == source) &&
                (type == QAccessible::InvalidEvent || event.type == type))
                found.append(event);
        }
        return found;
    }

private:
    static QPlatformAccessibility *accessibility()
    {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static void keep(QAccessibleEvent *event)
    {
        QAccessibleInterface *source = event->accessibleInterface();
        s_events->append(
            {event->type(), event->object(), source ? source->role() : QAccessible::NoRole,
             source ? source->text(QAccessible::Name) : QString(), QApplication::focusWidget()});
    }

    static inline QList<Event> *s_events = nullptr;
    QList<Event> m_events;
};
