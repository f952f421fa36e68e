#pragma once

#include <QLabel>

// A picture that reports clicks; one that should let clicks through to its parent is made
// transparent for mouse events instead.
class TImage : public QLabel
{
    Q_OBJECT

public:
    explicit TImage(QWidget *AParent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    // A picture that takes keyboard focus is pressed with Space or Enter.
    void keyPressEvent(QKeyEvent *AEvent) override;
};
