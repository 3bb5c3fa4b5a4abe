// The real editor program, started from the build tree under the test run's
// X server and driven through X input only.
#include "EditorProgramFixture.h"
#include "../../support/listening_socket.h"
#include "../../support/stand_in_opener.h"

#include <App/EditorProcesses.h>
#include <App/HandoffReceipt.h>
#include <App/Oromel/Linux/DorunCommunication.h>

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>
#include <map>

#include <csignal>
#include <sys/types.h>

namespace {

TEST_F(EditorProgramTest, StartsInOrderAndQuitsOnTheQuitCommand)
{
    const QString logs = home.path("logs");
    QProcess* editor = startEditor(logs);
    // A start without an autosave makes a new project, asking for its format.
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(editor->processId()));
    ASSERT_TRUE(shows(editor->processId(), "Zolvex Dorun - New Project"));
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(editor->processId()));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(QProcess::NormalExit, editor->exitStatus());
    EXPECT_EQ(0, editor->exitCode());

    const QString log = ReadEditorLog(logs);
    EXPECT_TRUE(InOrder(log, {"Limits for open files per proc: ", "Setting limits to ", "] Success",
                              "Limits for open files per proc: ", "Connection::Synchronizer: created",
                              "Task::Controller: created", "Device::Controller: created", "Media::Controller: created",
                              "Playback::Controller: created", "Composition::Controller: created", "Story::Controller: created",
                              "State::Controller: created", "Statistics::Controller: created", "TransPreview::Controller: created",
                              "TransitionPreviewProvider: created", "StoryProvider: created",
                              "CommandParser::Controller: created", "StoryProvider: destroyed",
                              "CommandParser::Controller: destroyed", "Statistics::Controller: destroyed",
                              "Story::Controller: destroyed", "Playback::Controller: destroyed",
                              "Media::Controller: destroyed", "Device::Controller: destroyed",
                              "Task::Controller: destroyed",
                              "Connection::Synchronizer: destroyed"}));
    EXPECT_EQ(0, CountLines(log, "Quitting while still busy"));
}

TEST_F(EditorProgramTest, FilesFromTheRecordersLibraryArriveAfterTheFirstProject)
{
    const QString logs = home.path("logs");
    QDir().mkpath(logs);
    home.apply(logs);
    const QString first = makeClip("recording one.mp4");
    const QString second = makeClip("recording two.mp4");

    Zolvex::App::DorunCommunication link(home.editor().toStdString());
    std::string error;
    ASSERT_TRUE(link.AddFile(first.toStdString(), &error));
    qint64 pid = 0;
    ASSERT_TRUE(whileWorkingFor(logs, [&]() { return ReadEditorLog(logs, &pid).contains("StoryProvider: created"); },
                                "start through the link"));
    watch(pid, logs);
    // The file waits for the first project, whose dialog the user closes.
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return CountLines(ReadEditorLog(logs), "File handed over: ") == 1; },
                             "first file handed over"))
        << ReadEditorLog(logs).toStdString();
    // It becomes a clip on the storyboard: a part of the story, opened.
    ASSERT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs), "recording one.mp4") > 0; },
                             "clip recording one.mp4"))
        << ReadEditorLog(logs).toStdString();

    ASSERT_TRUE(link.AddFile(second.toStdString(), &error));
    ASSERT_TRUE(whileWorking(pid, [&]() { return CountLines(ReadEditorLog(logs), "File handed over: ") == 2; },
                             "second file handed over"));
    ASSERT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs), "recording two.mp4") > 0; },
                             "clip recording two.mp4"));

    ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return !link.IsDorunExist(); }, "exit"));

    const QString log = ReadEditorLog(logs);
    // The command-line file waits for the first project: prepare, ready.
    EXPECT_TRUE(InOrder(log, {"CommandParser::Controller: created", "StoryProvider: message", "StoryProvider: message",
                              "File handed over: " + first, "File handed over: " + second,
                              "Connection::Synchronizer: destroyed"}));
    EXPECT_EQ(1, CountLines(log, "File handed over: " + first));
    EXPECT_EQ(1, CountLines(log, "File handed over: " + second));
}

// A clip handed over as an address (as a shared project or a drop may
// hold one) is a file that cannot be opened: the user is told, and the
// editor fetches nothing.
TEST_F(EditorProgramTest, AClipAtAnAddressCannotBeOpenedAndIsNotFetched)
{
    ListeningSocket server;
    ASSERT_TRUE(server.ok());
    const QString url = QString::fromStdString(server.url("http", "/x.mp4"));
    const QString logs = home.path("logs");
    QProcess* editor = startEditor(logs, {"input_file", url});
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return CountLines(ReadEditorLog(logs), "File handed over: " + url) == 1; },
                             "the address handed over"))
        << ReadEditorLog(logs).toStdString();
    ASSERT_TRUE(shows(pid, "Can't open files")) << ReadEditorLog(logs).toStdString();
    EXPECT_EQ(1, CountLines(ReadEditorLog(logs), "File not opened: "));
    EXPECT_EQ(0, server.connections());
    // The user acknowledges; the clip leaves the project.
    const auto closed = [&]() { return screen.findWindow(pid, "Can't open files", 0) == XCB_WINDOW_NONE; };
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Can't open files", {XK_Escape}, closed));
    EXPECT_EQ(0, clipLines(ReadEditorLog(logs), "x.mp4"));
    ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
    EXPECT_EQ(0, server.connections());
}

TEST_F(EditorProgramTest, ASecondEditorHandsItsFileToTheFirstAndExitsWithOne)
{
    // A stand-in for the recorder, which must come to no harm.
    const QString recorderCopy = home.path("Zolvex Pindrel");
    ASSERT_TRUE(QFile::copy("/bin/sleep", recorderCopy));
    processes.emplace_back(new QProcess);
    QProcess* recorder = processes.back().get();
    recorder->start(recorderCopy, {"600"});
    ASSERT_TRUE(recorder->waitForStarted(5000));

    const QString firstLogs = home.path("logs-first");
    QProcess* first = startEditor(firstLogs);
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(first->processId()));
    ASSERT_TRUE(shows(first->processId(), "Zolvex Dorun"));

    const QString file = makeClip("handed.mp4");
    QProcess* second = startEditor(home.path("logs-second"), {"input_file", file});
    // After its wait the second editor asks; the user switches to the first.
    ASSERT_TRUE(shows(second->processId(), "Attention"));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(second->processId(), "Attention", {XK_Escape}, [&]() {
        return second->state() == QProcess::NotRunning || second->waitForFinished(0);
    }));
    EXPECT_EQ(QProcess::NormalExit, second->exitStatus());
    EXPECT_EQ(1, second->exitCode());

    ASSERT_TRUE(whileWorking(first->processId(),
                             [&]() { return CountLines(ReadEditorLog(firstLogs), "File handed over: " + file) == 1; },
                             "file handed over"));
    EXPECT_EQ(QProcess::Running, first->state());
    EXPECT_EQ(QProcess::Running, recorder->state());

    ASSERT_TRUE(whileWorking(first->processId(),
                             [&]() { return clipLines(ReadEditorLog(firstLogs), "handed.mp4") > 0; },
                             "clip handed.mp4"));
    ASSERT_NO_FATAL_FAILURE(saveAndQuit(first->processId()));
    ASSERT_TRUE(exits(first));
    EXPECT_EQ(0, first->exitCode());
    EXPECT_EQ(QProcess::Running, recorder->state());
}

TEST_F(EditorProgramTest, ASavedProjectReopensFromTheRecentProjectsMenu)
{
    const QString clip = makeClip("saved clip.mp4");
    const QString firstLogs = home.path("logs-save");
    QProcess* editor = startEditor(firstLogs, {"input_file", clip});
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(firstLogs), "saved clip.mp4") > 0; },
                             "clip saved clip.mp4"))
        << ReadEditorLog(firstLogs).toStdString();

    ASSERT_FALSE(saveUnderTheProposedName(pid).isEmpty());
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
    EXPECT_TRUE(filesNamed("*autosave*").isEmpty());

    // The next start makes a new, empty project; the recent menu opens the saved one.
    const QString secondLogs = home.path("logs-reopen");
    editor = startEditor(secondLogs);
    const qint64 second = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(second));
    EXPECT_EQ(0, clipLines(ReadEditorLog(secondLogs), "saved clip.mp4"));
    // File, Recent Projects, its first entry.
    const ::testing::AssertionResult reopened = chooseFromMenu(second, {{XK_Alt_L, XK_f}, {XK_r}, {XK_Return}}, [&]() {
        return clipLines(ReadEditorLog(secondLogs), "saved clip.mp4") > 0;
    });
    ASSERT_TRUE(reopened) << ReadEditorLog(secondLogs).toStdString();
    // The same story: the one clip with its length, named as before.
    const QString log = ReadEditorLog(secondLogs);
    EXPECT_TRUE(log.contains("name: :saved clip.mp4 duration: 2000 ")) << log.toStdString();
    EXPECT_EQ(0, CountLines(log, "Can't load project file"));
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(second));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
}

// After a kill, the autosave of a never-saved project and that of a saved
// one are offered at the next start and restored; a save removes them.
TEST_F(EditorProgramTest, AnEditorKilledAfterAnEditOffersItsAutosaveOnTheNextStart)
{
    for (const bool savedFirst : {false, true}) {
        SCOPED_TRACE(savedFirst ? "saved project" : "never-saved project");
        const QString tag = savedFirst ? "saved" : "unsaved";
        const QString clip = tag + " clip.mp4";
        const QString firstLogs = home.path("logs-killed-" + tag);
        QProcess* editor = startWithClip(clip, firstLogs);
        QString project;
        QString autosave;
        if (savedFirst) {
            project = saveUnderTheProposedName(editor->processId());
            ASSERT_FALSE(project.isEmpty());
            autosave = QString(project).replace(".zdp2", ".autosave.zdp2");
            // An undo is an edit, autosaved beside the project.
            pressInWindow(editor->processId(), "Zolvex Dorun", {XK_Control_L, XK_z},
                          [&]() { return QFile::exists(autosave); });
        } else {
            // The edit reaches the autosave within seconds.
            ASSERT_TRUE(whileWorking(editor->processId(), [&]() { return !filesNamed("autosave.zdp2").isEmpty(); },
                                     "autosave"));
            autosave = filesNamed("autosave.zdp2").first();
        }
        ::kill(static_cast<pid_t>(editor->processId()), SIGKILL);
        ASSERT_TRUE(exits(editor));

        const QString secondLogs = home.path("logs-restarted-" + tag);
        editor = startEditor(secondLogs);
        const qint64 pid = editor->processId();
        ASSERT_TRUE(shows(pid, "Recover editing session"));
        EXPECT_EQ(XCB_WINDOW_NONE, screen.findWindow(pid, "New project", 0));
        // Yes is the default answer; the restored work is not saved yet.
        pressInWindow(pid, "Recover editing session", {XK_Return},
                      [&]() { return screen.findWindow(pid, "Zolvex Dorun - New Project *", 0) != XCB_WINDOW_NONE; });
        if (!savedFirst)
            EXPECT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(secondLogs), clip) > 0; },
                                     "clip " + clip));
        EXPECT_EQ(XCB_WINDOW_NONE, screen.findWindow(pid, "New project", 0));
        EXPECT_TRUE(QFile::exists(autosave));

        // Saved, to the project it belongs to or under the proposed name.
        if (savedFirst) {
            pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s}, [&]() { return !QFile::exists(autosave); });
        } else {
            project = saveUnderTheProposedName(pid);
            EXPECT_TRUE(Contents(project).contains(Stored(clip)));
        }
        EXPECT_TRUE(whileWorking(pid, [&]() { return !QFile::exists(autosave); }, "removal of the autosave"));
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
        ASSERT_TRUE(exits(editor));
        EXPECT_TRUE(filesNamed("*autosave*").isEmpty());
        // Out of the way of the next case's proposed name.
        ASSERT_TRUE(QFile::rename(project, QFileInfo(project).absolutePath() + "/" + tag + ".zdp2"));
    }
}

// Files that cannot be opened, handed over one after another in one
// session: each is reported, not only the first.
TEST_F(EditorProgramTest, EveryFileThatCannotBeOpenedIsReported)
{
    const QString logs = home.path("logs-broken");
    QDir().mkpath(logs);
    home.apply(logs);
    const QByteArray whole = Contents(makeClip("whole.mp4"));
    const QList<QPair<QString, QByteArray>> files{
        {"corrupt.mp4", "not a movie at all\n"}, {"zero.mp4", ""}, {"truncated.mp4", whole.left(whole.size() / 3)}};
    Zolvex::App::DorunCommunication link(home.editor().toStdString());
    qint64 pid = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = home.path(files[i].first);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(files[i].second), files[i].second.size());
        file.close();
        if (i == 0) {
            pid = startEditor(logs, {"input_file", path})->processId();
            ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
        } else {
            std::string error;
            ASSERT_TRUE(link.AddFile(path.toStdString(), &error)) << error;
        }
        ASSERT_TRUE(shows(pid, "Can't open files")) << path.toStdString();
        const auto closed = [&]() { return screen.findWindow(pid, "Can't open files", 0) == XCB_WINDOW_NONE; };
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Can't open files", {XK_Escape}, closed));
    }
    EXPECT_EQ(3, CountLines(ReadEditorLog(logs), "File not opened: "));
    ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(exits(processes.back().get()));
}

// The recorder's Edit starts the editor with the recording; in the
// new-project dialog the user opens the recent project instead: that project
// takes the recording, and the recorder is told only then.
TEST_F(EditorProgramTest, ARecordingHandedOverGoesIntoTheRecentProjectOpenedInstead)
{
    QProcess* editor = startWithClip("kept clip.mp4", home.path("logs-kept"));
    const qint64 first = editor->processId();
    const QString project = saveUnderTheProposedName(first);
    ASSERT_FALSE(project.isEmpty());
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(first));
    ASSERT_TRUE(exits(editor));

    const QString logs = home.path("logs-handed");
    QDir().mkpath(logs);
    home.apply(logs);
    const QString recording = makeClip("handed recording.mp4");
    Zolvex::App::DorunCommunication link(home.editor().toStdString());
    std::string error;
    ASSERT_TRUE(link.AddFile(recording.toStdString(), &error));
    qint64 pid = 0;
    ASSERT_TRUE(whileWorkingFor(logs, [&]() { return ReadEditorLog(logs, &pid).contains("StoryProvider: created"); },
                                "start through the link"));
    watch(pid, logs);
    ASSERT_TRUE(shows(pid, "New project"));
    EXPECT_FALSE(Zolvex::App::Handoff::TakeReceipt(recording)) << "no project holds the recording yet";

    // "Open recent project", the third button of the dialog's tab order.
    pressInWindow(pid, "New project", {XK_Tab, XK_Tab, XK_space},
                  [&]() { return screen.findWindow(pid, "Open Project", 0) != XCB_WINDOW_NONE; });
    typeInWindow(pid, "Open Project", QFileInfo(project).fileName(),
                 [&]() { return clipLines(ReadEditorLog(logs), "kept clip.mp4") > 0; });
    ASSERT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs), "handed recording.mp4") > 0; },
                             "clip handed recording.mp4"))
        << ReadEditorLog(logs).toStdString();
    ASSERT_TRUE(whileWorking(pid, [&]() { return Zolvex::App::Handoff::TakeReceipt(recording); },
                             "receipt of the recording"));
    ASSERT_TRUE(shows(pid, "Zolvex Dorun - " + QFileInfo(project).baseName()));

    // Saved, the project holds both clips.
    const QDateTime written = QFileInfo(project).lastModified();
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return QFileInfo(project).lastModified() != written; });
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return !link.IsDorunExist(); }, "exit"));
    const QByteArray stored = Contents(project);
    EXPECT_TRUE(stored.contains(Stored("kept clip.mp4")));
    EXPECT_TRUE(stored.contains(Stored("handed recording.mp4")));
}

TEST_F(EditorProgramTest, UndoAfterOpeningAnotherProjectLeavesBothFilesAsTheyWere)
{
    // Two projects of one clip each, each made by a run of its own.
    QString projects;
    for (const QString name : {"alpha", "beta"}) {
        QProcess* editor = startWithClip(name + " clip.mp4", home.path("logs-" + name));
        const qint64 pid = editor->processId();
        const QString saved = saveUnderTheProposedName(pid);
        ASSERT_FALSE(saved.isEmpty());
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
        ASSERT_TRUE(exits(editor));
        projects = QFileInfo(saved).absolutePath();
        ASSERT_TRUE(QFile::rename(saved, projects + "/" + name + ".zdp2"));
    }
    const QString beta = projects + "/beta.zdp2";
    ASSERT_TRUE(Contents(beta).contains(Stored("beta clip.mp4")));

    // Open alpha, open beta, Ctrl+Z, Ctrl+S.
    const QString logs = home.path("logs-both");
    QProcess* editor = startEditor(logs);
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    for (const QString name : {"alpha", "beta"}) {
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_f},
                      [&]() { return screen.findWindow(pid, "Open Project", 0) != XCB_WINDOW_NONE; });
        typeInWindow(pid, "Open Project", name + ".zdp2",
                     [&]() { return clipLines(ReadEditorLog(logs), name + " clip.mp4") > 0; });
        ASSERT_TRUE(shows(pid, "Zolvex Dorun - " + name));
    }
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_z}, []() { return true; });
    const QDateTime written = QFileInfo(beta).lastModified();
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return QFileInfo(beta).lastModified() != written; });
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(exits(editor));

    // beta.zdp2 still holds beta's story, and alpha's clip is in it nowhere.
    const QByteArray stored = Contents(beta);
    EXPECT_TRUE(stored.contains(Stored("beta clip.mp4")));
    EXPECT_FALSE(stored.contains(Stored("alpha clip.mp4")));
    EXPECT_TRUE(Contents(projects + "/alpha.zdp2").contains(Stored("alpha clip.mp4")));
}

TEST_F(EditorProgramTest, NoStaleRecoveryAfterASaveAndAKill)
{
    QProcess* editor = startWithClip("kept clip.mp4", home.path("logs-saved"));
    const qint64 pid = editor->processId();
    const QString project = saveUnderTheProposedName(pid);
    ASSERT_FALSE(project.isEmpty());
    const QString autosave = QString(project).replace(".zdp2", ".autosave.zdp2");

    // An edit, autosaved; a second one within the ten seconds; Ctrl+S.
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_z}, [&]() { return QFile::exists(autosave); });
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_Shift_L, XK_z}, []() { return true; });
    const QDateTime written = QFileInfo(project).lastModified();
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return QFileInfo(project).lastModified() != written; });
    // The file is in place a moment before the save has ended.
    EXPECT_TRUE(whileWorking(pid, [&]() { return !QFile::exists(autosave); }, "removal of the autosave"));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(exits(editor));

    // Everything is in the project file: the next start makes a new project.
    editor = startEditor(home.path("logs-after-kill"));
    const qint64 next = editor->processId();
    ASSERT_TRUE(shows(next, "New project"));
    EXPECT_EQ(XCB_WINDOW_NONE, screen.findWindow(next, "Recover editing session", 0));
    EXPECT_TRUE(Contents(project).contains(Stored("kept clip.mp4")));
}

// Files the user opens are projects, whatever their names: they open under
// their own names, unmodified, and starting a new project and quitting leave
// them, and their folders, as they were.
TEST_F(EditorProgramTest, ProjectsNamedLikeAutosavesOpenAsProjectsAndStay)
{
    const QString logs = home.path("logs-names");
    const qint64 pid = startEditor(logs)->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    const QString saved = saveUnderTheProposedName(pid);
    ASSERT_FALSE(saved.isEmpty());
    const QString projects = QFileInfo(saved).absolutePath();
    const QByteArray bytes = Contents(saved);
    ASSERT_FALSE(bytes.isEmpty());
    struct Opened
    {
        QString typed; // from the projects folder, where the dialog opens
        QString name;  // in the title
    };
    // The last two alone, with no project of the name they would belong to.
    const QList<Opened> opened{{"Lecture-autosave.zdp2", "Lecture-autosave"},
                               {"../Lectures/autosave.zdp2", "autosave"},
                               {"../talks/Talk.autosave.zdp2", "Talk.autosave"},
                               {"../notes/Notes.autosave", "Notes.autosave"}};
    std::map<QString, QStringList> folders;
    for (const Opened& o : opened) {
        const QString path = QDir::cleanPath(projects + "/" + o.typed);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::copy(saved, path));
    }
    const auto listing = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const Opened& o : opened) {
        const QString folder = QFileInfo(projects + "/" + o.typed).absolutePath();
        folders[folder] = listing(folder);
    }

    // A question whether to save first is answered "Don't save", the
    // button after the default one.
    const auto dontSaveUntil = [&](const std::function<bool()>& done) {
        return [&, done]() {
            const xcb_window_t box = screen.findWindow(pid, "Save project", 0);
            if (box != XCB_WINDOW_NONE) {
                XInputLock lock;
                if (screen.focus(box, 2000)) {
                    screen.keys({XK_Tab});
                    screen.keys({XK_space});
                }
            }
            return done();
        };
    };
    const auto shown = [&](const QString& title) {
        return [&, title]() { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    };
    // File > Open, each by its path from the projects folder.
    for (const Opened& o : opened) {
        SCOPED_TRACE(o.typed.toStdString());
        ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_o}}, dontSaveUntil(shown("Open Project"))));
        const QString title = "Zolvex Dorun - " + o.name;
        typeInWindow(pid, "Open Project", o.typed, [&]() { return !shown("Open Project")(); });
        EXPECT_TRUE(whileWorking(pid, dontSaveUntil(shown(title)), title)) << title.toStdString();
        // Opened as it is stored: nothing to save.
        EXPECT_FALSE(shown(title + " *")()) << title.toStdString();
    }
    // File > New Project, its dialog closed; then quit.
    ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_n}}, dontSaveUntil(shown("New project"))));
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_q},
                  dontSaveUntil([&]() { return !shown("Zolvex Dorun")(); }));
    ASSERT_TRUE(exits(processes.back().get()));

    for (const Opened& o : opened) {
        SCOPED_TRACE(o.typed.toStdString());
        EXPECT_EQ(bytes, Contents(QDir::cleanPath(projects + "/" + o.typed)));
    }
    for (const auto& folder : folders)
        EXPECT_EQ(folder.second, listing(folder.first)) << folder.first.toStdString();
}

// A busy machine may lose the first keys of a name: the file dialog then
// answers a name nobody meant with a question under its own title. Typed
// again, the name still opens the project.
TEST_F(EditorProgramTest, ANameTypedAgainAfterLostKeysOpensTheProject)
{
    const qint64 pid = startEditor(home.path("logs-lost"))->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    const QString saved = saveUnderTheProposedName(pid);
    ASSERT_FALSE(saved.isEmpty());
    const QString talk = QDir::cleanPath(QFileInfo(saved).absolutePath() + "/../Lectures/talk.zdp2");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(talk).absolutePath()));
    ASSERT_TRUE(QFile::copy(saved, talk));

    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_f},
                  [&]() { return screen.findWindow(pid, "Open Project", 0) != XCB_WINDOW_NONE; });
    // "../" lost: no such file, says a box titled like the dialog.
    ASSERT_TRUE(whileWorking(pid,
        [&]() {
            const xcb_window_t dialog = screen.findWindow(pid, "Open Project", 2000);
            if (dialog != XCB_WINDOW_NONE) {
                XInputLock lock;
                if (screen.focus(dialog, 2000)) {
                    screen.keys({XK_Control_L, XK_a});
                    screen.type("Lectures/talk.zdp2");
                    screen.keys({XK_Return});
                }
            }
            return WaitUntil([&]() { return screen.windows(pid, "Open Project").size() == 2; }, 3000);
        },
        "question about the name that lost keys"));
    typeInWindow(pid, "Open Project", "../Lectures/talk.zdp2",
                 [&]() { return screen.findWindow(pid, "Open Project", 0) == XCB_WINDOW_NONE; });
    EXPECT_TRUE(shows(pid, "Zolvex Dorun - talk"));
}

TEST_F(EditorProgramTest, ASaveThatFailsSaysWhyAndAnAutosaveNameIsRefused)
{
    const QString logs = home.path("logs-failing");
    const qint64 pid = startWithClip("unsaved clip.mp4", logs)->processId();
    // The never-saved project's autosave shows where the projects folder is.
    ASSERT_TRUE(whileWorking(pid, [&]() { return !filesNamed("autosave.zdp2").isEmpty(); }, "autosave"));
    const QString projects = QFileInfo(filesNamed("autosave.zdp2").first()).absolutePath();
    const QByteArray autosaved = Contents(projects + "/autosave.zdp2");

    pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return screen.findWindow(pid, "Save Project", 0) != XCB_WINDOW_NONE; });
    // The name of the autosave is refused, and the dialog asks again.
    typeInWindow(pid, "Save Project", "autosave",
                 [&]() { return screen.findWindow(pid, "Invalid project name", 0) != XCB_WINDOW_NONE; });
    pressInWindow(pid, "Invalid project name", {XK_Return},
                  [&]() { return screen.findWindow(pid, "Save Project", 0) != XCB_WINDOW_NONE; });
    EXPECT_EQ(autosaved, Contents(projects + "/autosave.zdp2"));

    // A folder that is a file: the system refuses, even to root.
    {
        QFile blocker(projects + "/blocker");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    typeInWindow(pid, "Save Project", "blocker/movie",
                 [&]() { return screen.findWindow(pid, "Can't save project file", 0) != XCB_WINDOW_NONE; });
    ASSERT_TRUE(whileWorking(pid, [&]() { return ReadEditorLog(logs).contains("Project not saved to "); },
                             "log of the failed save"));
    const QString log = ReadEditorLog(logs);
    EXPECT_TRUE(log.contains("Project not saved to " + projects + "/blocker/movie.zdp2: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Not a directory")) << log.toStdString();
    pressInWindow(pid, "Can't save project file", {XK_Return},
                  [&]() { return screen.findWindow(pid, "Can't save project file", 0) == XCB_WINDOW_NONE; });
    // Still the unsaved new project, its autosave in place.
    EXPECT_TRUE(shows(pid, "Zolvex Dorun - New Project"));
    EXPECT_TRUE(QFile::exists(projects + "/autosave.zdp2"));
}

// The usage events one run records, read back from the local record.
QStringList RecordedEvents(const QString& root)
{
    QStringList names;
    QDirIterator it(root, {"usage-events.jsonl"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (record.isEmpty())
                continue;
            names << (record["type"].toString() == "event" ? record["name"].toString() : record["type"].toString());
        }
    }
    return names;
}

TEST_F(EditorProgramTest, UsageEventsOfEachRunAndNoneWithoutConsent)
{
    // Each run makes a new project.
    const QStringList expected{"start", "APP_FIRST_START", "APP_EVERY_START", "CREATE_NEW_PROJECT", "stop"};
    for (int run = 0; run < 3; ++run) {
        const QString logs = home.path(QString("logs-%1").arg(run));
        QProcess* editor = startEditor(logs);
        ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(editor->processId()));
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(editor->processId()));
        ASSERT_TRUE(exits(editor));
        EXPECT_EQ(0, editor->exitCode());
        const QStringList events = RecordedEvents(home.path("data"));
        if (run == 0)
            EXPECT_EQ(expected, events);
        else if (run == 1)
            EXPECT_EQ(expected + QStringList({"start", "APP_EVERY_START", "CREATE_NEW_PROJECT", "stop"}), events);
        else
            EXPECT_EQ(9, events.size()) << events.join(", ").toStdString();

        if (run == 1) {
            // The user withdraws consent; the next run records nothing.
            const QStringList stores = QDir(home.path("config/Zolvex")).entryList({"*.conf"}, QDir::Files);
            ASSERT_FALSE(stores.isEmpty());
            for (const QString& name : stores) {
                QSettings store(home.path("config/Zolvex/") + name, QSettings::IniFormat);
                if (store.contains("DateOfFirstStart"))
                    store.setValue("sendStatistics", false);
            }
        }
    }
}

// Export over the movie of an earlier export, agreed to, then cancelled
// while the new one is being written: the old movie is still there.
TEST_F(EditorProgramTest, ACancelledExportOverAnExistingMovieKeepsIt)
{
    const QString clip = makeClip("long clip.mp4", 60);
    // Where the export proposes to write a new project's movie.
    const QString folder = home.path("Zolvex/Zolvex Library");
    const QString movie = folder + "/New Project.mp4";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray bytes("an earlier export");
    {
        QFile f(movie);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString logs = home.path("logs-export");
    QProcess* editor = startEditor(logs, {"input_file", clip});
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs), "long clip.mp4") > 0; },
                             "clip long clip.mp4"))
        << ReadEditorLog(logs).toStdString();

    const auto shown = [&](const char* title) { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    // File, Save Movie to Media File.
    ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_m}}, [&]() { return shown("Export"); }));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Return}, [&]() { return shown("File exists"); }));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "File exists", {XK_Return}, [&]() { return shown("Saving"); }));
    // Once the new movie has bytes, wherever it is written.
    ASSERT_TRUE(whileWorking(pid,
        [&]() {
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                if (f.size() > 0 && (f.fileName() != "New Project.mp4" || f.size() != bytes.size()))
                    return true;
            return false;
        },
        "bytes of the new movie"));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Saving", {XK_Escape}, [&]() { return !shown("Saving"); }));

    // What was written goes once the run has wound down.
    EXPECT_TRUE(whileWorking(pid,
        [&]() { return QDir(folder).entryList(QDir::Files | QDir::Hidden) == QStringList({"New Project.mp4"}); },
        "end of the cancelled export"))
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    QFile f(movie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, f.readAll());

    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Escape}, [&]() { return !shown("Export"); }));
    ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
}

// Export onto a full disk (the movie's name leads to a device that is always
// full): the failure is told with the system's reason, and points to no
// support address, there being none.
TEST_F(EditorProgramTest, AnExportOntoAFullDiskSaysWhy)
{
    const QString clip = makeClip("full clip.mp4", 4);
    const QString folder = home.path("Zolvex/Zolvex Library");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link("/dev/full", folder + "/New Project.mp4"));
    const QString logs = home.path("logs-full");
    QProcess* editor = startEditor(logs, {"input_file", clip});
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    ASSERT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs), "full clip.mp4") > 0; },
                             "clip full clip.mp4"))
        << ReadEditorLog(logs).toStdString();

    const auto shown = [&](const char* title) { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_f}, {XK_m}}, [&]() { return shown("Export"); }));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Return}, [&]() { return shown("File exists"); }));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "File exists", {XK_Return}, [&]() { return shown("Failure"); }));
    const QString log = ReadEditorLog(logs);
    int told = 0;
    for (const QString& line : log.split('\n'))
        if (line.contains("StoryExportState") && line.contains("No space left on device"))
            ++told;
    EXPECT_GT(told, 0) << log.toStdString();
    EXPECT_FALSE(log.contains("mailto:")) << log.toStdString();

    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Failure", {XK_Return}, [&]() { return !shown("Failure"); }));
    ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Export", {XK_Escape}, [&]() { return !shown("Export"); }));
    ASSERT_NO_FATAL_FAILURE(saveAndQuit(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
}

// Help > Help Topics on a computer without a web browser says so, naming the
// page: with no xdg-open at all, or with one that finds nothing to open it.
class HelpWithoutABrowser : public EditorProgramTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(HelpWithoutABrowser, SaysItCannotOpen)
{
    const StandInOpener opener(GetParam());
    const QString logs = home.path("logs-help");
    QProcess* editor = startEditor(logs, {}, [&](QProcessEnvironment& environment) {
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.remove("BROWSER");
    });
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    const auto shown = [&](const char* title) { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
    ASSERT_TRUE(chooseFromMenu(pid, {{XK_Alt_L, XK_h}, {XK_t}}, [&]() { return shown("Can't open the link"); }));
    // The box names the page the opener was given.
    const QRegularExpression page("Could not open (file://\\S+/index.html)");
    const QRegularExpressionMatch named = page.match(ReadEditorLog(logs));
    ASSERT_TRUE(named.hasMatch()) << ReadEditorLog(logs).toStdString();
    if (GetParam() != StandInOpener::kMissing)
        EXPECT_EQ(QStringList(QUrl(named.captured(1)).toLocalFile()), opener.Opened());
    ASSERT_NO_FATAL_FAILURE(
        pressInWindow(pid, "Can't open the link", {XK_Return}, [&]() { return !shown("Can't open the link"); }));
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(0, editor->exitCode());
}

INSTANTIATE_TEST_SUITE_P(NoXdgOpenOrOneThatFails, HelpWithoutABrowser, ::testing::Values(StandInOpener::kMissing, 3));

} // namespace
