// Capture > Open Captured File on recordings left on disk: what can be read
// is shown, measured aside; only a recording of which nothing can be read is
// offered for deletion; no box carries what belongs in the log.
#include "settings_fixture.h"

#include "RecordingControlFixture.h"

#include "ApplicationController/MainMenuBar.h"
#include "CaptureProject/Project.h"
#include "../../support/thread_reads.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Source>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <unistd.h>

namespace {

QString g_chosen;

QString Chosen(QWidget*, const QString&, const QString&, const QString&)
{
    return g_chosen;
}

} // namespace

TEST_F(RecordingControlTest, OpenCapturedFileShowsWhatCanBeReadAndOffersToDeleteOnlyWhatCannot)
{
    struct Case
    {
        const char* name;
        const char* content;   // of the recording's file: "media", or these bytes
        long long sparseTail;  // bytes of holes after it
        int zeroMegabytes;     // zeros written after it
        bool showFails;        // the review window fails to show it
        const char* answer;    // the button pressed, when a box comes
        const char* text;      // what the box says; null: no box, the recording is shown
    } cases[] = {
        {"Empty", "", 0, 0, false, "Keep", "is empty"},
        {"EmptyDeleted", "", 0, 0, false, "Delete", "is empty"},
        {"Unreadable", "garbage", 0, 0, false, "Keep", "cannot be read"},
        {"UnreadableDeleted", "garbage", 0, 0, false, "Delete", "cannot be read"},
        {"Whole", "media", 0, 0, false, nullptr, nullptr},
        // As a power cut or a file system that allocates ahead leaves it.
        {"HolesAfter128M", "media", 128LL << 20, 0, false, nullptr, nullptr},
        {"HolesAfter1G", "media", 1LL << 30, 0, false, nullptr, nullptr},
        {"HolesAfter16G", "media", 16LL << 30, 0, false, nullptr, nullptr},
        // Zeros that must be read: more than a thread that must not wait reads.
        {"ZerosAfter", "media", 0, 80, false, nullptr, nullptr},
        {"ShowFails", "media", 0, 0, true, "OK", "could not be shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(false, true);
        const QString folder = projects + "PindrelProject1.zpnproj/";
        const QString file = folder + "video_1.zrec";
        {
            boost::shared_ptr<IProject> project = Project::CreateProject(folder.toStdString());
            if (QString(c.content) == "media") {
                WriteRecording(file);
            } else {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(c.content);
            }
            project->AddVideoSourcePath("video_1.zrec");
        }
        {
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
            // Another test's recorder on the same display may hold the
            // recording keys: that question is not the one looked at here.
            if (box.text().contains("keyboard shortcut"))
                for (QAbstractButton* b : box.buttons())
                    if (b->text() == "Continue")
                        return b;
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
            EXPECT_EQ(!c.showFails, text.contains("[Delete]")) << text.toStdString();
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
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        controller.reset();
        editor = nullptr;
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
                out.write("garbage");
            out.close();
            project->AddVideoSourcePath("video_1.zrec");
        }

        QString started;
        QStringList texts;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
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

        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        controller.reset();
        editor = nullptr;
        ForgetQuit();
        QDir(projects).removeRecursively();
    }
}
