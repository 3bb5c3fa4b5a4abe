// A recording started while the review window loads the one just stopped,
// and the panel of a recording under way, whatever other window comes or goes.
#include "settings_fixture.h"

#include "RecordingControlFixture.h"

#include "CaptureProject/Project.h"
#include "UI/MainWindow/MainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

using namespace Zolvex::Pindrel;

namespace {

class ReviewLoadingTest : public RecordingControlTest
{
protected:
    // Starts a recording with the hotkey, through its countdown when there
    // is one; its folder.
    QString Record(bool countdown)
    {
        controller->StartCapture(IMainController::Hotkey);
        for (int i = 0; i < 5 && countdown; ++i)
            Tick();
        EXPECT_TRUE(controller->IsCapturing());
        return engine->project ? QString::fromStdString(engine->project->GetProjectPath()) : QString();
    }

    // A controller whose review window, once made, runs `onLoad` as it loads.
    void MakeWithLoad(bool countdown, std::function<void()> onLoad)
    {
        Make(countdown, true, [this, onLoad](IMainController&) {
            editor = new FakeEditorWindow();
            editor->onLoad = onLoad;
            return editor;
        });
    }

    // The panel is on screen with the controls of a recording that starts or runs.
    void ExpectRecordingPanel()
    {
        EXPECT_TRUE(controller->GetMainWindow()->isVisible());
        EXPECT_TRUE(Panel() == Starting || Panel() == Recording) << int(Panel());
        EXPECT_TRUE(State() == ActionController::ModalBlock || State() == ActionController::Capture) << int(State());
    }
};

} // namespace

TEST_F(ReviewLoadingTest, AStartWhileTheReviewWindowLoadsTheStoppedRecordingStartsWithTheWindowHidden)
{
    for (const bool countdown : {false, true}) {
        // A stop whose file is still being completed opens the window empty,
        // and opens it again once the file is complete.
        for (const bool complete : {true, false}) {
            SCOPED_TRACE(std::string(countdown ? "countdown" : "no countdown") + (complete ? "" : ", incomplete"));
            int startsInLoad = 0;
            // The key comes while the first recording loads.
            MakeWithLoad(countdown, [&] {
                if (editor->loads == 1) {
                    controller->StartCapture(IMainController::Hotkey);
                    ++startsInLoad;
                }
            });
            const QString first = Record(countdown);
            engine->stopComplete = complete;
            controller->StopCapture(false, IMainController::Hotkey);
            ASSERT_EQ(1, startsInLoad);
            EXPECT_FALSE(editor->IsWindowVisible()) << "the review window shows before the start is made";

            // The start is made once the stop is over.
            QTRY_VERIFY_WITH_TIMEOUT(controller->GetCountdownWindow() || controller->IsCapturing(), 20000);
            engine->stopComplete = true;
            for (int i = 0; i < 5 && countdown; ++i) {
                EXPECT_FALSE(editor->IsWindowVisible());
                ExpectRecordingPanel();
                Tick();
            }
            ASSERT_TRUE(controller->IsCapturing());
            const QString second = QString::fromStdString(engine->project->GetProjectPath());
            EXPECT_NE(first, second);
            // Once the file is complete the reload looks, and lets it be.
            QTRY_VERIFY_WITH_TIMEOUT(!controller->GetMainWindow()->findChild<QTimer*>("reviewReloadPoll"), 20000);
            EXPECT_FALSE(editor->IsWindowVisible()) << "the review window covers the recording";
            ExpectRecordingPanel();
            EXPECT_EQ(1, editor->loads) << "loaded again over the recording";
            EXPECT_EQ(ActionController::Capture, State());
            EXPECT_EQ(Recording, Panel());
            // The stopped one stays for Open Captured File.
            EXPECT_TRUE(Project::IsRecordingProject(first.toStdString()));
            EXPECT_TRUE(QFileInfo(first + "video_1.zrec").isFile());

            // Its own stop shows the new one.
            controller->StopCapture(false, IMainController::Hotkey);
            EXPECT_TRUE(editor->IsWindowVisible());
            EXPECT_EQ(second.toStdString(), editor->project->GetProjectPath());
            EXPECT_FALSE(controller->GetMainWindow()->isVisible());
            EXPECT_EQ(2, ProjectFolders().size());
            controller.reset();
            editor = nullptr;
            QDir(projects).removeRecursively();
        }
    }
}

TEST_F(ReviewLoadingTest, AStartAndAQuitWhileTheReviewWindowLoadsStartNothing)
{
    MakeWithLoad(false, [&] {
        controller->StartCapture(IMainController::Hotkey);
        controller->QuitWithoutAsking();
    });
    Record(false);
    controller->StopCapture(false, IMainController::Hotkey);
    // What the stop left to be done after it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->IsCapturing());
    EXPECT_EQ(nullptr, controller->GetCountdownWindow());
    EXPECT_EQ(1, ProjectFolders().size());
}

TEST_F(ReviewLoadingTest, WhileARecordingStartsOrRunsItsPanelStaysWhateverWindowComesOrGoes)
{
    struct Case
    {
        const char* name;
        std::function<void(MainController&, const boost::shared_ptr<IProject>&)> come;
    } const cases[] = {
        // The desktop hands it a recording to open.
        {"a recording handed to the review window",
         [](MainController& c, const boost::shared_ptr<IProject>& older) { c.LoadProject(older); }},
        // The review window or a box closes over a panel that something hid.
        {"a window closes",
         [](MainController& c, const boost::shared_ptr<IProject>&) {
             c.GetMainWindow()->hide();
             c.ShowMainWindow();
         }},
    };
    for (const Case& c : cases) {
        for (const bool inCountdown : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inCountdown ? ", countdown" : ", recording"));
            Make(true, true);
            Record(true);
            controller->StopCapture(false, IMainController::Hotkey);
            const boost::shared_ptr<IProject> older = engine->project;
            controller->StartCapture(IMainController::Hotkey);
            ASSERT_NE(nullptr, controller->GetCountdownWindow());
            for (int i = 0; i < 5 && !inCountdown; ++i)
                Tick();
            const ActionController::State state = State();
            c.come(*controller, older);
            EXPECT_FALSE(editor->IsWindowVisible());
            ExpectRecordingPanel();
            EXPECT_EQ(state, State());
            for (int i = 0; i < 5 && inCountdown; ++i)
                Tick();
            EXPECT_TRUE(controller->IsCapturing());
            EXPECT_TRUE(controller->GetMainWindow()->isVisible());
            controller.reset();
            editor = nullptr;
            QDir(projects).removeRecursively();
        }
    }
}
