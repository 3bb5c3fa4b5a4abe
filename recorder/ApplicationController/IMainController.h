// The recorder's application controller as its windows and dialogs see it.
#pragma once

#include <boost/shared_ptr.hpp>

namespace Zolvex {
namespace Pindrel {

class IGlobalHotkeyManager;
class IUserSettingsController;

class IMainController
{
public:
    virtual ~IMainController() {}

    // Created before any window; the route to every settings object.
    virtual boost::shared_ptr<IUserSettingsController> GetUserSettingsController() = 0;
    // Owned by the controller and valid for its whole life.
    virtual IGlobalHotkeyManager* GetGlobalHotkeyManager() = 0;
};

} // namespace Pindrel
} // namespace Zolvex
