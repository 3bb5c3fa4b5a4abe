// How a recording ends when the program quits or the engine fails: what is
// recorded is kept unless the user discards it, nothing of it can be read, or
// it never got its picture.
#include "settings_fixture.h"

#include "RecordingControlFixture.h"

#include "CaptureProject/Project.h"
#include "UI/MainWindow/MainWindow.h"

#include <Zolvex/App/AlertBox.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "../../support/media_fixtures.h"
#include "../../support/qt_checks.h"

using namespace Zolvex::Pindrel;

namespace {

// The answerers below tell the quit question from every other box by comparing a box's text with
// this exact string, so the controller's wording and this constant must change together.
const char kQuestion[] = "A recording is running. Stop it and keep the recording, or discard it?";

// Each case builds a fresh controller with Make and ends by resetting it, calling ForgetQuit and
// deleting the recording's folder, so that the single-folder check in Record holds for the next
// case.
class RecordingEndTest : public RecordingControlTest
{
protected:
    // Starts a recording, paused when asked, and gives its folder.
    QString Record(bool paused)
    {
        // The start must leave the controller capturing before a pause is tried, and the pause
        // uses the same sender as the start.
        controller->StartCapture(IMainController::Hotkey);
        EXPECT_TRUE(controller->IsCapturing());
        if (paused)
            controller->PauseCapture(IMainController::Hotkey);
        // Exactly one project folder is expected: the one this start made, since earlier cases
        // remove theirs.
        EXPECT_EQ(1, ProjectFolders().size());
        // The folder is read from the engine's project, which only exists once the start has gone
        // through.
        return QString::fromStdString(engine->project->GetProjectPath());
    }

    // The path joins the project path and the first video source's string with nothing between
    // them, so the project path must already end in a separator; begin() on an empty source list
    // would be dereferenced, so call this only after a start.
    QString VideoFile() const
    {
        return QString::fromStdString(engine->project->GetProjectPath() +
                                      engine->project->GetVideoSources().begin()->GetString());
    }

    // Answers the question before quitting with the button of that text
    // ("" closes it without an answer) and every other box with Ok.
    void AnswerQuitWith(const QString& answer)
    {
        // Every box is logged in alerts before it is answered, so Questions and the title checks
        // can see boxes that were answered automatically.
        Zolvex::App::AlertBox::SetTestAnswerer([this, answer](QMessageBox& box) -> QAbstractButton* {
            alerts.push_back({box.windowTitle(), box.text()});
            // Any box other than the quit question gets Ok.
            if (box.text() != kQuestion)
                return box.button(QMessageBox::Ok);
            // Only the quit question's button texts are stored, and each question replaces the
            // list from the one before.
            QStringList texts;
            for (QAbstractButton* b : box.buttons())
                texts << b->text();
            buttons = texts;
            for (QAbstractButton* b : box.buttons())
                if (b->text() == answer)
                    return b;
            // No button with that text, as with the empty answer, returns nullptr, which stands
            // for closing the box without choosing.
            return nullptr;
        });
    }

    int Questions() const
    {
        int n = 0;
        // The bool comparison adds 1 for each logged box that was the quit question and 0 for the
        // rest.
        for (const Alert& a : alerts)
            n += a.text == kQuestion;
        return n;
    }

    // Filled by AnswerQuitWith in the box's own order; the test sorts it before comparing.
    QStringList buttons;
};

} // namespace

TEST_F(RecordingEndTest, EveryQuitThatDoesNotAskKeepsTheRecordingWithoutReviewingIt)
{
    struct Road
    {
        const char* name;
        std::function<void(MainController&)> quit;
    };
    // None of these roads shows the quit question, and a paused recording must end the same way as
    // one that is running.
    const Road roads[] = {
        {"the desktop's signal", [](MainController& c) { c.QuitWithoutAsking(); }},
        {"quit after the question", [](MainController& c) { c.Quit(); }},
        // Also what a session manager's logout does to a program that does
        // not answer it itself.
        {"closing the panel", [](MainController& c) { c.GetMainWindow()->close(); }},
    };
    for (const Road& road : roads) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (paused ? ", paused" : ""));
            Make(false, true);
            const QString folder = Record(paused);
            // The quit runs with the fixture's usual answers, and the checks that follow expect no
            // review window to be opened for what was just stopped.
            road.quit(*controller);
            EXPECT_FALSE(controller->IsCapturing());
            // The engine's last call must be a stop, which keeps the file, and not a discard.
            EXPECT_EQ("stop", engine->calls.back());
            EXPECT_TRUE(QFileInfo(VideoFile()).isFile()) << "the recording is kept";
            EXPECT_TRUE(Project::IsRecordingProject(folder.toStdString())) << "Open Captured File takes it";
            EXPECT_EQ(nullptr, editor) << "no review window is left to hold up the end";
            EXPECT_FALSE(controller->GetMainWindow()->isVisible());
            // The controller is destroyed before its folder is removed, and editor is cleared
            // because the next Make creates a new one.
            controller.reset();
            ForgetQuit();
            QDir(folder).removeRecursively();
            editor = nullptr;
        }
    }
}

TEST_F(RecordingEndTest, TheQuitCommandWhileRecordingAsksAndDoesWhatTheAnswerSays)
{
    struct Case
    {
        QString answer;
        bool quits;
        bool kept;
    };
    // Each case gives the button to press, whether the program ends, and whether the recording's
    // folder survives.
    const Case cases[] = {
        {"Stop and Keep", true, true},
        {"Discard", true, false},
        {"Continue Recording", false, true},
        // Closed without an answer: nothing is thrown away.
        {"", false, true},
    };
    for (const Case& c : cases) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(c.answer.toStdString() + (paused ? ", paused" : ""));
            Make(false, true);
            const QString folder = Record(paused);
            AnswerQuitWith(c.answer);
            // Clearing after the answerer is set means Questions and alerts.front() count only the
            // boxes that the quit action brings up.
            alerts.clear();
            // The quit command is found by the action's object name, the same way the menu reaches
            // it.
            QAction* quit = controller->GetMainWindow()->findChild<QAction*>("actionQuit_Zolvex_Pindrel");
            ASSERT_NE(nullptr, quit);
            quit->trigger();
            ASSERT_EQ(1, Questions()) << "the quit command asks first";
            // Sorting makes the check independent of the order in which the box lays out its
            // buttons.
            buttons.sort();
            EXPECT_EQ(QStringList({"Continue Recording", "Discard", "Stop and Keep"}), buttons);
            EXPECT_EQ(QString("Quit"), alerts.front().title);
            EXPECT_EQ(!c.quits, controller->IsCapturing());
            EXPECT_EQ(!c.quits, controller->GetMainWindow()->isVisible());
            // Paused and Continue Recording must still be paused; paused and Stop and Keep has
            // quit, so it is no longer paused.
            EXPECT_EQ(paused && !c.quits, controller->IsPaused()) << "going on leaves the pause as it was";
            EXPECT_EQ(c.kept, QFileInfo(folder).isDir());
            EXPECT_EQ(nullptr, editor);
            // Going on returns the action controller to Capture and not to a state that belongs to
            // a box.
            if (!c.quits)
                EXPECT_EQ(ActionController::Capture, State());
            controller.reset();
            ForgetQuit();
            QDir(folder).removeRecursively();
            editor = nullptr;
        }
    }
}

// The recording stops under the question (its hotkey, its time limit): the
// question goes, and the quit the user asked for goes on as it does with
// nothing recording; the recording is kept, the way its stop keeps it.
TEST_F(RecordingEndTest, TheQuitQuestionGoesWhenTheRecordingStopsUnderItAndTheQuitGoesOn)
{
    struct Case
    {
        const char* name;
        IMainController::ActionSender stop;
        bool paused;
    };
    const Case cases[] = {
        {"the stop hotkey", IMainController::Hotkey, false},
        {"the time limit, paused", IMainController::UserTimer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        const QString folder = Record(c.paused);
        // A copy of the pointer, so that after the stop the test can check that the review window
        // got this same project.
        const boost::shared_ptr<IProject> recording = engine->project;
        bool upAfterTheStop = true;
        // The answerer stops the recording while the question is up, the way a hotkey or time
        // limit would, and then looks at whether the box is still visible.
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            if (box.text() != kQuestion)
                return box.button(QMessageBox::Ok);
            controller->StopCapture(false, c.stop);
            upAfterTheStop = box.isVisible();
            // Still there, it would be answered: Discard.
            for (QAbstractButton* b : box.buttons())
                if (box.isVisible() && b->text() == "Discard")
                    return b;
            return nullptr;
        });
        controller->RequestQuit();
        EXPECT_FALSE(upAfterTheStop) << "the question outlived the recording it asks about";
        EXPECT_FALSE(controller->IsCapturing());
        ASSERT_NE(nullptr, editor);
        EXPECT_EQ(recording, editor->project) << "its stop handed it to the review window";
        EXPECT_TRUE(QFileInfo(VideoFile()).isFile()) << "the recording is kept";
        EXPECT_TRUE(Project::IsRecordingProject(folder.toStdString()));
        // Once the question is gone the quit goes on as it does with nothing recording, and that
        // path asks the review window once.
        EXPECT_EQ(1, editor->quitQuestions) << "the plain quit asks the review window";
        EXPECT_FALSE(editor->visible) << "the quit hides it";
        EXPECT_FALSE(controller->GetMainWindow()->isVisible());
        // The usual answerer is restored before teardown because this one holds references to this
        // iteration's locals and case.
        AnswerAsUsual();
        controller.reset();
        ForgetQuit();
        QDir(folder).removeRecursively();
        editor = nullptr;
    }
}

TEST_F(RecordingEndTest, TheQuitQuestionIsNeverFilmed)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        const char* name;
        QRect area;
        bool paused;     // by the user before the question
        bool besideIt;   // else the recording pauses while it is asked
    };
    // The first area is 300 by 200 and centred, which leaves room for the box; the two others
    // cover the whole screen, so the box can only go over them.
    const Case cases[] = {
        {"an area with room around it", QRect(screen.center() - QPoint(150, 100), QSize(300, 200)), false, true},
        {"the whole screen", screen, false, false},
        {"the whole screen, paused by the user", screen, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        controller->GetMainWindow()->SetSelectedArea(c.area);
        const QString folder = Record(c.paused);
        const QRect recorded = controller->GetMainWindow()->GetSelectedArea();
        ASSERT_EQ(c.area, recorded);
        QRect asked;
        bool pausedWhileAsked = false;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            // The box's frame and the engine's pause flag are captured while it is shown, then
            // Continue Recording is pressed.
            asked = box.frameGeometry();
            pausedWhileAsked = engine->paused;
            for (QAbstractButton* b : box.buttons())
                if (b->text() == "Continue Recording")
                    return b;
            return nullptr;
        });
        controller->RequestQuit();
        ASSERT_FALSE(asked.isEmpty()) << "the quit command asks first";
        if (c.besideIt) {
            EXPECT_FALSE(asked.intersects(recorded))
                << "the question is filmed at " << asked.x() << "," << asked.y();
            EXPECT_FALSE(pausedWhileAsked) << "nothing to keep it from";
        } else {
            EXPECT_TRUE(pausedWhileAsked) << "nowhere beside the recording: nothing is filmed while it is up";
            // The distance counts x and y together: a box centre 30 pixels right of and 20 below
            // the screen centre gives 50 and passes.
            EXPECT_LT((asked.center() - screen.center()).manhattanLength(), 60)
                << "where a question goes, not in a corner: " << asked.x() << "," << asked.y();
        }
        EXPECT_TRUE(controller->IsCapturing());
        // Continue undoes only the pause made for the question, so a pause the user had made is
        // still in place afterwards.
        EXPECT_EQ(c.paused, controller->IsPaused()) << "going on records again, unless the user had paused";
        controller.reset();
        ForgetQuit();
        QDir(folder).removeRecursively();
        editor = nullptr;
    }
}

TEST_F(RecordingEndTest, AnEngineErrorKeepsWhatTheFileHoldsUpToItAndSaysSo)
{
    // The first five values write bytes into the video file; the last two replace the file so it
    // cannot be read as a file at all.
    enum Contents
    {
        Whole,     // completed: its trailer written
        CutOff,    // ended where the disk filled, without a trailer
        HeaderOnly, // nothing recorded yet
        Junk,
        Empty,
        // What the system would not let be read: no verdict on the recording.
        Directory, // in place of the file
        LinkLoop,  // the file a link to itself
    };
    struct Case
    {
        Contents contents;
        bool completed;
        bool kept;
    };
    // Bytes without a picture are discarded only when the stop completed; every other case expects
    // the folder to stay.
    const Case cases[] = {
        {Whole, true, true}, {CutOff, true, true}, {HeaderOnly, true, false}, {Junk, true, false},
        {Empty, true, false},
        // Not completed in time to look: it stays rather than being lost.
        {Junk, false, true},
        {Directory, true, true}, {LinkLoop, true, true},
    };
    // A 100-frame Matroska file is written once, and its bytes are reused as the source for each
    // case's contents.
    const std::string whole = dir.filePath("whole.mkv").toStdString();
    MediaFixtures::Video video;
    video.frames = 100;
    MediaFixtures::Write(whole, &video, nullptr, false, "matroska");
    QFile wholeFile(QString::fromStdString(whole));
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    // The size must be large enough that the two-thirds cut still leaves a meaningful part of the
    // file.
    ASSERT_GT(bytes.size(), 4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.contents) + (c.completed ? "" : ", not completed"));
        Make(false, true);
        const QString folder = Record(false);
        QFile file(VideoFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        switch (c.contents) {
        case Whole: file.write(bytes); break;
        // Integer arithmetic: 6000 bytes would keep the first 4000.
        case CutOff: file.write(bytes.left(bytes.size() * 2 / 3)); break;
        // Keeps the bytes before the first occurrence of this four-byte marker in the whole file.
        case HeaderOnly: file.write(bytes.left(bytes.indexOf(QByteArray::fromHex("1f43b675")))); break;
        case Junk: file.write("recording"); break;
        case Empty:
        case Directory:
        case LinkLoop: break;
        }
        file.close();
        if (c.contents == Directory)
            ASSERT_TRUE(file.remove() && QDir().mkdir(VideoFile()));
        if (c.contents == LinkLoop)
            ASSERT_TRUE(file.remove() && ::symlink(QFileInfo(VideoFile()).fileName().toUtf8().constData(),
                                                   VideoFile().toUtf8().constData()) == 0);
        // With stopComplete false the engine's stop does not finish in time for the file to be
        // checked.
        engine->stopComplete = c.completed;
        alerts.clear();
        // The error is raised on a thread of its own, which is joined first; QTRY then waits for
        // the box, which is shown later on the GUI thread.
        std::thread engineThread([this] { controller->ForceStopCaptureWithError("Capture error: disk full"); });
        engineThread.join();
        QTRY_COMPARE(alerts.size(), size_t(1));
        EXPECT_FALSE(controller->IsCapturing());
        EXPECT_EQ(QString("Capture error"), alerts[0].title);
        const QString kept = "Capture error: disk full\n\nWhat was recorded up to the error has been kept.";
        // The sentence about keeping the recording is added only when the folder stays.
        EXPECT_EQ(c.kept ? kept : QString("Capture error: disk full"), alerts[0].text);
        EXPECT_EQ(c.kept, QFileInfo(folder).isDir());
        if (c.kept) {
            // Shown for review like any finished recording.
            ASSERT_NE(nullptr, editor);
            EXPECT_TRUE(editor->visible);
            EXPECT_EQ(engine->project, editor->project);
        } else {
            EXPECT_EQ(nullptr, editor);
            EXPECT_TRUE(controller->GetMainWindow()->isVisible());
        }
        controller.reset();
        QDir(folder).removeRecursively();
        editor = nullptr;
    }
}

// A recording that never got its picture is no recording, whatever its file
// holds (sound, here a whole file): it goes with its folder as a failed
// start does, and the user is told why, with nothing said of keeping it.
TEST_F(RecordingEndTest, ARecordingThatNeverGotItsPictureGoesWithItsFolder)
{
    Make(false, true);
    const QString folder = Record(false);
    MediaFixtures::Video video;
    video.frames = 50;
    // A whole playable file is written over the recording, and the assert confirms it is Playable,
    // so the folder's removal depends only on the missing picture and not on what the file holds.
    MediaFixtures::Write(VideoFile().toStdString(), &video, nullptr, false, "matroska");
    ASSERT_EQ(Readability::Playable, HoldsReadableRecording(*engine->project).verdict);

    const QString reason = "The recording could not start: nothing came from \"Screen\".";
    std::thread engineThread([this, reason] { controller->AbandonCaptureWithError(reason); });
    engineThread.join();
    // Right after the join the recording is still running, which shows the abandon is carried out
    // later on the GUI thread.
    EXPECT_TRUE(controller->IsCapturing()) << "nothing happens on the engine's thread";
    QTRY_COMPARE(alerts.size(), size_t(1));
    EXPECT_EQ(QString("Capture error"), alerts[0].title);
    EXPECT_EQ(reason, alerts[0].text);
    EXPECT_FALSE(controller->IsCapturing());
    EXPECT_FALSE(QFileInfo(folder).exists());
    EXPECT_TRUE(ProjectFolders().isEmpty());
    EXPECT_EQ(nullptr, editor) << "nothing is offered for review";
    // The controller and the panel are both back to Idle, and the panel is shown as after a failed
    // start.
    EXPECT_EQ(ActionController::Idle, State());
    EXPECT_EQ(Idle, Panel());
    EXPECT_TRUE(controller->GetMainWindow()->isVisible());
}
