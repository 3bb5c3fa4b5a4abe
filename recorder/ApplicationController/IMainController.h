// The recorder's application controller as its windows, dialogs and the
// capture engine see it. Everything runs on the GUI thread except
// ForceStopCaptureWithError and AbandonCaptureWithError.
#pragma once

#include "Utils/SteadyTime.h"

#include <QString>
#include <boost/shared_ptr.hpp>
#include <string>

class QWidget;

namespace Zolvex {
namespace App {
class DorunCommunication;
}
namespace Util {
class ILocker;
}
namespace Pindrel {

class AbstractCaptureTrayMenu;
class ActionController;
class FeedbackHandler;
class IGlobalHotkeyManager;
class IProject;
class IUserSettingsController;
class LinksManager;
class MainMenuBar;
class MainWindow;
class SelectAreaManager;
class StatisticsHandler;

using Zolvex::App::DorunCommunication;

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

    // Application commands. Quit ends the program, with the feedback prompt
    // where it is due; RequestQuit is the user's command, which asks first
    // while a recording runs or is being saved; QuitWithoutAsking is the quit
    // the desktop asks for (a signal): nothing waits on the user. Quitting
    // stops a running recording and keeps it.
    virtual void Quit() = 0;
    virtual void RequestQuit() = 0;
    virtual void QuitWithoutAsking() = 0;
    virtual void CheckForUpdates(bool silent) = 0;
    virtual void ShowAboutDialog() = 0;
    // page -1 keeps the tab that was current.
    virtual void ShowSettingsDialog(int page) = 0;
    virtual void ShowMainWindow() = 0;
    virtual void ShowActiveWindow() = 0;
    virtual void ShowMinimizedActiveWindow() = 0;
    // May be null.
    virtual QWidget* GetActiveWindow() = 0;
    // The capture panel; null until it is built.
    virtual MainWindow* GetMainWindow() = 0;

    // Recording commands; each decides itself whether it is allowed now.
    virtual bool IsCapturing() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void StartSelectCaptureArea() const = 0;
    virtual void StartCapture(ActionSender sender) = 0;
    virtual void PauseCapture(ActionSender sender) = 0;
    virtual void ResumeCapture(ActionSender sender) = 0;
    virtual void StopCapture(bool deleteProject, ActionSender sender) = 0;
    // May be called from any thread; returns at once. The recording is
    // stopped later on the GUI thread, which keeps what its file holds up to
    // the error (a file with nothing readable is deleted with its project)
    // and then shows the message under "Capture error".
    virtual void ForceStopCaptureWithError(const QString& errorMessage) = 0;
    // The same for a recording that never truly started (its picture never
    // came): nothing of it is kept, as after a start that failed.
    virtual void AbandonCaptureWithError(const QString& errorMessage) { ForceStopCaptureWithError(errorMessage); }
    virtual Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const = 0;
    virtual void NotifyBeforeCloseProject() = 0;
    virtual void LoadProject(const std::string& projectPath) = 0;
    virtual void LoadProject(const boost::shared_ptr<IProject>& project) = 0;
    virtual bool IsLastCapturedProject() const = 0;
    virtual void TakeScreenshot(ActionSender sender) = 0;
    virtual void SetCaptureVolume(int volume) = 0;
    // Deletes that recording's folder, whichever is current; never the one
    // being recorded, nor the projects folder. It is current no more.
    virtual void DeleteProject(const boost::shared_ptr<IProject>& project) = 0;

    virtual void RestartApplication() = 0;
    // The application bundle's folder: the executable's folder without its
    // last two components.
    virtual QString GetBundlePath() = 0;

    // Accessors; none creates anything. The reference accessors throw
    // std::logic_error while their object does not exist.
    virtual boost::shared_ptr<IUserSettingsController> GetUserSettingsController() = 0;
    virtual boost::shared_ptr<FeedbackHandler> GetFeedbackHandler() = 0;
    virtual StatisticsHandler& GetStatisticsHandler() = 0;
    virtual MainMenuBar& GetMainMenuBar() = 0;
    virtual ActionController& GetActionController() = 0;
    virtual AbstractCaptureTrayMenu& GetCaptureTrayMenu() = 0;
    virtual LinksManager* GetLinksManager() = 0;
    // Owned by the controller and valid for its whole life.
    virtual IGlobalHotkeyManager* GetGlobalHotkeyManager() = 0;
    // Empty until main hands the editor link over.
    virtual boost::shared_ptr<DorunCommunication> GetDorunCommun() = 0;

    // Asks for keyboard access first when turning it on; returns the stored value.
    virtual bool SetEnabledRecordKeystrokes(bool enabled) = 0;
    virtual bool IsEnabledRecordKeystrokes() const = 0;

    virtual void SetAppLocker(boost::shared_ptr<Zolvex::Util::ILocker> locker) = 0;
    virtual void SetDorunCommun(boost::shared_ptr<DorunCommunication> link) = 0;
    virtual SelectAreaManager* GetSelectAreaManager() = 0;
};

} // namespace Pindrel
} // namespace Zolvex
