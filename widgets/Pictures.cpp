#include "widgets/Pictures.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

QImage Pictures::LoadImage(const QString &AName)
{
    QImageReader reader(AName, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap Pictures::Load(const QString &AName)
{
    return QPixmap::fromImage(LoadImage(AName));
}
