// Window shapes of the overlay windows on X11: which part of a window takes
// the mouse and which part is drawn at all. Without an X display (offscreen
// tests) the calls change nothing.
#pragma once

#include <QRegion>

class QWidget;

namespace Zolvex {
namespace Pindrel {

// Only this region (window coordinates) receives mouse input; elsewhere the
// clicks reach the windows below.
void SetInputRegion(QWidget* window, const QRegion& region);
// Only this region is drawn; the rest shows the windows below. An empty
// region restores the whole window.
void SetDrawnRegion(QWidget* window, const QRegion& region);
// True while a compositing manager runs, so translucent windows blend.
bool CompositorRunning();
// Whether a see-through window shows what lies below it: everywhere but on
// an X display without a compositing manager, where it shows black.
bool SeeThroughWindowsBlend();

} // namespace Pindrel
} // namespace Zolvex
