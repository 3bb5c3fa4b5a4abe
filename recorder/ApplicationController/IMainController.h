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
    // Who asked for a recording command.
    enum ActionSender
    {
        Bar = 1,
        Menu = 2,
        Hotkey = 3,
        Tray = 4,
        UserTimer = 6,
        AppQuit = 7
    };

    virtual ~IMainController() {}

    // Recording commands; each decides itself whether it is allowed now.
    virtual bool IsCapturing() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void StartCapture(ActionSender sender) = 0;
    virtual void PauseCapture(ActionSender sender) = 0;
    virtual void ResumeCapture(ActionSender sender) = 0;
    virtual void StopCapture(bool deleteProject, ActionSender sender) = 0;
    virtual void TakeScreenshot(ActionSender sender) = 0;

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
