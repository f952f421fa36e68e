#pragma once

class QKeyEvent;
class QMouseEvent;
class QWidget;

// What counts as a click on the game's own clickable widgets, the same for all of them.
namespace Clicks {

// A left release inside the widget, as with a button.
bool IsClick(const QWidget &AWidget, const QMouseEvent &AEvent);
// Space or Enter, which press a control that has the keyboard focus.
bool IsPressKey(const QKeyEvent &AEvent);

} // namespace Clicks
