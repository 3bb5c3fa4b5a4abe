// The mouse position in the recorder's screen coordinates.
#pragma once

#include <QPoint>

// Origin at the top-left corner of the primary screen, y downwards, whole
// points; moved onto the nearest screen when it lies on none. Any thread.
QPoint CursorPosition();
