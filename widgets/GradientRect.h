#pragma once

#include <QColor>
#include <QWidget>

// A rectangle filled with a vertical gradient, the backdrop of the game's windows.
class TGradientRect : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor topColor MEMBER FTopColor)
    Q_PROPERTY(QColor bottomColor MEMBER FBottomColor)

public:
    explicit TGradientRect(QWidget *AParent = nullptr);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QColor FTopColor{0xDE, 0xB8, 0x87};    // burlywood
    QColor FBottomColor{0xFF, 0xFF, 0xFF}; // white
};
