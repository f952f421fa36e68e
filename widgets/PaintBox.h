/*
 * A bare widget that hands painting, mouse and key events to std::function handlers set by its
 * form. A handler left empty means the event is skipped: nothing is painted and presses pass
 * unnoticed. The key handler's answer decides whether the key is accepted or passed on to QWidget.
 * Mouse tracking is on, and gaining or losing focus schedules a repaint for the paint handler.
 */
#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>

class QPainter;

// A plain surface whose painting and mouse events are handled by its form.
class TPaintBox : public QWidget
{
    Q_OBJECT

public:
    using TPaintHandler = std::function<void(QPainter &ACanvas)>;
    using TMouseHandler = std::function<void(Qt::MouseButton AButton, QPointF APos)>;
    // Returns whether it handled the key.
    using TKeyHandler = std::function<bool(int AKey, Qt::KeyboardModifiers AModifiers)>;

    // Turns mouse tracking on, so moves arrive even while no button is down.
    explicit TPaintBox(QWidget *AParent = nullptr);

    // Passing an empty function clears the handler again.
    void SetOnPaint(TPaintHandler AHandler) { FOnPaint = std::move(AHandler); }
    void SetOnMouseDown(TMouseHandler AHandler) { FOnMouseDown = std::move(AHandler); }
    void SetOnMouseMove(TMouseHandler AHandler) { FOnMouseMove = std::move(AHandler); }
    void SetOnMouseUp(TMouseHandler AHandler) { FOnMouseUp = std::move(AHandler); }
    void SetOnKeyPress(TKeyHandler AHandler) { FOnKeyPress = std::move(AHandler); }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    // The move handler always receives Qt::NoButton, even while a button is held down.
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    TPaintHandler FOnPaint;
    TMouseHandler FOnMouseDown;
    TMouseHandler FOnMouseMove;
    TMouseHandler FOnMouseUp;
    TKeyHandler FOnKeyPress;
};
