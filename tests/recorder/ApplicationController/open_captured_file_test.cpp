// Capture > Open Captured File on recordings left on disk: what can be read
// is shown, measured aside; only a recording that was read and held nothing
// playable is offered for deletion, one the system would not let be read is
// kept with its reason; no box carries what belongs in the log.
#include "settings_fixture.h"

#include "RecordingControlFixture.h"

#include "ApplicationController/MainMenuBar.h"
#include "ApplicationController/RecordingOpening.h"
#include "CaptureProject/Project.h"
#include "../../support/held_open.h"
#include "../../support/thread_reads.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Source>

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <boost/throw_exception.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

QString g_chosen;

QString Chosen(QWidget*, const QString&, const QString&, const QString&)
{
    return g_chosen;
}

// The progress window of an opening, once it is on the screen.
QProgressDialog* OpeningProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "openingProgress" && w->isVisible())
            return qobject_cast<QProgressDialog*>(w);
    return nullptr;
}

// Runs `act` with the progress window once it shows, from the event loop
// that waits for the reading; gives up after a minute.
void WhenProgressShows(std::function<void(QProgressDialog&)> act)
{
    QTimer* poll = new QTimer;
    auto started = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    QObject::connect(poll, &QTimer::timeout, [poll, act, started]() {
        QProgressDialog* progress = OpeningProgress();
        if (!progress && std::chrono::steady_clock::now() - *started < std::chrono::minutes(1))
            return;
        poll->stop();
        poll->deleteLater();
        if (progress)
            act(*progress);
    });
    poll->start(20);
}

} // namespace

TEST_F(RecordingControlTest, OpenCapturedFileShowsWhatCanBeReadAndOffersToDeleteOnlyWhatCannot)
{
    struct Case
    {
        const char* name;
        const char* content;   // of the recording's file: "media", "header" (media cut before its first
                               // packet), or these bytes; "directory" or "loop" (a link to itself): the
                               // picture is "garbage", and that is in place of its sound file
        long long sparseTail;  // bytes of holes after it
        int zeroMegabytes;     // zeros written after it
        bool showFails;        // the review window fails to show it
        const char* answer;    // the button pressed, when a box comes
        const char* text;      // what the box says; null: no box, the recording is shown
        bool offersDelete;     // the box asks whether to delete it
    } cases[] = {
        {"Empty", "", 0, 0, false, "Keep", "is empty", true},
        {"EmptyDeleted", "", 0, 0, false, "Delete", "is empty", true},
        {"Unreadable", "garbage", 0, 0, false, "Keep", "cannot be read", true},
        {"UnreadableDeleted", "garbage", 0, 0, false, "Delete", "cannot be read", true},
        {"NothingPlayedDeleted", "header", 0, 0, false, "Delete", "nothing in it can be played", true},
        // The system would not let it be read: its reason, and the recording stays.
        {"SoundIsADirectory", "directory", 0, 0, false, "OK", "could not be read: Is a directory (audio_1.aac)",
         false},
        {"SoundIsALinkLoop", "loop", 0, 0, false, "OK", "could not be read: Too many levels of symbolic links", false},
        {"Whole", "media", 0, 0, false, nullptr, nullptr, false},
        // As a power cut or a file system that allocates ahead leaves it.
        {"HolesAfter128M", "media", 128LL << 20, 0, false, nullptr, nullptr, false},
        {"HolesAfter1G", "media", 1LL << 30, 0, false, nullptr, nullptr, false},
        {"HolesAfter16G", "media", 16LL << 30, 0, false, nullptr, nullptr, false},
        // Zeros that must be read: more than a thread that must not wait reads.
        {"ZerosAfter", "media", 0, 80, false, nullptr, nullptr, false},
        {"ShowFails", "media", 0, 0, true, "OK", "could not be shown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        const QString folder = projects + "PindrelProject1.zpnproj/";
        const QString file = folder + "video_1.zrec";
        {
            boost::shared_ptr<IProject> project = Project::CreateProject(folder.toStdString());
            const QString content = c.content;
            if (content == "media" || content == "header") {
                WriteRecording(file);
                QFile media(file);
                ASSERT_TRUE(media.open(QIODevice::ReadWrite));
                if (content == "header")
                    ASSERT_TRUE(media.resize(media.readAll().indexOf(QByteArray::fromHex("1f43b675"))));
            } else if (content == "directory" || content == "loop") {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                ASSERT_EQ(7, out.write("garbage"));
                const QString sound = folder + "audio_1.aac";
                if (content == "directory")
                    ASSERT_TRUE(QDir().mkdir(sound));
                else
                    ASSERT_EQ(0, ::symlink("audio_1.aac", sound.toUtf8().constData()));
                project->AddAudioSourcePath("audio_1.aac");
            } else {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(c.content);
            }
            project->AddVideoSourcePath("video_1.zrec");
        }
        if (c.zeroMegabytes) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::Append));
            const QByteArray zeros(1 << 20, '\0');
            for (int i = 0; i < c.zeroMegabytes; ++i)
                ASSERT_EQ(zeros.size(), out.write(zeros));
        }
        if (c.sparseTail)
            ASSERT_EQ(0, ::truncate(file.toUtf8().constData(), QFileInfo(file).size() + c.sparseTail));

        std::vector<QMessageBox*> boxes;
        std::vector<QString> texts;
        const QString answer = c.answer;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            if (QAbstractButton* go = ContinuePastHeldKeys(box))
                return go;
            texts.push_back(box.text() + "\n" + box.informativeText());
            QStringList buttons;
            for (QAbstractButton* b : box.buttons())
                buttons << b->text().remove('&');
            texts.back() += "\n[" + buttons.join("] [") + "]";
            for (QAbstractButton* b : box.buttons())
                if (b->text().remove('&') == answer)
                    return b;
            return nullptr;
        });
        // A review window first, with a recording of its own.
        controller->StartCapture(IMainController::Bar);
        controller->StopCapture(false, IMainController::Bar);
        ASSERT_NE(nullptr, editor);
        const int loads = editor->loads;
        // As the review window opens a recording: on the GUI thread, within
        // a bound, and never with a length read only in part (Save cuts there).
        long long shownLength = -1;
        const bool showFails = c.showFails;
        editor->onLoad = [&shownLength, file, showFails]() {
            if (showFails)
                BOOST_THROW_EXCEPTION(Zolvex::AddStack("the player failed"));
            const boost::intrusive_ptr<Zolvex::Proc::ISource> source =
                Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(file.toStdString()));
            if (!source->IsLengthWhole())
                throw std::runtime_error("the length is unknown");
            shownLength = source->GetDuration();
        };
        QAction* open = controller->GetMainWindow()->findChild<QAction*>("actionOpen_Captured_File");
        ASSERT_NE(nullptr, open);
        MainMenuBar::SetProjectChooser(&Chosen);
        g_chosen = folder;
        const long long before = BytesReadByThisThread();
        open->trigger();
        const long long read = BytesReadByThisThread() - before;
        MainMenuBar::SetProjectChooser(nullptr);

        if (!c.text) {
            EXPECT_TRUE(texts.empty()) << texts[0].toStdString();
            EXPECT_EQ(loads + 1, editor->loads);
            EXPECT_NEAR(2000000, shownLength, 100000);
            EXPECT_EQ(ActionController::Preview, State());
            EXPECT_TRUE(editor->visible);
            // Whatever the zeros, the GUI thread did not read them.
            EXPECT_LT(read, 16 << 20);
        } else {
            ASSERT_EQ(1u, texts.size());
            const QString& text = texts[0];
            EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
            EXPECT_TRUE(text.contains("PindrelProject1.zpnproj")) << text.toStdString();
            // Deletion is offered only for what holds nothing readable.
            EXPECT_EQ(c.offersDelete, text.contains("[Delete]")) << text.toStdString();
            // Internal detail is for the log: no call stack, no source place.
            EXPECT_FALSE(text.contains(QRegularExpression("(^|\\n) *\\d+# "))) << text.toStdString();
            EXPECT_FALSE(text.contains(".cpp")) << text.toStdString();
            EXPECT_FALSE(text.contains("Throw location")) << text.toStdString();
            EXPECT_EQ(QString(c.answer) != "Delete", QFileInfo::exists(folder));
            EXPECT_TRUE(QFileInfo::exists(projects + "PindrelProject2.zpnproj")) << "the last recording stays";
            EXPECT_TRUE(controller->GetMainWindow()->isVisible());
            EXPECT_EQ(ActionController::Idle, State());
            EXPECT_TRUE(bool(controller->GetCurrentProject())) << "the last recording stays the current one";
        }
        AnswerAsUsual();
        controller.reset();
        editor = nullptr;
        QDir(projects).removeRecursively();
    }
}

// While a recording opens no key or click reaches the recorder; a start
// ends the opening and is made after it; the progress window's Cancel (or
// Escape) and a quit end it without waiting for a reading stuck in the
// system. Either way the recording stays on disk, unopened, and the review
// window is never shown once a start has come.
TEST_F(RecordingControlTest, AnOpeningEndsAtOnceForAStartACancelOrAQuit)
{
    struct Case
    {
        const char* name;
        bool holdReading; // the reading of the file waits in the system
        // What comes while the recording is read (with its progress window
        // shown), or while the review window loads it.
        std::function<void(MainController&, QProgressDialog*)> come;
        bool starts; // a recording starts
        bool quits = false;
    } cases[] = {
        {"CancelClicked", true,
         [](MainController&, QProgressDialog* p) {
             QTest::mouseClick(p->findChild<QPushButton*>(), Qt::LeftButton);
         },
         false},
        {"Escape", true, [](MainController&, QProgressDialog* p) { QTest::keyClick(p, Qt::Key_Escape); }, false},
        {"StartWhileRead", true, [](MainController& c, QProgressDialog*) { c.StartCapture(IMainController::Hotkey); },
         true},
        {"QuitWhileRead", true, [](MainController& c, QProgressDialog*) { c.QuitWithoutAsking(); }, false, true},
        {"StartWhileLoaded", false, [](MainController& c, QProgressDialog*) { c.StartCapture(IMainController::Hotkey); },
         true},
        // The start waits for the opening to end, and the quit ends it: the
        // start is never made.
        {"StartThenQuitWhileRead", true,
         [](MainController& c, QProgressDialog*) {
             c.StartCapture(IMainController::Hotkey);
             c.Quit();
         },
         false, true},
        {"StartThenQuitWhileLoaded", false,
         [](MainController& c, QProgressDialog*) {
             c.StartCapture(IMainController::Hotkey);
             c.Quit();
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        const QString folder = projects + "PindrelProject1.zpnproj/";
        const QString file = folder + "video_1.zrec";
        {
            boost::shared_ptr<IProject> project = Project::CreateProject(folder.toStdString());
            WriteRecording(file);
            project->AddVideoSourcePath("video_1.zrec");
        }
        const qint64 size = QFileInfo(file).size();
        HeldOpen held(file.toStdString());
        if (!c.holdReading)
            held.Release();
        else
            ASSERT_TRUE(held.Held()) << "leases are not available here";

        bool came = false;
        bool shownAfterStart = false;
        MainController& controller = *this->controller;
        const auto come = c.come;
        if (c.holdReading) {
            WhenProgressShows([&](QProgressDialog& progress) {
                // The panel's record button does not take a click meanwhile.
                QAbstractButton* record =
                    controller.GetMainWindow()->findChild<QAbstractButton*>("startRecordingPushButton");
                if (record)
                    QTest::mouseClick(record, Qt::LeftButton);
                else
                    ADD_FAILURE() << "no record button";
                come(controller, &progress);
                came = true;
            });
        } else {
            controller.StartCapture(IMainController::Bar);
            controller.StopCapture(false, IMainController::Bar);
            ASSERT_NE(nullptr, editor);
            editor->onLoad = [&]() {
                if (came)
                    return;
                come(controller, nullptr);
                came = true;
            };
        }
        const int loads = editor ? editor->loads : 0;
        const std::string folders = ProjectFolders().join(' ').toStdString();
        QAction* open = controller.GetMainWindow()->findChild<QAction*>("actionOpen_Captured_File");
        ASSERT_NE(nullptr, open);
        MainMenuBar::SetProjectChooser(&Chosen);
        g_chosen = folder;
        open->trigger();
        MainMenuBar::SetProjectChooser(nullptr);
        // The reading aside may still wait in open(): nothing waited for it.
        EXPECT_TRUE(came);
        EXPECT_EQ(nullptr, OpeningProgress());
        if (editor) {
            shownAfterStart = c.starts && editor->visible;
            // Not shown; loaded only when it came while loading.
            EXPECT_EQ(loads + (c.holdReading ? 0 : 1), editor->loads);
        }
        EXPECT_FALSE(shownAfterStart) << "the review window shows over the recording";
        EXPECT_EQ(c.starts, controller.IsCapturing());
        if (c.starts) {
            EXPECT_EQ(ActionController::Capture, State());
            EXPECT_NE(folder.toStdString(), controller.GetCurrentProject()->GetProjectPath());
            controller.StopCapture(false, IMainController::Bar);
        } else if (c.quits) {
            EXPECT_EQ(folders, ProjectFolders().join(' ').toStdString()) << "a folder was made after the quit";
            EXPECT_FALSE(controller.GetMainWindow()->isVisible());
        } else {
            EXPECT_EQ(ActionController::Idle, State());
            EXPECT_TRUE(controller.GetMainWindow()->isVisible());
        }
        EXPECT_TRUE(alerts.empty()) << alerts.front().text.toStdString();
        held.Release();
        RecordingOpening::WaitForReadingsAside(std::chrono::seconds(30));
        EXPECT_EQ(size, QFileInfo(file).size()) << "the recording stays as it was";
        this->controller.reset();
        editor = nullptr;
        alerts.clear();
        ForgetQuit();
        QDir(projects).removeRecursively();
    }
}

// A box that comes while a recording opens (the hand-off's, as its timer
// fires; a notice) takes Return, Escape and clicks, and does not hold the
// opening: it ends as its reading does, the review window shown though the
// box is still up. With no box up, Escape in the progress window still
// cancels.
TEST_F(RecordingControlTest, ABoxThatComesWhileARecordingOpensIsAnsweredAndTheOpeningEndsAsItsReadingDoes)
{
    enum class Answer { Return, Escape, Click };
    struct Case
    {
        const char* name;
        bool modal;         // run modally, as the hand-off's boxes are; else a notice
        Answer answer;
        bool afterRead;     // answered once the reading has ended, else while it waits
        bool cancelOpening; // then Escape in the progress window
    } cases[] = {
        {"ModalReturnWhileRead", true, Answer::Return, false, false},
        {"ModalClickAfterRead", true, Answer::Click, true, false},
        {"ModalEscapeAfterRead", true, Answer::Escape, true, false},
        {"ModalReturnThenProgressEscape", true, Answer::Return, false, true},
        {"NoticeEscapeWhileRead", false, Answer::Escape, false, false},
        {"NoticeClickWhileRead", false, Answer::Click, false, false},
    };
    const QString text = "Zolvex Dorun did not take the recording.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        const QString folder = projects + "PindrelProject1.zpnproj/";
        const QString file = folder + "video_1.zrec";
        {
            boost::shared_ptr<IProject> project = Project::CreateProject(folder.toStdString());
            WriteRecording(file);
            project->AddVideoSourcePath("video_1.zrec");
        }
        HeldOpen held(file.toStdString());
        ASSERT_TRUE(held.Held()) << "leases are not available here";

        QPointer<QMessageBox> box;
        bool came = false, closed = false, shownWithBoxUp = false;
        const auto answer = [&]() {
            QMessageBox* b = box.data();
            if (!b)
                return;
            if (c.answer == Answer::Click)
                QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(b->focusWidget() ? b->focusWidget() : b,
                                c.answer == Answer::Return ? Qt::Key_Return : Qt::Key_Escape);
            closed = QTest::qWaitFor([&]() { return !box || !box->isVisible(); }, 5000);
            if (box && box->isVisible())
                box->done(0); // unanswerable: out of the way, so that the test ends
        };
        // Once the box is up: answered, or left up until the reading has ended.
        const auto withBoxUp = [&]() {
            Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
            if (!c.afterRead)
                answer();
            if (c.cancelOpening) {
                QProgressDialog* progress = OpeningProgress();
                ASSERT_NE(nullptr, progress);
                QTest::keyClick(progress, Qt::Key_Escape);
            }
            held.Release();
            if (c.afterRead) {
                shownWithBoxUp = QTest::qWaitFor([&]() { return editor && editor->visible; }, 30000) && box &&
                    box->isVisible();
                answer();
            }
        };
        WhenProgressShows([&](QProgressDialog&) {
            came = true;
            if (c.modal) {
                // As the hand-off's timer shows its box: from the loop that runs.
                Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& shown) -> QAbstractButton* {
                    box = &shown;
                    withBoxUp();
                    return nullptr;
                });
                Zolvex::App::AlertBox::Exec(1, "Error!", text, QMessageBox::Ok, nullptr,
                                            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
                return;
            }
            engine->warn(text);
            const bool noticed = QTest::qWaitFor(
                [&]() {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->objectName() == "recordingNotice" && w->isVisible())
                            box = qobject_cast<QMessageBox*>(w);
                    return !box.isNull();
                },
                10000);
            ASSERT_TRUE(noticed) << "no notice";
            withBoxUp();
        });
        QAction* open = controller->GetMainWindow()->findChild<QAction*>("actionOpen_Captured_File");
        ASSERT_NE(nullptr, open);
        MainMenuBar::SetProjectChooser(&Chosen);
        g_chosen = folder;
        open->trigger();
        MainMenuBar::SetProjectChooser(nullptr);

        EXPECT_TRUE(came);
        EXPECT_TRUE(closed) << "the box did not take its answer";
        EXPECT_EQ(nullptr, OpeningProgress());
        if (c.afterRead)
            EXPECT_TRUE(shownWithBoxUp) << "the opening waited for the box";
        if (c.cancelOpening) {
            EXPECT_FALSE(editor && editor->visible);
            EXPECT_EQ(ActionController::Idle, State());
            EXPECT_TRUE(controller->GetMainWindow()->isVisible());
        } else {
            ASSERT_NE(nullptr, editor);
            EXPECT_TRUE(editor->visible);
            EXPECT_EQ(ActionController::Preview, State());
            EXPECT_EQ(QDir::cleanPath(folder),
                      QDir::cleanPath(QString::fromStdString(controller->GetCurrentProject()->GetProjectPath())));
        }
        held.Release();
        RecordingOpening::WaitForReadingsAside(std::chrono::seconds(30));
        AnswerAsUsual();
        controller.reset();
        editor = nullptr;
        alerts.clear();
        QDir(projects).removeRecursively();
    }
}

// A recording started with an opening's box up is the one its end is about:
// a quit in the countdown, a Discard, a Cancel > Delete or a start that fails
// deletes that one, never the recording made or opened before.
TEST_F(RecordingControlTest, ARecordingStartedOverAnOpeningsBoxIsTheOneItsEndDeletes)
{
    enum class Box { NotShown, Unreadable, Empty };
    enum class End { QuitInCountdown, Discard, CancelDelete, StartFails };
    struct Case
    {
        const char* name;
        bool earlier; // a recording P was made before
        Box box;
        End end;
    } cases[] = {
        {"NotShownQuitInCountdown", true, Box::NotShown, End::QuitInCountdown},
        {"NotShownDiscard", true, Box::NotShown, End::Discard},
        {"NotShownCancelDelete", true, Box::NotShown, End::CancelDelete},
        {"NotShownStartFails", true, Box::NotShown, End::StartFails},
        {"NoEarlierNotShownQuitInCountdown", false, Box::NotShown, End::QuitInCountdown},
        {"NoEarlierNotShownDiscard", false, Box::NotShown, End::Discard},
        {"UnreadableQuitInCountdown", true, Box::Unreadable, End::QuitInCountdown},
        {"EmptyCancelDelete", true, Box::Empty, End::CancelDelete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A review window that cannot show Q.
        Make(true, true, [this](IMainController&) -> IEditorWindow* {
            editor = new FakeEditorWindow();
            editor->onLoad = [this]() {
                if (editor->project && editor->project->GetProjectPath().find("Q.zpnproj") != std::string::npos)
                    BOOST_THROW_EXCEPTION(Zolvex::AddStack("the player failed"));
            };
            return editor;
        });
        QString earlier;
        if (c.earlier) {
            controller->StartCapture(IMainController::Bar);
            while (controller->GetCountdownWindow())
                Tick();
            controller->StopCapture(false, IMainController::Bar);
            ASSERT_NE(nullptr, editor);
            earlier = QString::fromStdString(engine->project->GetProjectPath());
            // The user closes the review window.
            editor->SetWindowVisible(false);
            controller->ShowMainWindow();
        }
        const QString q = projects + "Q.zpnproj/";
        {
            boost::shared_ptr<IProject> project = Project::CreateProject(q.toStdString());
            QFile out(q + "video_1.zrec");
            if (c.box == Box::NotShown)
                WriteRecording(out.fileName());
            else
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            if (c.box == Box::Unreadable)
                ASSERT_EQ(7, out.write("garbage"));
            out.close();
            project->AddVideoSourcePath("video_1.zrec");
        }

        QString started;
        QStringList texts;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            if (QAbstractButton* go = ContinuePastHeldKeys(box))
                return go;
            texts << box.text();
            if (box.text().contains("Q.zpnproj")) {
                // Ctrl+Alt+2 with the box up: it closes unanswered.
                controller->StartCapture(IMainController::Hotkey);
                started = QString::fromStdString(engine->project->GetProjectPath());
                return box.isVisible() ? box.button(QMessageBox::Ok) : nullptr;
            }
            for (QAbstractButton* b : box.buttons())
                if (b->text().remove('&') == "Discard")
                    return b;
            return box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok) : box.buttons().value(0);
        });
        QAction* open = controller->GetMainWindow()->findChild<QAction*>("actionOpen_Captured_File");
        ASSERT_NE(nullptr, open);
        MainMenuBar::SetProjectChooser(&Chosen);
        g_chosen = q;
        open->trigger();
        MainMenuBar::SetProjectChooser(nullptr);
        ASSERT_FALSE(texts.isEmpty()) << "no box about Q";
        ASSERT_FALSE(started.isEmpty());
        ASSERT_NE(started, earlier);
        ASSERT_NE(nullptr, controller->GetCountdownWindow()) << "the countdown of the new recording runs";
        EXPECT_EQ(controller->GetProjectName(), QDir(started).dirName().section('.', 0, 0));

        switch (c.end) {
        case End::QuitInCountdown:
            controller->QuitWithoutAsking();
            break;
        case End::Discard:
            while (controller->GetCountdownWindow())
                Tick();
            ASSERT_TRUE(controller->IsCapturing());
            controller->RequestQuit();
            ASSERT_TRUE(texts.last().startsWith("A recording is running")) << texts.last().toStdString();
            break;
        case End::CancelDelete:
            while (controller->GetCountdownWindow())
                Tick();
            ASSERT_TRUE(controller->IsCapturing());
            controller->StopCapture(true, IMainController::Bar);
            break;
        case End::StartFails:
            engine->ready = false;
            while (controller->GetCountdownWindow())
                Tick();
            break;
        }
        EXPECT_FALSE(controller->IsCapturing());
        EXPECT_FALSE(QFileInfo::exists(started)) << "the recording ended was kept: " << started.toStdString();
        if (c.earlier)
            EXPECT_TRUE(QFileInfo::exists(earlier + "video_1.zrec")) << "the earlier recording was deleted";
        EXPECT_TRUE(QFileInfo::exists(q + "video_1.zrec")) << "the box was not answered, yet Q went";

        AnswerAsUsual();
        controller.reset();
        editor = nullptr;
        ForgetQuit();
        QDir(projects).removeRecursively();
    }
}
