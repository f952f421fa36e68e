/*
 * Paints a vertical gradient from the top to the bottom colour across the widget's current height.
 */
#include "widgets/GradientRect.h"

#include <QLinearGradient>
#include <QPainter>

TGradientRect::TGradientRect(QWidget *AParent)
    : QWidget(AParent)
{}

void TGradientRect::paintEvent(QPaintEvent *)
{
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, FTopColor);
    gradient.setColorAt(1, FBottomColor);
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}
