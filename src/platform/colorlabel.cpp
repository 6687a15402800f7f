#include "platform/colorlabel.h"

namespace platform {

ColorLabel::ColorLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ColorLabel::setColor(Farbe color)
{
    m_color = color;
    if (color == KeineFarbe) {
        setAutoFillBackground(false);
        return;
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(color));
    setPalette(colours);
    setAutoFillBackground(true);
}

} // namespace platform
