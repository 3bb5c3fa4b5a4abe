// Window and application tweaks of the other platform. Most have nothing to
// change on this desktop and are kept as no-ops so callers stay portable.
#pragma once

class QWidget;

namespace Zolvex {
namespace Util {

void disableWidgetZoomButton(long windowId);
void setHasShadow(long windowId, bool hasShadow);
void RemoveMacFocusBorder(QWidget* widget);
void removeStandardMacApplicationMenu();
void hideOtherApplications();

// Hides every visible top-level window of the program.
void hide();
// Brings the program's active window (else its first visible one) to the front.
void activateIgnoringOtherApps();

// The other platform's dock tile; nothing to show here.
class Dock
{
};

} // namespace Util
} // namespace Zolvex
