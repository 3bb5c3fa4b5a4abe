// The recorder's one application controller: it creates, owns and finally
// destroys every long-lived controller and window of the recorder, in a fixed
// order, and answers the IMainController operations. GUI thread only, apart
// from ForceStopCaptureWithError and AbandonCaptureWithError.
//
// Components that are not part of this build yet are held as null members
// and every operation copes with their absence; each has its plug-in point
// marked in MainController.cpp.
#pragma once

#include "ApplicationController/GlobalHotkeyManager.h"
#include "ApplicationController/ICountdownNotificationHandler.h"
#include "ApplicationController/IMainController.h"

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include <Zolvex/RefCount>
#include <Zolvex/Util/FunctorExecutionForwarder.h>

#include <boost/shared_ptr.hpp>

class QImage;

namespace Zolvex {
namespace Util {
class Dock;
}
namespace Pindrel {

class CountdownWindow;
class RecordingNotices;
class RecordingOpening;
struct Readability;
class IEditorWindow;
class ICaptureController;
class ICaptureSourceSettingsProvider;
struct Provider;
class SettingsDialog;

class MainController : public virtual IMainController, public virtual ICountdownNotificationHandler
{
public:
    // Makes the capture engine; the real one when empty.
    typedef std::function<ICaptureController*(IMainController*)> EngineFactory;
    // Makes the review window on the first hand-off; while there is none,
    // a finished recording is logged and the capture panel comes back.
    typedef std::function<IEditorWindow*(IMainController&)> EditorWindowFactory;

    explicit MainController(EngineFactory engineFactory = EngineFactory(),
                            EditorWindowFactory editorWindowFactory = EditorWindowFactory());
    ~MainController() override;

    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // Application commands.
    void Quit() override;
    void RequestQuit() override;
    void QuitWithoutAsking() override;
    void CheckForUpdates(bool silent) override;
    void ShowAboutDialog() override;
    void ShowSettingsDialog(int page) override;
    void ShowMainWindow() override;
    void ShowActiveWindow() override;
    void ShowMinimizedActiveWindow() override;
    QWidget* GetActiveWindow() override;
    MainWindow* GetMainWindow() override;

    // Recording commands.
    bool IsCapturing() const override;
    bool IsPaused() const override;
    void StartSelectCaptureArea() const override;
    void StartCapture(ActionSender sender) override;
    void PauseCapture(ActionSender sender) override;
    void ResumeCapture(ActionSender sender) override;
    void StopCapture(bool deleteProject, ActionSender sender) override;
    void ForceStopCaptureWithError(const QString& errorMessage) override;
    void AbandonCaptureWithError(const QString& errorMessage) override;
    Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const override;
    void NotifyBeforeCloseProject() override;
    void LoadProject(const std::string& projectPath) override;
    void LoadProject(const boost::shared_ptr<IProject>& project) override;
    bool IsLastCapturedProject() const override;
    void TakeScreenshot(ActionSender sender) override;
    void SetCaptureVolume(int volume) override;
    void DeleteProject(const boost::shared_ptr<IProject>& project) override;

    void RestartApplication() override;
    QString GetBundlePath() override;

    boost::shared_ptr<IUserSettingsController> GetUserSettingsController() override;
    boost::shared_ptr<FeedbackHandler> GetFeedbackHandler() override;
    StatisticsHandler& GetStatisticsHandler() override;
    MainMenuBar& GetMainMenuBar() override;
    ActionController& GetActionController() override;
    AbstractCaptureTrayMenu& GetCaptureTrayMenu() override;
    LinksManager* GetLinksManager() override;
    IGlobalHotkeyManager* GetGlobalHotkeyManager() override;
    boost::shared_ptr<DorunCommunication> GetDorunCommun() override;

    bool SetEnabledRecordKeystrokes(bool enabled) override;
    bool IsEnabledRecordKeystrokes() const override;

    void SetAppLocker(boost::shared_ptr<Zolvex::Util::ILocker> locker) override;
    void SetDorunCommun(boost::shared_ptr<DorunCommunication> link) override;
    SelectAreaManager* GetSelectAreaManager() override;

    // The controller's own reference count.
    virtual long AddRef() const;
    virtual long GetRefCount() const;
    // Deletes the controller when the count reaches zero; returns the count.
    virtual long Release() const;

    void ProcessCountdownNotification() override;

    // The current project's folder name up to its first dot; null without one.
    QString GetProjectName() const;
    // The recording under way, the capture's own; else the one last
    // recorded or shown. Nothing is deleted for being current.
    boost::shared_ptr<IProject> GetCurrentProject() const;
    std::string GenerateProjectPath(const std::string& folder);

    // What the recording road holds now; for the owner and tests.
    CountdownWindow* GetCountdownWindow() const { return m_countdownWindow; }
    IEditorWindow* GetEditorWindow() const { return m_editorWindow; }
    int GetScreenshotsCount() const { return m_screenshotsCount; }

    // Where the panel of `panel` size goes beside `capture` on `screen` so
    // that it does not cover it; false when no side has room.
    static bool PanelPositionOff(const QRect& capture, const QRect& screen, const QSize& panel, QPoint* pos);

    // The preferences dialog; null only while the controller is being built.
    SettingsDialog* GetSettingsDialog() const { return m_settingsDialog.get(); }

private:
    // The capture panel as a window, null while it is not built.
    QWidget* PanelWidget() const;
    void SavePanelGeometry();
    void RestorePanelGeometry();
    void CreateUpdateCheckHandler();
    void QuitApplication(bool mayAskFeedback);
    // The question before quitting while recording; false when the user
    // goes on recording. A discarded recording is gone when it returns.
    bool AskToEndRecording();
    // Whether the recording's project stays. After an engine error (a
    // message) it stays when its file holds something readable.
    bool DoStopCapture(bool deleteProject, ActionSender sender, const std::string& errorMessage);
    // Undoes a start that failed half-way: the user is back where he began.
    void RollBackFailedStart(const boost::shared_ptr<IProject>& started);
    // The error stop on the GUI thread; `keepNothing` deletes the recording
    // whatever its file holds.
    void StopOnEngineError(const QString& errorMessage, bool keepNothing);
    // What a start did before the recording began, undone, the folder it
    // made (`started`, when there is one) included; the windows are left as
    // they are.
    void UndoStart(const boost::shared_ptr<IProject>& started);
    void DeleteCountdownWindow();
    // Whether the program is quitting: a start at `where` then goes no further.
    bool StartRefusedByQuit(const char* where) const;
    // From the start's countdown to the stop.
    bool IsRecordingUnderWay() const;
    // Shows the project in the review window. A recording still being
    // completed may not be readable yet (its encoders have not written the
    // file's header): the window opens empty, and is filled and lets it be
    // saved once it is.
    void ShowInReviewWindow(const boost::shared_ptr<IProject>& project, bool recordingComplete);
    // Hands the project to the review window, whose loading runs the event
    // loop: a start that comes meanwhile (`startCame`, set also when the
    // loading throws) is made once the caller is done.
    void LoadIntoReviewWindow(const boost::shared_ptr<IProject>& project, bool& startCame);
    // Makes the start once the caller has returned to the event loop.
    void StartAfterCaller(ActionSender sender);
    // Ends the opening under way, if any: keys and clicks reach the recorder
    // again. Whether a start came meanwhile, and which.
    bool EndOpening(ActionSender* start);
    // What follows the reading of a recording opened from disk (`read`: it
    // was read to the end): it is shown, or offered for deletion, or left
    // for a start that came meanwhile.
    void ShowOpenedRecording(bool read, const boost::shared_ptr<IProject>& project, const Readability& readable,
                             const std::string& projectPath);
    // A recording opened from disk that is empty or cannot be read: says so
    // and, when `deletable` (nothing in it plays), deletes it if the user
    // agrees; the panel is shown again.
    void OfferToDeleteUnreadable(const boost::shared_ptr<IProject>& project, const QString& reason,
                                 bool deletable = true);
    // Opens the last recording again in the review window once its file has
    // been completed in the background.
    void ReloadWhenRecordingComplete(const boost::shared_ptr<IProject>& project);
    // Stands in for the area windows' choice when none was made.
    void ChooseScreenWhenNoTarget();
    void KeepPanelOffCaptureArea(const Provider& target);
    // What a recording of the target films.
    static QRect CaptureRect(const Provider& target);
    // Quick-saves a screenshot while recording; a failure is told without
    // stopping the recording.
    void QuickSaveScreenshot(const QImage& image, const QString& base);

    // Members in construction order; the destructor runs in reverse.
    Zolvex::RefCountImpl m_refCount;
    LinksManager* m_linksManager;
    // The recording last started or shown, for the accessors above only.
    boost::shared_ptr<IProject> m_currentProject;
    boost::shared_ptr<IUserSettingsController> m_userSettingsController;
    boost::shared_ptr<ICaptureSourceSettingsProvider> m_captureSourceSettingsProvider;
    ICaptureController* m_captureController;
    IEditorWindow* m_editorWindow;
    EditorWindowFactory m_editorWindowFactory;
    SelectAreaManager* m_selectAreaManager;
    boost::shared_ptr<MainWindow> m_mainWindow;
    MainMenuBar* m_mainMenuBar;
    ActionController* m_actionController;
    CountdownWindow* m_countdownWindow;
    AbstractCaptureTrayMenu* m_captureTrayMenu;
    boost::shared_ptr<FeedbackHandler> m_feedbackHandler;
    boost::shared_ptr<Zolvex::Util::Dock> m_dock;
    StatisticsHandler* m_statisticsHandler;
    boost::shared_ptr<SettingsDialog> m_settingsDialog;
    GlobalHotkeyManager m_globalHotkeyManager;
    QWidget* m_activeWindow;
    bool m_screenshotInProgress;
    int m_screenshotsCount;
    // What the running recording films; kept clear of notices.
    QRect m_recordedArea;
    std::unique_ptr<RecordingNotices> m_notices;
    // The opening of a recording from disk under way; null when none is.
    RecordingOpening* m_opening = nullptr;
    // The review window is loading a recording, and the start that came
    // meanwhile (`m_startCame`), if any.
    bool m_reviewLoading = false;
    bool m_startCame = false;
    ActionSender m_startAfterLoad = Bar;
    // Set once the program quits, for good: no recording starts after it,
    // whatever start was already on its way (queued, or waiting on a box).
    bool m_quitting = false;
    Zolvex::Util::FunctorExecutionForwarder m_forwarder;
    boost::shared_ptr<Zolvex::Util::ILocker> m_appLocker;
    boost::shared_ptr<DorunCommunication> m_dorunCommun;
};

} // namespace Pindrel
} // namespace Zolvex
