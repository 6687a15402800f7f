#include "platform/colorlabel.h"

#include <cmath>

namespace platform {

namespace {

// Relative luminance as the web's accessibility guidelines define it.
double luminance(const QColor &colour)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// Black, the designed text colour, unless white reads better on BACKGROUND.
QColor readableOn(const QColor &background)
{
    const double lum = luminance(background);
    const double onBlack = (lum + 0.05) / 0.05;
    const double onWhite = 1.05 / (lum + 0.05);
    return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

ColorLabel::ColorLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ColorLabel::setColor(Farbe color)
{
    m_color = color;
    if (color == KeineFarbe) {
        // What lies behind and the text follow the desktop's colour scheme again.
        setPalette(QPalette());
        setAutoFillBackground(false);
        return;
    }
    // A background of its own takes a text colour of its own; the desktop's could be light.
    const QColor background = toQColor(color);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, readableOn(background));
    setPalette(colours);
    setAutoFillBackground(true);
}

} // namespace platform
