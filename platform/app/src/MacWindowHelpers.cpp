// The other platform's window and application tweaks.
#include <Zolvex/Util/MacWindowHelpers.h>

#include <QApplication>
#include <QWidget>

namespace Zolvex {
namespace Util {

void disableWidgetZoomButton(long) {}

void setHasShadow(long, bool) {}

// A null widget is ignored; otherwise the focus rectangle that macOS draws around the widget is
// turned off.
void RemoveMacFocusBorder(QWidget* widget)
{
    if (widget)
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void removeStandardMacApplicationMenu() {}

void hideOtherApplications() {}

// Hides every visible top-level window without quitting the application.
void hide()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->hide();
}

// Prefers the active window, otherwise the first visible top-level window, and does nothing when
// there is neither.
void activateIgnoringOtherApps()
{
    QWidget* target = QApplication::activeWindow();
    if (!target)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                target = w;
                break;
            }
    if (target) {
        target->raise();
        target->activateWindow();
    }
}

} // namespace Util
} // namespace Zolvex
