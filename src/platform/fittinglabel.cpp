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
        // Laid out as the label draws it, which may round a little wider than the advance.
        if (room.contains(QFontMetrics(candidate).boundingRect(room, int(alignment()), text)))
            break;
    }
    setFont(candidate);
}

} // namespace platform
