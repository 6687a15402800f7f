#include "platform/colorlabel.h"

namespace platform {

ColorLabel::ColorLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ColorLabel::setFarbe(Farbe farbe)
{
    m_farbe = farbe;
    if (farbe == KeineFarbe) {
        setAutoFillBackground(false);
        return;
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(farbe));
    setPalette(colours);
    setAutoFillBackground(true);
}

} // namespace platform
