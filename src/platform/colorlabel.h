#pragma once

#include "platform/farbe.h"

#include <QLabel>

namespace platform {

// A label that paints its own background only while it has a colour, with a text colour that
// reads on it; with KeineFarbe it shows what lies behind it and follows the desktop's colours.
class ColorLabel : public QLabel {
    Q_OBJECT

public:
    explicit ColorLabel(QWidget *parent = nullptr);

    Farbe color() const { return m_color; }
    void setColor(Farbe color);

private:
    Farbe m_color = KeineFarbe;
};

} // namespace platform
