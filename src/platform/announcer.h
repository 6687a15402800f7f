#pragma once

#include <QWidget>

namespace platform {

// Says a text through the screen reader without taking the focus from where the user left it.
// Never shown; to assistive technology it is a notification, which screen readers read out when
// it appears, and announce() makes it appear with the text as its name.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &text);
};

} // namespace platform
