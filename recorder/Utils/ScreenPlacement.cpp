/*
 * Computes window positions that stay inside a free area, and picks the screen a window is on.
 */
#include "Utils/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

QPoint KeptInside(const QRect& free, const QPoint& at, const QSize& size)
{
    // min comes before max, so a window wider than `free` ends up at free.left(). For example,
    // free 0..1919 with width 400 and at.x 1700 gives min(1700, 1520) = 1520.
    const int x = std::max(free.left(), std::min(at.x(), free.right() + 1 - size.width()));
    const int y = std::max(free.top(), std::min(at.y(), free.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

QPoint CentredIn(const QRect& free, const QSize& size)
{
    // The centring offset goes negative for a window larger than `free`; KeptInside then pulls its
    // corner back to free's top-left.
    return KeptInside(free, free.topLeft() + QPoint((free.width() - size.width()) / 2, (free.height() - size.height()) / 2),
                      size);
}

QScreen* ScreenOf(const QWidget* window)
{
    if (window)
        if (QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center()))
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace Pindrel
} // namespace Zolvex
