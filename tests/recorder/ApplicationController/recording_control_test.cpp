/*
 * Drives the recorder's main controller through a capture's life (idle, countdown, recording,
 * paused, review and back) and checks, after each command, the action state, the panel's row, the
 * tray, the area windows, the fake engine's call log and the project folders on disk. Each fixture
 * test first calls Make: as these tests use it, the first flag turns the countdown on and the
 * second provides a review window that a stop hands the recording to. Failures are injected
 * through the fake engine's failInitialize and failStart hooks, and messages land in the fixture's
 * alerts list. Queued or delayed effects are awaited with the QTRY macros, which run the event
 * loop until the condition holds. A plain test covers where the panel is placed, and the last test
 * runs its own X server to make a hotkey collide.
 */
#include "settings_fixture.h"

#include "RecordingControlFixture.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/MainController.h"
#include "ApplicationController/MainMenuBar.h"
#include "CaptureProject/Project.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/Area/HighlightAreaWindow.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/CountdownWindow/CountdownWindow.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/MainWindow/TimerOptionsWidget.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/TrayMenu/CaptureTrayMenu.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Tracking/ApplicationTracker.h>

#include <QAbstractButton>
#include <QJsonObject>
#include <QJsonDocument>
#include <QComboBox>
#include "PrivateXServer.h"
#include "XClient.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QTest>

#include <stdexcept>
#include <thread>
#include "../../support/qt_checks.h"

using namespace Zolvex::Pindrel;
using ZvTest::FakeEditorWindow;
using ZvTest::FakeEngine;

// Without a countdown, StartCapture does all of its work before it returns, so every phase can be
// checked right after the call that enters it.
TEST_F(RecordingControlTest, WithoutCountdownTheStartIsSynchronousAndEveryPhaseHoldsItsRow)
{
    // No countdown, and a review window that takes over after a normal stop.
    Make(false, true);
    // idle
    EXPECT_EQ(ActionController::Idle, State());
    EXPECT_EQ(Idle, Panel());
    EXPECT_FALSE(Tray().IsShown());

    // The engine gets "initialize" then "start" inside this call, and no countdown window is
    // created. The first folder is numbered 1 because the projects folder starts empty.
    controller->StartCapture(IMainController::Bar);
    // recording, already when StartCapture returns
    EXPECT_EQ((std::vector<std::string>{"initialize", "start"}), engine->calls);
    EXPECT_EQ(ActionController::Capture, State());
    EXPECT_EQ(Recording, Panel());
    EXPECT_TRUE(controller->GetMainWindow()->isVisible());
    EXPECT_TRUE(Tray().IsShown());
    EXPECT_EQ(AbstractCaptureTrayMenu::Recording, Tray().GetCaptureState());
    EXPECT_EQ(nullptr, controller->GetCountdownWindow());
    EXPECT_EQ(QStringList{"PindrelProject1.zpnproj"}, ProjectFolders());
    EXPECT_EQ(QString("PindrelProject1"), controller->GetProjectName());
    SelectAreaManager& areas = *controller->GetSelectAreaManager();
    EXPECT_EQ(SelectAreaManager::AreaMode::Recording, areas.CurrentAreaMode());
    EXPECT_TRUE(areas.GetHighlightWindow()->IsShown());

    // Pausing keeps the action state at Capture: only the area mode, the tray state and the tray
    // item's icon change, and the icon now offers record, which resumes.
    controller->PauseCapture(IMainController::Hotkey);
    // paused
    EXPECT_EQ(SelectAreaManager::AreaMode::Paused, areas.CurrentAreaMode());
    EXPECT_TRUE(controller->IsPaused());
    EXPECT_EQ(ActionController::Capture, State());
    EXPECT_EQ(AbstractCaptureTrayMenu::Paused, Tray().GetCaptureState());
    EXPECT_EQ(QString(":/TrayMenu/record.png"), Tray().PauseItemIconPath());

    controller->ResumeCapture(IMainController::Hotkey);
    // recording again
    EXPECT_EQ(SelectAreaManager::AreaMode::Recording, areas.CurrentAreaMode());
    EXPECT_FALSE(controller->IsPaused());
    EXPECT_EQ(ActionController::Capture, State());
    EXPECT_EQ(AbstractCaptureTrayMenu::Recording, Tray().GetCaptureState());
    EXPECT_EQ(QString(":/TrayMenu/pause.png"), Tray().PauseItemIconPath());

    // A false first argument keeps what was recorded; the next test passes true to discard it.
    controller->StopCapture(false, IMainController::Hotkey);
    // reviewing
    EXPECT_EQ("stop", engine->calls.back());
    EXPECT_EQ(ActionController::Preview, State());
    EXPECT_EQ(Idle, Panel());
    EXPECT_FALSE(controller->GetMainWindow()->isVisible());
    EXPECT_EQ(SelectAreaManager::AreaMode::Modify, areas.CurrentAreaMode());
    EXPECT_FALSE(areas.IsVisible()) << "the area windows go with the panel";
    EXPECT_FALSE(Tray().IsShown());
    // ASSERT rather than EXPECT, because editor is dereferenced on the following lines.
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(editor->visible);
    // The review window is given the very project object that the engine recorded into, which is
    // what makes it the last captured project.
    EXPECT_EQ(engine->project, editor->project);
    EXPECT_TRUE(controller->IsLastCapturedProject());
    EXPECT_EQ(QStringList{"PindrelProject1.zpnproj"}, ProjectFolders()) << "a finished recording stays";
    EXPECT_TRUE(alerts.empty());

    // A second recording from the review window hides it and gets the next folder.
    controller->StartCapture(IMainController::Menu);
    EXPECT_FALSE(editor->visible);
    EXPECT_EQ(ActionController::Capture, State());
    // The number goes up to 2 because folder 1 stays after a finished recording.
    EXPECT_EQ(QString("PindrelProject2"), controller->GetProjectName());
}

TEST_F(RecordingControlTest, StopWithDeleteRemovesTheFolderAndShowsThePanelAgain)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    ASSERT_EQ(1, ProjectFolders().size());
    // Discarding skips the review: the state goes straight back to Idle, and the panel and area
    // frame come back.
    controller->StopCapture(true, IMainController::Bar);
    EXPECT_EQ(ActionController::Idle, State());
    EXPECT_EQ(Idle, Panel());
    EXPECT_TRUE(controller->GetMainWindow()->isVisible());
    EXPECT_EQ(SelectAreaManager::AreaMode::Modify, controller->GetSelectAreaManager()->CurrentAreaMode());
    EXPECT_TRUE(controller->GetSelectAreaManager()->IsVisible()) << "the area frame comes back with the panel";
    EXPECT_TRUE(ProjectFolders().isEmpty());
    EXPECT_EQ(nullptr, editor) << "nothing to review";
    // The current project pointer is tested as a boolean: it is empty after a discard.
    EXPECT_FALSE(controller->GetCurrentProject());
}

// With no review window, a normal stop ends in Idle with the panel shown, and the recording stays
// the current project.
TEST_F(RecordingControlTest, WithoutAReviewWindowTheFinishedRecordingStaysAndThePanelComesBack)
{
    Make(false, false);
    controller->StartCapture(IMainController::Bar);
    controller->StopCapture(false, IMainController::Tray);
    EXPECT_EQ(ActionController::Idle, State());
    EXPECT_TRUE(controller->GetMainWindow()->isVisible());
    EXPECT_EQ(QStringList{"PindrelProject1.zpnproj"}, ProjectFolders());
    EXPECT_EQ(engine->project, controller->GetCurrentProject());
}

// With the countdown on, the start is split: the engine is initialized and the countdown window
// shows 5, and only the fifth tick starts the engine.
TEST_F(RecordingControlTest, CountdownOfFiveIgnoresCommandsAndStartsAtTheFifthTick)
{
    Make(true, false);
    controller->GetMainWindow()->m_timerOptionsWidget->SetDurationLimit(3);
    controller->StartCapture(IMainController::Hotkey);
    // preparing
    CountdownWindow* window = controller->GetCountdownWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->isVisible());
    // ModalBlock is the state that makes the controller ignore the commands sent in the loop
    // below. The tray stays hidden until the recording starts.
    EXPECT_EQ(ActionController::ModalBlock, State());
    EXPECT_EQ(Starting, Panel());
    EXPECT_FALSE(Tray().IsShown());
    EXPECT_EQ(QString("5"), window->CountText());
    EXPECT_EQ(QString("Finish: Ctrl+Alt+2"), window->HotkeyText(2));

    QStringList shown;
    // Four ticks, each after pause, stop and start commands that must have no effect, so the count
    // reads 4, 3, 2, 1 and the engine is never told to start.
    for (int tick = 0; tick < 4; ++tick) {
        // Commands during the countdown change nothing.
        controller->PauseCapture(IMainController::Hotkey);
        controller->StopCapture(false, IMainController::Hotkey);
        controller->StartCapture(IMainController::Hotkey);
        Tick();
        shown << window->CountText();
    }
    EXPECT_EQ(QStringList({"4", "3", "2", "1"}), shown);
    // Initialization happens when the countdown begins, and the start waits for its end.
    EXPECT_EQ((std::vector<std::string>{"initialize"}), engine->calls);
    EXPECT_EQ(ActionController::ModalBlock, State());

    // A QPointer turns null when its QObject is destroyed, so it can watch the window after the
    // controller drops it.
    QPointer<CountdownWindow> guarded(window);
    // The fifth tick ends the countdown: the engine starts, the controller forgets the window and
    // the tray appears.
    Tick();
    EXPECT_EQ(nullptr, controller->GetCountdownWindow());
    EXPECT_EQ((std::vector<std::string>{"initialize", "start"}), engine->calls);
    EXPECT_EQ(ActionController::Capture, State());
    EXPECT_EQ(Recording, Panel());
    EXPECT_TRUE(Tray().IsShown());
    // Disposed of later, not inside its own tick.
    QTRY_VERIFY(guarded.isNull());
}

TEST_F(RecordingControlTest, ErrorFromAnEngineThreadStopsOnTheGuiThreadAndDeletesAFolderWithNothingReadable)
{
    // The fake engine's file holds no media.
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    ASSERT_TRUE(controller->IsCapturing());
    // The error is raised from a thread other than the GUI thread; join makes sure the call has
    // returned before the state is checked.
    std::thread engineThread([this] { controller->ForceStopCaptureWithError("The disk is full."); });
    engineThread.join();
    // The stop is only queued for the GUI thread, so capture is still running until the event loop
    // runs.
    EXPECT_TRUE(controller->IsCapturing()) << "nothing happens on the engine's thread";

    // Running the event loop lets the queued stop run; it shows exactly one alert with the error's
    // title and text.
    QTRY_COMPARE(alerts.size(), size_t(1));
    EXPECT_EQ(QString("Capture error"), alerts[0].title);
    EXPECT_EQ(QString("The disk is full."), alerts[0].text);
    EXPECT_FALSE(controller->IsCapturing());
    // The fake engine records whether its stop was called on the GUI thread.
    EXPECT_TRUE(engine->stoppedOnGuiThread);
    // Because nothing in the folder can be read, the folder is removed and no review window opens,
    // even though one is available.
    EXPECT_TRUE(ProjectFolders().isEmpty());
    EXPECT_EQ(ActionController::Idle, State());
    EXPECT_EQ(Idle, Panel());
    EXPECT_TRUE(controller->GetMainWindow()->isVisible());
    EXPECT_FALSE(Tray().IsShown());
    EXPECT_EQ(nullptr, editor);
}

TEST_F(RecordingControlTest, ErrorDuringTheCountdownLeavesTheRecorderIdle)
{
    Make(true, false);
    controller->StartCapture(IMainController::Bar);
    ASSERT_NE(nullptr, controller->GetCountdownWindow());
    // Called on the GUI thread this time; the alert is still awaited through the event loop, so
    // the check holds whether it comes at once or queued.
    controller->ForceStopCaptureWithError("No screen.");
    QTRY_COMPARE(alerts.size(), size_t(1));
    EXPECT_EQ(nullptr, controller->GetCountdownWindow());
    EXPECT_EQ(ActionController::Idle, State());
    EXPECT_EQ(Idle, Panel());
    EXPECT_TRUE(ProjectFolders().isEmpty());
    // The engine was initialized at the countdown's start but never started.
    EXPECT_EQ((std::vector<std::string>{"initialize"}), engine->calls);

    // An error that finds nothing running leaves the state it found.
    controller->ForceStopCaptureWithError("late");
    // An error with nothing to stop still gives its alert, and the state stays Idle.
    QTRY_COMPARE(alerts.size(), size_t(2));
    EXPECT_EQ(ActionController::Idle, State());
}

TEST_F(RecordingControlTest, FailedStartsAlertAndRollBackToIdle)
{
    using Zolvex::Proc::ProcessingError;
    // Each case pairs a throwing initialize with the text that the alert must begin with.
    struct Case
    {
        std::function<void()> fail;
        QString text;
    };
    // Two ProcessingExceptions tagged with error codes (the second also with a codec id) and a
    // plain std::runtime_error. The expected texts are the user messages the controller must map
    // them to.
    const Case cases[] = {
        {[] { throw Zolvex::Proc::ProcessingException() << ProcessingError::TagErrorCode(7); },
         "This recording cannot be saved as an audio file, as it was captured without sound"},
        {[] {
             throw Zolvex::Proc::ProcessingException()
                 << ProcessingError::TagErrorCode(ProcessingError::ERROR_NO_ENCODER)
                 << ProcessingError::TagCodecId("mp3");
         },
         "The necessary MP3 codec could not be found."},
        {[] { throw std::runtime_error("no access"); },
         "Invalid destination path. Can't access the specified output folder"},
    };
    // A fresh controller per case, and alerts is cleared so the count below refers to this case
    // only.
    for (const Case& c : cases) {
        Make(false, false);
        alerts.clear();
        // The fake engine's initialize calls this hook and lets its exception escape into
        // StartCapture.
        engine->failInitialize = c.fail;
        controller->StartCapture(IMainController::Bar);
        ASSERT_EQ(1u, alerts.size()) << c.text.toStdString();
        // startsWith because the alert may add more text after the mapped message.
        EXPECT_TRUE(alerts[0].text.startsWith(c.text)) << alerts[0].text.toStdString();
        EXPECT_EQ(ActionController::Idle, State());
        EXPECT_EQ(Idle, Panel());
        EXPECT_TRUE(controller->GetMainWindow()->isVisible());
        // The folder made for the start is removed again when initialization fails.
        EXPECT_TRUE(ProjectFolders().isEmpty()) << "the empty folder is undone";
        EXPECT_FALSE(controller->IsCapturing());
        // The next start works.
        engine->failInitialize = nullptr;
        // With the hook cleared, a new start must succeed, showing that the failure left nothing
        // behind that blocks it.
        controller->StartCapture(IMainController::Bar);
        EXPECT_TRUE(controller->IsCapturing());
        controller->StopCapture(true, IMainController::Bar);
        // Releasing the controller before the next Make builds the next case's one.
        controller.reset();
    }
}

// Whatever fails when the countdown ends and the engine starts reaches the
// user as a message, with or without the countdown: no exception leaves the
// countdown's timer, and the start is undone with its project folder.
TEST_F(RecordingControlTest, AFailureAtTheEnginesStartIsToldAndUndone)
{
    // Three kinds of thrown value: a Zolvex::Exception with a description, a std::runtime_error
    // with the same text, and an int, which carries no message at all.
    const std::function<void()> failures[] = {
        [] {
            throw Zolvex::Exception() << Zolvex::TagDescription("Can't start recording from \"Microphone\": "
                                                                "No such entity");
        },
        [] { throw std::runtime_error("Can't start recording from \"Microphone\": No such entity"); },
        [] { throw 42; },
    };
    // Each failure is run with and without the countdown: six runs, each one ending with a clean
    // recording.
    for (bool countdown : {true, false}) {
        for (const std::function<void()>& fail : failures) {
            SCOPED_TRACE(countdown ? "with countdown" : "without countdown");
            Make(countdown, true);
            alerts.clear();
            engine->failStart = fail;
            controller->StartCapture(IMainController::Hotkey);
            // With the countdown, the fifth tick is where the engine starts and failStart fires;
            // ASSERT_NO_THROW checks that nothing escapes the timer tick. Without the countdown
            // the loop condition is false at once and the failure happens inside StartCapture.
            for (int i = 0; i < 5 && countdown; ++i)
                ASSERT_NO_THROW(Tick());
            ASSERT_EQ(1u, alerts.size());
            EXPECT_EQ(QString("Capture error"), alerts[0].title);
            EXPECT_TRUE(alerts[0].text.startsWith("The recording could not start")) << alerts[0].text.toStdString();
            // The element's address picks out the int case, whose alert cannot contain the
            // engine's text.
            if (&fail != &failures[2])
                EXPECT_TRUE(alerts[0].text.contains("No such entity")) << alerts[0].text.toStdString();
            // A start failure must not be reported with the destination path message that an
            // initialize failure gets.
            EXPECT_FALSE(alerts[0].text.contains("destination path")) << alerts[0].text.toStdString();
            EXPECT_EQ(nullptr, controller->GetCountdownWindow());
            EXPECT_EQ(ActionController::Idle, State());
            EXPECT_EQ(Idle, Panel());
            EXPECT_TRUE(controller->GetMainWindow()->isVisible());
            EXPECT_FALSE(Tray().IsShown());
            EXPECT_TRUE(ProjectFolders().isEmpty()) << "no folder is left of the start";
            EXPECT_EQ(nullptr, editor);

            // The next start works.
            engine->failStart = nullptr;
            controller->StartCapture(IMainController::Hotkey);
            for (int i = 0; i < 5 && countdown; ++i)
                Tick();
            EXPECT_EQ(ActionController::Capture, State());
            controller->StopCapture(false, IMainController::Hotkey);
            // One folder after a good recording shows that the failed start left none of its own.
            EXPECT_EQ(1u, ProjectFolders().size());
            controller.reset();
            // editor is cleared and the projects folder removed so the next run's checks on editor
            // and ProjectFolders start from nothing.
            editor = nullptr;
            QDir(projects).removeRecursively();
        }
    }
}

TEST_F(RecordingControlTest, TrayItemsDriveTheRecording)
{
    Make(false, false);
    controller->StartCapture(IMainController::Bar);
    // The same tray item pauses and then resumes, and the stop item ends the capture and hides the
    // tray.
    Tray().ClickPause();
    EXPECT_TRUE(controller->IsPaused());
    Tray().ClickPause();
    EXPECT_FALSE(controller->IsPaused()) << "the paused item resumes";
    Tray().ClickStop();
    EXPECT_FALSE(controller->IsCapturing());
    EXPECT_FALSE(Tray().IsShown());
}

TEST_F(RecordingControlTest, ReviewHandOffCountsShotsAndNotifiesOnlyForTheLatestRecording)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    controller->StopCapture(false, IMainController::Bar);
    ASSERT_NE(nullptr, editor);
    // No screenshots were taken during this recording, so the review window is told zero.
    EXPECT_EQ(0, editor->screenshots);
    // The review window is notified only while it shows the last captured project.
    controller->NotifyBeforeCloseProject();
    EXPECT_EQ(1, editor->notices);

    // An older project by path: another object, so no notice.
    const QString older = projects + "PindrelProject1.zpnproj";
    // Loading by path builds a new project object for the same folder, so it no longer counts as
    // the last captured project and the notice count stays at 1.
    MakeReadable(older);
    FakeEditorWindow* first = editor;
    controller->LoadProject(older.toStdString());
    EXPECT_EQ(first, editor) << "the window is reused";
    // Two loads: one from the stop's hand-off and one from this call, both in the same window.
    EXPECT_EQ(2, editor->loads);
    EXPECT_FALSE(controller->IsLastCapturedProject());
    controller->NotifyBeforeCloseProject();
    EXPECT_EQ(1, editor->notices);

    // A busy review window refuses a new start.
    editor->converting = true;
    controller->StartCapture(IMainController::Bar);
    EXPECT_FALSE(controller->IsCapturing());
    EXPECT_EQ(ActionController::Preview, State());

    // A path with no project behind it makes LoadProject throw instead of loading.
    EXPECT_THROW(controller->LoadProject((projects + "missing").toStdString()), std::exception);
}

TEST_F(RecordingControlTest, QuitWhileTheRecordingIsBeingSavedAsksFirst)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    controller->StopCapture(false, IMainController::Bar);
    ASSERT_NE(nullptr, editor);
    // Marking the review window as converting is what makes quitting ask before it ends anything.
    editor->converting = true;
    // The panel stands for the program: the quit command closes it.
    MainWindow* panel = controller->GetMainWindow();
    // The panel is shown so the quit command has a visible window to close.
    panel->show();
    QAction* quit = panel->findChild<QAction*>("actionQuit_Zolvex_Pindrel");
    ASSERT_NE(nullptr, quit);

    // The user keeps the conversion going: nothing ends.
    quit->trigger();
    // The fake review window is asked once and answers to keep going, so the panel stays, the
    // state stays Preview and the project file stays on disk.
    EXPECT_EQ(1, editor->quitQuestions);
    EXPECT_TRUE(panel->isVisible()) << "quit without asking";
    EXPECT_EQ(ActionController::Preview, State());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(editor->project->GetProjectPath())));
}

// The path that ChosenProject returns, set by each step of the test before it triggers the open
// action.
QString g_chosenProject;

// Installed through MainMenuBar::SetProjectChooser in place of the project-choosing dialog; it
// ignores all four arguments and returns g_chosenProject.
QString ChosenProject(QWidget*, const QString&, const QString&, const QString&)
{
    return g_chosenProject;
}

TEST_F(RecordingControlTest, OpenCapturedFileTakesOnlyARecordingsFolderAndDeleteKeepsTheOthers)
{
    Make(false, true);
    // Two recordings in the projects folder.
    for (const char* name : {"PindrelProject1.zpnproj/", "PindrelProject2.zpnproj/"}) {
        boost::shared_ptr<IProject> project = Project::CreateProject((projects + name).toStdString());
        WriteRecording(projects + name + "video_1.zrec");
        project->AddVideoSourcePath("video_1.zrec");
    }
    ASSERT_TRUE(QDir().mkpath(projects + "PindrelProject3.zpnproj"));
    const QString recording1 = projects + "PindrelProject1.zpnproj/video_1.zrec";
    const QString recording2 = projects + "PindrelProject2.zpnproj/video_1.zrec";
    QAction* open = controller->GetMainWindow()->findChild<QAction*>("actionOpen_Captured_File");
    ASSERT_NE(nullptr, open);
    // Installed here and reset to null at the end, so later tests get the usual chooser.
    MainMenuBar::SetProjectChooser(&ChosenProject);

    // The dialog accepted without a choice gives its folder: the projects
    // folder itself. Nor is a folder without a recording one.
    for (const QString& chosen : {projects, projects.chopped(1), projects + "PindrelProject3.zpnproj", dir.path()}) {
        SCOPED_TRACE(chosen.toStdString());
        alerts.clear();
        g_chosenProject = chosen;
        open->trigger();
        ASSERT_EQ(1u, alerts.size());
        EXPECT_TRUE(alerts[0].text.contains("is not a recording")) << alerts[0].text.toStdString();
        EXPECT_EQ(nullptr, editor) << "nothing is loaded";
        EXPECT_EQ(ActionController::Idle, State());
    }
    // A rejected choice must not leave a project file in the chosen folder.
    EXPECT_FALSE(QFileInfo::exists(projects + "project.zpnproj")) << "a project file written into the folder";
    EXPECT_FALSE(QFileInfo::exists(projects + "PindrelProject3.zpnproj/project.zpnproj"));
    // No project of that folder's became current.
    EXPECT_FALSE(controller->GetCurrentProject());
    EXPECT_TRUE(QFileInfo::exists(recording1));
    EXPECT_TRUE(QFileInfo::exists(recording2));

    // A recording's folder opens; its Delete takes that one only.
    alerts.clear();
    // A folder holding a recording opens without an alert, in a newly made review window, so it
    // counts one load.
    g_chosenProject = projects + "PindrelProject2.zpnproj";
    open->trigger();
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(1, editor->loads);
    EXPECT_EQ(ActionController::Preview, State());
    // Deleting the opened project removes only its folder; the other recording survives.
    controller->DeleteProject(editor->project);
    EXPECT_FALSE(QFileInfo::exists(projects + "PindrelProject2.zpnproj"));
    EXPECT_TRUE(QFileInfo::exists(recording1));
    MainMenuBar::SetProjectChooser(nullptr);
}

TEST_F(RecordingControlTest, DeleteNeverTakesTheProjectsFolder)
{
    Make(false, true);
    // Even named like a project and holding nothing but a project file.
    projects = dir.filePath("Captures.zpnproj") + "/";
    general->SetProjectsFolderPath(projects);
    ASSERT_TRUE(QDir().mkpath(projects));
    const boost::shared_ptr<IProject> folder = Project::OpenProject(projects.toStdString());
    controller->LoadProject(folder);
    controller->DeleteProject(folder);
    // The folder is still there after the delete.
    EXPECT_TRUE(QFileInfo(projects).isDir());
}

TEST_F(RecordingControlTest, ARecordingCompletedAfterItsStopIsOpenedAgainInTheReviewWindow)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    // With stopComplete false, the stop returns before the recording is finished; the review
    // window loads it once, and once the engine reports completion it is loaded a second time
    // within three seconds.
    engine->stopComplete = false;
    controller->StopCapture(false, IMainController::Bar);
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(1, editor->loads);
    engine->stopComplete = true;
    QTRY_COMPARE_WITH_TIMEOUT(editor->loads, 2, 3000);
    EXPECT_EQ(engine->project, editor->project);

    // A project opened meanwhile is left alone.
    controller->StartCapture(IMainController::Bar);
    engine->stopComplete = false;
    controller->StopCapture(false, IMainController::Bar);
    // The third stop gives a third load, and the unfinished recording is not marked complete.
    EXPECT_EQ(3, editor->loads);
    EXPECT_FALSE(editor->complete);
    MakeReadable(projects + "PindrelProject1.zpnproj");
    // Opening the earlier, finished recording meanwhile makes the fourth load, marked complete.
    controller->LoadProject((projects + "PindrelProject1.zpnproj").toStdString());
    EXPECT_EQ(4, editor->loads);
    EXPECT_TRUE(editor->complete) << "a finished recording opened meanwhile can be saved";
    engine->stopComplete = true;
    // The wait is for the main window's child timer named reviewReloadPoll to go away. The load
    // count stays at 4, so the completion does not replace the project the user opened.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->GetMainWindow()->findChild<QTimer*>("reviewReloadPoll"), 3000);
    EXPECT_EQ(4, editor->loads);

    // A stop that completes while the window opens the unfinished file.
    controller->StartCapture(IMainController::Bar);
    engine->stopComplete = false;
    // Completion is set from inside the load itself, so the fifth load reads the file while it is
    // still unfinished and a sixth load must follow.
    editor->onLoad = [this]() { engine->stopComplete = true; };
    controller->StopCapture(false, IMainController::Bar);
    editor->onLoad = nullptr;
    EXPECT_EQ(5, editor->loads);
    QTRY_COMPARE_WITH_TIMEOUT(editor->loads, 6, 3000);
}

TEST_F(RecordingControlTest, ARecordingNotReadableBeforeItIsCompleteOpensOnceItIs)
{
    // On a loaded machine the encoders may not have written the file's
    // header when the stop returns: opening it fails until they have.
    Make(false, true);
    // A first recording creates the review window, so the second stop reuses that window and its
    // load counter.
    controller->StartCapture(IMainController::Hotkey);
    controller->StopCapture(false, IMainController::Hotkey);
    ASSERT_NE(nullptr, editor);
    controller->StartCapture(IMainController::Hotkey);
    ASSERT_EQ(ActionController::Capture, State());
    engine->stopComplete = false;
    // While the recording is incomplete, loading throws, as opening a file whose header is not yet
    // written would.
    editor->onLoad = [this]() {
        if (!engine->stopComplete)
            throw std::runtime_error("Invalid data found when processing input");
    };
    controller->StopCapture(false, IMainController::Hotkey);
    ASSERT_NE(nullptr, editor);
    // The failed load gives no alert: the window is shown and the state is Preview.
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(editor->visible) << "the review window opens while the file is completed";
    EXPECT_FALSE(controller->GetMainWindow()->isVisible());
    EXPECT_EQ(ActionController::Preview, State());
    // The attempt that threw is counted as the second load.
    EXPECT_EQ(2, editor->loads);
    EXPECT_FALSE(editor->complete) << "nothing is saved of the file before it is complete";
    engine->stopComplete = true;
    // After completion the recording is loaded again, this time successfully, and is marked
    // complete.
    QTRY_COMPARE_WITH_TIMEOUT(editor->loads, 3, 3000);
    EXPECT_EQ(engine->project, editor->project);
    EXPECT_TRUE(editor->complete);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(RecordingControlTest, QuitRemovesTheCountdownAndTheReviewWindow)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    controller->StopCapture(false, IMainController::Bar);
    ASSERT_NE(nullptr, editor);
    ASSERT_TRUE(editor->visible);
    const QStringList recorded = ProjectFolders();
    ASSERT_EQ(1, recorded.size());
    // With the countdown turned on after the first recording, the second start stops at the
    // countdown with its folder already made, giving two folders.
    general->SetShowCountdownWindow(true);
    editor->visible = true;
    controller->GetMainWindow()->show();
    controller->StartCapture(IMainController::Hotkey);
    QPointer<CountdownWindow> countdown(controller->GetCountdownWindow());
    ASSERT_FALSE(countdown.isNull());
    ASSERT_EQ(2, ProjectFolders().size());
    // Shown again right before quitting, so that the quit itself must be what hides it.
    editor->visible = true;
    // Quitting must remove the countdown and hide the review window; the countdown window itself
    // is deleted later from the event loop.
    controller->QuitWithoutAsking();
    EXPECT_EQ(nullptr, controller->GetCountdownWindow());
    EXPECT_FALSE(editor->visible);
    QTRY_VERIFY_WITH_TIMEOUT(countdown.isNull(), 3000);
    EXPECT_FALSE(controller->IsCapturing());
    // The start is undone: its folder goes, the recording before it stays.
    EXPECT_EQ(recorded, ProjectFolders());
    EXPECT_EQ(ActionController::Idle, State());
}

TEST_F(RecordingControlTest, StatisticsNameTheKindOfAreaChosenInThePanel)
{
    const QString log = dir.filePath("events.jsonl");
    // Events are written to a log file in the test directory, with consent always given; both
    // settings are cleared again once the recording ends.
    Zolvex::Tracking::ApplicationTrackerFactory::SetEventLogPath(log);
    Zolvex::Tracking::ApplicationTrackerFactory::SetConsentProvider([] { return true; });
    Make(false, true);
    general->SetAllowSendStatistics(true);
    controller->GetStatisticsHandler().SetTrackerInitializer(CreateTrackerInitializer(true));
    QComboBox* presets = controller->GetMainWindow()->findChild<QComboBox*>("presetComboBox");
    // The 800x600 preset chosen in the panel is what both events must name.
    presets->setCurrentIndex(presets->findText("800x600"));
    controller->StartCapture(IMainController::Bar);
    controller->StopCapture(false, IMainController::Bar);
    Zolvex::Tracking::ApplicationTrackerFactory::SetConsentProvider(nullptr);
    Zolvex::Tracking::ApplicationTrackerFactory::SetEventLogPath(QString());

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList areas;
    // One JSON object per non-empty line; lines without a CAPTURE_AREA parameter give empty
    // strings, which are then removed.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            areas << QJsonDocument::fromJson(line).object()["parameters"].toObject()["CAPTURE_AREA"].toString();
    areas.removeAll(QString());
    // One event at the start and one at the finish, both naming the preset.
    EXPECT_EQ(areas, QStringList({"STANDARD_800x600", "STANDARD_800x600"})) << "the start and the finish";
}

TEST_F(RecordingControlTest, QuickScreenshotsWhileRecordingTakeTheNextFreeNumberAndCountOnlyWrittenFiles)
{
    Make(false, true);
    const QString shots = dir.filePath("Shots");
    general->SetScreenshotsFolderPath(shots);
    controller->StartCapture(IMainController::Bar);
    ASSERT_TRUE(controller->IsCapturing());

    // The names of this second and the next ones are taken already.
    ASSERT_TRUE(QDir().mkpath(shots));
    // For this second and the next four, both the plain name and the " 2" name already exist, so a
    // shot taken at any point in that span must use " 3".
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 5; ++s) {
        const QString base = shots + "/Screenshot " + now.addSecs(s).toString("yyyy-MM-dd hh.mm.ss");
        for (const QString& name : {base + ".png", base + " 2.png"}) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            taken << QFileInfo(name).fileName();
        }
    }
    // A shot taken during recording counts once its file is written.
    controller->TakeScreenshot(IMainController::Hotkey);
    EXPECT_EQ(1, controller->GetScreenshotsCount());
    QStringList added = QDir(shots).entryList(QDir::Files);
    // Removing the names made above leaves only the file that the shot wrote.
    for (const QString& name : taken)
        added.removeOne(name);
    ASSERT_EQ(1, added.size()) << added.join(",").toStdString();
    EXPECT_TRUE(added[0].endsWith(" 3.png")) << added[0].toStdString();
    // The file loads as an image.
    EXPECT_FALSE(QImage(shots + "/" + added[0]).isNull());
    // Taking the shot changes the state for a while; afterwards it is Capture again.
    EXPECT_EQ(ActionController::Capture, State()) << "the guard gives the state back";

    // A folder that cannot be made: no file, no number used up.
    QFile blocker(dir.filePath("NotAFolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    general->SetScreenshotsFolderPath(blocker.fileName() + "/Shots");
    controller->TakeScreenshot(IMainController::Hotkey);
    EXPECT_EQ(1, controller->GetScreenshotsCount());

    controller->StopCapture(false, IMainController::Bar);
    ASSERT_NE(nullptr, editor);
    // The stop passes the recording's shot count on to the review window.
    EXPECT_EQ(1, editor->screenshots) << "the review window learns the recording's count";
}

TEST_F(RecordingControlTest, ScreenshotIsRefusedWhileThePanelIsHidden)
{
    Make(false, true);
    controller->StartCapture(IMainController::Bar);
    controller->GetMainWindow()->hide();
    general->SetScreenshotsFolderPath(dir.filePath("Shots"));
    // With the panel hidden the shot is refused before anything is made: no count and no folder.
    controller->TakeScreenshot(IMainController::Menu);
    EXPECT_EQ(0, controller->GetScreenshotsCount());
    EXPECT_FALSE(QDir(dir.filePath("Shots")).exists());
}

TEST(PanelPlacement, GoesBesideTheCaptureAreaOrNowhere)
{
    // Screen 1280x800 and panel 400x100. Below: the capture ends at y 400, leaving 400 below;
    // above: it starts at y 500; right: it ends at x 700, leaving 580; left: it starts at x 500.
    // The whole screen leaves no room.
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(400, 100);
    struct Case
    {
        QRect capture;
        bool fits;
    };
    const Case cases[] = {
        {QRect(100, 100, 600, 300), true},  // below
        {QRect(100, 500, 600, 300), true},  // above
        {QRect(0, 0, 700, 800), true},      // right
        {QRect(500, 0, 780, 800), true},    // left
        {screen, false},                    // the whole screen
    };
    for (const Case& c : cases) {
        QPoint pos;
        // PanelPositionOff returns whether the panel fits and, if it does, writes the position;
        // the capture's x labels a failing case.
        ASSERT_EQ(c.fits, MainController::PanelPositionOff(c.capture, screen, panel, &pos)) << c.capture.x();
        if (c.fits) {
            // A fitting position puts the whole panel on the screen without covering the capture
            // area.
            EXPECT_TRUE(screen.contains(QRect(pos, panel)));
            EXPECT_FALSE(QRect(pos, panel).intersects(c.capture));
        }
    }
}

TEST_F(RecordingControlTest, HotkeyCollisionContinuesOrOpensTheShortcutPage)
{
    // An X server of this test's own, where this client holds Ctrl+Alt+2.
    PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    XClient client;
    ASSERT_TRUE(client.Ok());
    const uint8_t keycode = client.Keycode(0x32);
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // This client grabs the key with those modifiers on the root window, so the recorder's own
    // grab of the same combination collides.
    xcb_grab_key(client.Connection(), 0, client.Root(), modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Sync makes sure the server has processed the grab before the recorder is built.
    client.Sync();

    // One run per button of the collision message: continue recording, or open the shortcut
    // settings.
    for (const QString answer : {"Continue", "Change Shortcuts"}) {
        QStringList seen;
        int page = -1;
        // Every message box goes to this answerer, which records the first 39 characters of its
        // text and presses the button whose text matches the answer, or none.
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            seen << box.text().left(39);
            // The preferences that may follow are read and closed in their own loop.
            if (answer == "Change Shortcuts")
                QTimer::singleShot(0, [&] {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (QTabWidget* tabs = modal ? modal->findChild<QTabWidget*>() : nullptr) {
                        page = tabs->currentIndex();
                        static_cast<QDialog*>(modal)->reject();
                    }
                });
            for (QAbstractButton* b : box.buttons())
                if (b->text() == answer)
                    return b;
            return nullptr;
        });
        Make(false, false);
        // The server answers the recorder's grab in its own time.
        auto* hotkeys = dynamic_cast<GlobalHotkeyManager*>(controller->GetGlobalHotkeyManager());
        ASSERT_NE(nullptr, hotkeys);
        QTRY_VERIFY(!hotkeys->CheckCollision().empty());
        const QStringList foldersBefore = ProjectFolders();
        controller->StartCapture(IMainController::Hotkey);
        EXPECT_EQ(QStringList{"You have set a custom keyboard shortcut"}, seen) << answer.toStdString();
        if (answer == "Continue") {
            EXPECT_TRUE(controller->IsCapturing());
            EXPECT_EQ(ActionController::Capture, State());
        } else {
            EXPECT_EQ(2, page) << "the keyboard shortcut page";
            EXPECT_FALSE(controller->IsCapturing());
            // Choosing the shortcut settings abandons the start before the engine is even
            // initialized, and no folder is made.
            EXPECT_EQ((std::vector<std::string>{}), engine->calls);
            EXPECT_EQ(ActionController::Idle, State());
            EXPECT_EQ(foldersBefore, ProjectFolders()) << "no folder made";
        }
        controller.reset();
    }
    // The grab is released so that it does not outlive the test.
    xcb_ungrab_key(client.Connection(), keycode, client.Root(), modifiers);
    client.Sync();
}
