// Turns the stay-on-top behaviour of a window on or off through its window
// flags, read and written by callbacks so that objects made of several
// windows can take part.
#pragma once

#include <QWidget>

#include <functional>

namespace Zolvex {
namespace Gui {
namespace Helpers {

class AlwaysOnTop
{
public:
    typedef std::function<Qt::WindowFlags()> FlagsGetter;
    typedef std::function<void(Qt::WindowFlags)> FlagsSetter;

    explicit AlwaysOnTop(QWidget* widget);
    AlwaysOnTop(FlagsGetter getter, FlagsSetter setter);
    virtual ~AlwaysOnTop() = default;

    // Keeps a visible widget visible across the flag change.
    void SetAlwaysOnTop(bool onTop);

private:
    QWidget* m_widget;
    FlagsGetter m_getter;
    FlagsSetter m_setter;
};

} // namespace Helpers
} // namespace Gui
} // namespace Zolvex
