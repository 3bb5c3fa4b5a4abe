// The recorder's application controller as its windows, dialogs and the
// capture engine see it.
#pragma once

#include <QString>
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
    // May be called from any thread; returns at once. The recording is
    // stopped and its project deleted later on the GUI thread, which then
    // shows the message under "Capture error".
    virtual void ForceStopCaptureWithError(const QString& errorMessage) = 0;
    // The application bundle's folder: the executable's folder without its
    // last two components.
    virtual QString GetBundlePath() = 0;
};

} // namespace Pindrel
} // namespace Zolvex
