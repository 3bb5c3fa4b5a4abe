// A recording handed over by the recorder ends up in whatever project the
// user opens: the receiver and the main window joined as the program joins
// them, over the editor's own controllers.
#include "EditorControllersFixture.h"

#include "application/CommandParser/Controller.h"
#include "application/CommandParser/Handover.h"
#include "application/dialogs/NewProjectDialog.h"
#include "application/dialogs/NewProjectDialogForm.h"

#include <App/HandoffReceipt.h>
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Gui/StandardDialogs.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

namespace {

class HandOverTest : public EditorControllersFixture
{
protected:
    void TearDown() override
    {
        Zolvex::Gui::StandardDialogs::SetTestAnswerer(nullptr);
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        ready.reset();
        taken.reset();
        parser.reset();
        EditorControllersFixture::TearDown();
    }

    // The names of the story's clips whose files have opened.
    QStringList openedClips() const
    {
        QStringList names;
        for (const Story::Part* part : window->story()->parts)
            if (part && part->file && part->file->path && part->duration > 0)
                names << QFileInfo(*part->file->path).fileName();
        return names;
    }

    // A saved project holding beach.mkv, the one the recent list offers.
    QString saveAProject()
    {
        const QString path = dir.filePath("kept.zdp2");
        // The first project is ready.
        EXPECT_TRUE(StoryTest::waitFor([&] { return ready->count() > 0; }));
        window->form()->storyBoard->addFiles({dir.filePath("beach.mkv")});
        EXPECT_TRUE(StoryTest::waitFor([&] { return openedClips() == QStringList{"beach.mkv"}; }));
        Zolvex::Gui::StandardDialogs::SetTestAnswerer(
            [path](const Zolvex::Gui::StandardDialogs::Request&) { return QStringList{path}; });
        window->saveProjectAs();
        EXPECT_TRUE(StoryTest::waitFor([&] { return QFileInfo::exists(path) && window->state()->isSaved; }));
        return path;
    }

    // A window as the program starts it: the receiver's files go to it, and
    // what it takes is confirmed to the recorder.
    void startWindow(const QStringList& arguments)
    {
        // The one before goes first: closing its socket removes the socket's file.
        parser.reset();
        window.reset();
        window.reset(new MainWindow);
        taken.reset(new QSignalSpy(window.get(), &MainWindow::handedOverFileTaken));
        parser.reset(new CommandParser::Controller);
        ready.reset(new QSignalSpy(parser.get(), &CommandParser::Controller::projectCreated));
        QObject::connect(parser.get(), &CommandParser::Controller::fileAddRequested, window.get(), &MainWindow::addFile);
        QObject::connect(window.get(), &MainWindow::handedOverFileTaken, parser.get(),
                         &CommandParser::Controller::confirmTaken);
        parser->parse(arguments);
        window->resize(1280, 800);
        window->show();
        window->init();
    }

    // The new-project dialog's "Open recent project", which offers `path`;
    // `before` runs first, while the dialog is up.
    void openRecentFromTheNewProjectDialog(const QString& path, std::function<void()> before = nullptr)
    {
        Settings::setDontShowNewProjectDialog(false);
        Zolvex::Gui::StandardDialogs::SetTestAnswerer(
            [path](const Zolvex::Gui::StandardDialogs::Request&) { return QStringList{path}; });
        Dialogs::setTestAnswerer([before](QDialog& dialog) {
            auto* newProject = qobject_cast<NewProjectDialog*>(&dialog);
            if (!newProject)
                return;
            if (before)
                before();
            newProject->form()->openButton->click();
        });
    }

    std::unique_ptr<CommandParser::Controller> parser;
    std::unique_ptr<QSignalSpy> taken;
    std::unique_ptr<QSignalSpy> ready;
};

TEST_F(HandOverTest, TheHandedOverRecordingGoesIntoTheProjectTheUserOpens)
{
    const QString recording = dir.filePath("phone.mkv");
    struct Case
    {
        const char* what;
        // Starts the editor as the recorder does, or hands the recording to
        // the running one (which has the saved project open), and has the
        // user open the saved project.
        std::function<void(const QString& saved)> run;
    };
    const std::vector<Case> cases{
        {"command line, then Open recent project in the first new-project dialog",
         [&](const QString& saved) {
             openRecentFromTheNewProjectDialog(saved);
             startWindow({"Zolvex Dorun", "input_file", recording});
         }},
        {"socket while the new-project dialog is open, then Open recent project",
         [&](const QString& saved) {
             QSignalSpy received(parser.get(), &CommandParser::Controller::fileAddRequested);
             openRecentFromTheNewProjectDialog(saved, [&] {
                 ASSERT_TRUE(CommandParser::handToRunningEditor(recording));
                 ASSERT_TRUE(StoryTest::waitFor([&] { return received.count() == 1; }));
             });
             window->newProject();
         }},
        {"command line, then the recovered session",
         [&](const QString& saved) {
             QDir().mkpath(dir.filePath("Projects"));
             const QString autosave = dir.filePath("Projects/autosave.zdp2");
             // The saved story as an autosave of a new project says it is.
             QFile project(saved);
             ASSERT_TRUE(project.open(QIODevice::ReadOnly));
             const QByteArray bytes =
                 State::ProjectFile::remarked(project.readAll(), State::ProjectFile::AutoSaveMark{QString(), QString(), true});
             QFile written(autosave);
             ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(bytes) == bytes.size());
             written.close();
             // An editor killed after writing it: its record says so, and the
             // next start reads the record.
             parser.reset();
             window.reset();
             State::AutoSaveRecord record;
             record.open(State::AutoSaveRecord::fileIn(dir.filePath("data")));
             record.note(autosave, QString(), bytes);
             newStateController();
             Zolvex::App::AlertBox::SetTestAnswerer(
                 [](QMessageBox& box) -> QAbstractButton* { return box.button(QMessageBox::Yes); });
             startWindow({"Zolvex Dorun", "input_file", recording});
         }},
    };
    const QString autosave = dir.filePath("Projects/autosave.zdp2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::setDontShowNewProjectDialog(true);
        QFile::remove(autosave);
        startWindow({"Zolvex Dorun"});
        const QString saved = saveAProject();
        QFile::remove(autosave);
        Zolvex::App::Handoff::DropReceipt(recording);

        c.run(saved);
        EXPECT_TRUE(StoryTest::waitFor([&] { return openedClips() == QStringList({"beach.mkv", "phone.mkv"}); }))
            << openedClips().join(", ").toStdString();
        EXPECT_EQ(taken->count(), 1);
        EXPECT_TRUE(Zolvex::App::Handoff::TakeReceipt(recording)) << "the recorder is told";

        Dialogs::setTestAnswerer(nullptr);
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
    }
}

// A recording handed over while the editor asks whether to save before
// quitting has no project to go to: it is refused, and the recorder is not
// told it was taken, whether the user then quits or stays.
TEST_F(HandOverTest, ARecordingHandedOverDuringTheQuitQuestionIsRefused)
{
    const QString recording = dir.filePath("phone.mkv");
    for (const QMessageBox::StandardButton answer : {QMessageBox::Discard, QMessageBox::Cancel}) {
        SCOPED_TRACE(answer == QMessageBox::Discard ? "Don't save" : "Cancel");
        // A question left from the row before is answered Don't save.
        bool quitting = false;
        int handedDuringQuestion = 0;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            if (!quitting)
                return box.button(QMessageBox::Discard);
            QSignalSpy received(parser.get(), &CommandParser::Controller::fileAddRequested);
            EXPECT_TRUE(CommandParser::handToRunningEditor(recording));
            EXPECT_TRUE(StoryTest::waitFor([&] { return received.count() == 1; }));
            handedDuringQuestion += received.count();
            return box.button(answer);
        });
        startWindow({"Zolvex Dorun"});
        ASSERT_TRUE(StoryTest::waitFor([&] { return ready->count() > 0; }));
        window->form()->storyBoard->addFiles({dir.filePath("beach.mkv")});
        ASSERT_TRUE(StoryTest::waitFor([&] { return openedClips() == QStringList{"beach.mkv"}; }));
        ASSERT_FALSE(window->state()->isSaved);
        Zolvex::App::Handoff::DropReceipt(recording);

        quitting = true;
        window->close();
        quitting = false;
        EXPECT_EQ(handedDuringQuestion, 1);
        EXPECT_EQ(window->isVisible(), answer == QMessageBox::Cancel);
        EXPECT_EQ(taken->count(), 0);
        EXPECT_FALSE(Zolvex::App::Handoff::TakeReceipt(recording)) << "the recorder is not told";
        EXPECT_EQ(openedClips(), QStringList{"beach.mkv"});
    }
}

// The recorder is told a recording was taken only once the project holds
// it: a quit while the clip is still on its way asks nothing and would
// leave a recording the recorder believes the editor keeps.
TEST_F(HandOverTest, TheRecorderIsToldOnlyOnceTheProjectHoldsTheRecording)
{
    const QString recording = dir.filePath("phone.mkv");
    Zolvex::App::Handoff::DropReceipt(recording);
    startWindow({"Zolvex Dorun", "input_file", recording});
    // What the story holds at the moment each receipt is given.
    QStringList heldWhenTold;
    QObject::connect(window.get(), &MainWindow::handedOverFileTaken, [&](const QString& path) {
        for (const Story::Part* part : window->story()->parts)
            if (part && part->file && part->file->path && QFileInfo(*part->file->path) == QFileInfo(path))
                heldWhenTold << path;
    });
    ASSERT_TRUE(StoryTest::waitFor([&] { return taken->count() == 1; }));
    EXPECT_EQ(heldWhenTold, QStringList{recording});
    EXPECT_TRUE(Zolvex::App::Handoff::TakeReceipt(recording));
}

} // namespace
