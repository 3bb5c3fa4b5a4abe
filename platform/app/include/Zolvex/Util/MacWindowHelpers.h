// Window tweaks of the other platform. They have nothing to change on this
// desktop and are kept as no-ops so callers stay portable.
#pragma once

class QWidget;

namespace Zolvex {
namespace Util {

void disableWidgetZoomButton(long windowId);
void setHasShadow(long windowId, bool hasShadow);
void RemoveMacFocusBorder(QWidget* widget);
void removeStandardMacApplicationMenu();

} // namespace Util
} // namespace Zolvex
