#include "platform/windowicon.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>

namespace platform {

// The pixels are packaging/icons/bmi-N.png's:
//     convert packaging/icons/bmi-N.png -depth 8 RGBA:resources/bmi-N.rgba
QIcon windowIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        const QResource file(QStringLiteral(":/bmi-%1.rgba").arg(size));
        // Stored uncompressed, so this points into the program rather than copying.
        const QByteArray pixels = file.uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4)
            continue;
        const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), size, size,
                           QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace platform
