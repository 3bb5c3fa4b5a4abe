// Where a top-level window goes on a screen: without a window manager it
// stays wherever the program puts it, so the program keeps it in reach.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace Zolvex {
namespace Pindrel {

// The top-left corner nearest to `at` at which a window of `size` lies wholly
// inside `free`; a window larger than `free` keeps its top-left inside.
QPoint KeptInside(const QRect& free, const QPoint& at, const QSize& size);

// The top-left corner that centres a window of `size` on `free`.
QPoint CentredIn(const QRect& free, const QSize& size);

// The screen that shows the window's middle; the primary one when none does.
QScreen* ScreenOf(const QWidget* window);

} // namespace Pindrel
} // namespace Zolvex
