#include "platform/fittinglabel.h"

#include <QFontMetrics>

namespace platform {

namespace {
constexpr int SmallestPixelSize = 6;
}

FittingLabel::FittingLabel(QWidget *parent)
    : ColorLabel(parent)
{
}

void FittingLabel::setFittedText(const QString &text)
{
    setText(text);
    if (text.isEmpty())
        return;

    const QRect room = contentsRect();
    QFont candidate = font();
    for (int pixels = room.height(); pixels > SmallestPixelSize; --pixels) {
        candidate.setPixelSize(pixels);
        const QFontMetrics metrics(candidate);
        if (metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height())
            break;
    }
    setFont(candidate);
}

} // namespace platform
