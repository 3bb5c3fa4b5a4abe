// The other platform's window tweaks: nothing to do on this desktop.
#include <Zolvex/Util/MacWindowHelpers.h>

#include <QWidget>

namespace Zolvex {
namespace Util {

void disableWidgetZoomButton(long) {}

void setHasShadow(long, bool) {}

void RemoveMacFocusBorder(QWidget* widget)
{
    if (widget)
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void removeStandardMacApplicationMenu() {}

} // namespace Util
} // namespace Zolvex
