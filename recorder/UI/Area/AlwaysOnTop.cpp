/*
 * Switches a window's stay-on-top hint through a getter and setter pair of flag callbacks. For a
 * single QWidget, the widget constructor binds both callbacks to that widget and also lets a
 * visible widget be shown again after the change.
 */
#include "UI/Area/AlwaysOnTop.h"

namespace Zolvex {
namespace Gui {
namespace Helpers {

AlwaysOnTop::AlwaysOnTop(QWidget* widget)
    : m_widget(widget),
      m_getter([widget] { return widget->windowFlags(); }),
      m_setter([widget](Qt::WindowFlags f) { widget->setWindowFlags(f); })
{
}

// With no widget stored, SetAlwaysOnTop never re-shows anything, so the owner of the callbacks
// must restore visibility itself.
AlwaysOnTop::AlwaysOnTop(FlagsGetter getter, FlagsSetter setter)
    : m_widget(nullptr), m_getter(std::move(getter)), m_setter(std::move(setter))
{
}

void AlwaysOnTop::SetAlwaysOnTop(bool onTop)
{
    const Qt::WindowFlags old = m_getter();
    const Qt::WindowFlags flags = onTop ? (old | Qt::WindowStaysOnTopHint) : (old & ~Qt::WindowStaysOnTopHint);
    // Returning early skips the setter when the hint is already in the wanted state.
    if (flags == old)
        return;
    // setWindowFlags hides a window; a visible one comes back.
    const bool visible = m_widget && m_widget->isVisible();
    m_setter(flags);
    if (visible)
        m_widget->show();
}

} // namespace Helpers
} // namespace Gui
} // namespace Zolvex
