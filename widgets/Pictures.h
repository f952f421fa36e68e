#pragma once

class QPixmap;
class QString;

// The game's own pictures, all PNG files in its resources.
namespace Pictures {

// Reads one picture as PNG without asking Qt's image plug-ins whether they know the file:
// asking loads every plug-in and its libraries, which costs the start milliseconds and memory.
QPixmap Load(const QString &AName);

} // namespace Pictures
