// The screen layout the area windows work with: every screen's global
// geometry in index order and the primary screen's index. Tests replace the
// layout to stand for several monitors.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QVector>

namespace Zolvex {
namespace Pindrel {
namespace AreaScreens {

QVector<QRect> Geometries();
int Primary();
// The index of the screen holding the point, −1 when none does.
int ScreenAt(const QPoint& point);
// The union of all screens.
QRegion Union();

// Replaces the real layout until ResetLayout().
void SetLayout(const QVector<QRect>& screens, int primary);
void ResetLayout();

} // namespace AreaScreens
} // namespace Pindrel
} // namespace Zolvex
