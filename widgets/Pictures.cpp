/*
 * Loads a picture with the PNG format forced and detection off; a file that fails to read gives a
 * null pixmap.
 */
#include "widgets/Pictures.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

QPixmap Pictures::Load(const QString &AName)
{
    QImageReader reader(AName, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
