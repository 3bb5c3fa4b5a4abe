// How the action controller and the main controller reach the menu bar
// without knowing its widgets: entries are addressed by menu and position.
#pragma once

namespace Zolvex {
namespace Pindrel {

class IGeneralSettingsController;

class IMenuBarController
{
public:
    // The menus by their position in the bar.
    enum MainItem : int
    {
        ApplicationMenu = 0,
        CaptureMenu = 1,
        EffectsMenu = 2,
        WindowMenu = 3,
        HelpMenu = 4,
    };

    // `item` counts separators; no range check, callers pass existing entries.
    virtual void SetEnabled(MainItem menu, int item, bool enabled) = 0;
    // Puts the user's global hotkeys on the recording entries.
    virtual void UpdateShortcuts(IGeneralSettingsController const& settings) = 0;

protected:
    // Never deleted through the interface.
    ~IMenuBarController() {}
};

} // namespace Pindrel
} // namespace Zolvex
