#include "app/Image.h"

#include <QMouseEvent>

TImage::TImage(QWidget *AParent)
    : QLabel(AParent)
{
    setScaledContents(true);
}

void TImage::mousePressEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        Q_EMIT clicked();
}
