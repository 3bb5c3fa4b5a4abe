// The recorder's application controller as its windows, dialogs and the
// capture engine see it.
#pragma once

#include "Utils/SteadyTime.h"

#include <QString>
#include <boost/shared_ptr.hpp>
#include <string>

class QWidget;

namespace Zolvex {
namespace Pindrel {

class ActionController;
class IGlobalHotkeyManager;
class IUserSettingsController;
class MainWindow;
class StatisticsHandler;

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

    // Application commands.
    virtual void Quit() = 0;
    virtual void CheckForUpdates(bool silent) = 0;
    virtual void ShowAboutDialog() = 0;
    // -1 keeps the dialog's current tab.
    virtual void ShowSettingsDialog(int page) = 0;
    // The capture panel; null before it is built.
    virtual MainWindow* GetMainWindow() = 0;

    // Recording commands; each decides itself whether it is allowed now.
    virtual bool IsCapturing() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void StartSelectCaptureArea() const = 0;
    virtual void StartCapture(ActionSender sender) = 0;
    virtual void PauseCapture(ActionSender sender) = 0;
    virtual void ResumeCapture(ActionSender sender) = 0;
    virtual void StopCapture(bool deleteProject, ActionSender sender) = 0;
    // The running recording's length without its pauses.
    virtual Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const = 0;
    // Told before another project replaces the one in the review window.
    virtual void NotifyBeforeCloseProject() = 0;
    // A recording project folder (UTF-8 path) into the review window.
    virtual void LoadProject(const std::string& projectPath) = 0;
    virtual void TakeScreenshot(ActionSender sender) = 0;
    // 0..200, 100 is unchanged.
    virtual void SetCaptureVolume(int volume) = 0;

    // Created before any window; the route to every settings object.
    virtual boost::shared_ptr<IUserSettingsController> GetUserSettingsController() = 0;
    // Throws std::logic_error while the object does not exist yet.
    virtual StatisticsHandler& GetStatisticsHandler() = 0;
    virtual ActionController& GetActionController() = 0;
    // Owned by the controller and valid for its whole life.
    virtual IGlobalHotkeyManager* GetGlobalHotkeyManager() = 0;
    // May be called from any thread; returns at once. The recording is
    // stopped and its project deleted later on the GUI thread, which then
    // shows the message under "Capture error".
    virtual void ForceStopCaptureWithError(const QString& errorMessage) = 0;
    // The application bundle's folder: the executable's folder without its
    // last two components.
    virtual QString GetBundlePath() = 0;
    // Stores the wish, or false when the keyboard may not be listened to;
    // returns what was stored.
    virtual bool SetEnabledRecordKeystrokes(bool enabled) = 0;
    virtual bool IsEnabledRecordKeystrokes() const = 0;
};

} // namespace Pindrel
} // namespace Zolvex
