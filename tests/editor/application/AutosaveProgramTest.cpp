// The editor's autosaves across runs of the real program: a file of the
// user's where an autosave would go stays the user's in every later run,
// and the editor's own autosave, put elsewhere, is still recovered after a
// kill; two editors of one user running at once keep each its own; an
// editor whose data folder takes no record of autosaves goes on autosaving
// all its work, and its next start offers it; an autosave is taken over by
// one start only, as it reads then, and stays offered when that start is
// killed at its take-over or cannot write its name into it.
#include "EditorProgramFixture.h"

#include <App/Oromel/Linux/DorunCommunication.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Which file the user keeps where the editor puts an autosave: beside the
// project, or the projects folder's own.
enum UsersFile
{
    besideTheProject,
    inTheProjectsFolder
};

class AutosaveProgramTest : public EditorProgramTest
{
protected:
    // Hands a new clip to the running editor, as the recorder does; true
    // once it is on the storyboard. `runtime`: the editor's runtime folder,
    // when not the home's.
    ::testing::AssertionResult addClip(const QString& name, const QString& logs, const QString& runtime = QString())
    {
        const QString clip = makeClip(name);
        home.apply(logs);
        if (!runtime.isEmpty())
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        Zolvex::App::DorunCommunication link(home.editor().toStdString());
        std::string error;
        const bool sent = link.AddFile(clip.toStdString(), &error);
        home.restore();
        EXPECT_TRUE(sent) << error;
        return whileWorkingFor(logs, [&]() { return clipLines(ReadEditorLog(logs), name) > 0; }, "clip " + name);
    }

    // File > Open, the file typed by its name in the projects folder.
    void open(qint64 pid, const QString& name, const QString& title)
    {
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_f},
                      [&]() { return screen.findWindow(pid, "Open Project", 0) != XCB_WINDOW_NONE; });
        typeInWindow(pid, "Open Project", name,
                     [&]() { return screen.findWindow(pid, "Zolvex Dorun - " + title, 0) != XCB_WINDOW_NONE; });
    }

    // Ctrl+Q, and Don't save (the button after the default one).
    void quitWithoutSaving(qint64 pid)
    {
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_q}, [&]() {
            const xcb_window_t box = screen.findWindow(pid, "Save project", 0);
            if (box != XCB_WINDOW_NONE) {
                XInputLock lock;
                if (screen.focus(box, 2000)) {
                    screen.keys({XK_Tab});
                    screen.keys({XK_space});
                }
            }
            return screen.findWindow(pid, "Zolvex Dorun", 0) == XCB_WINDOW_NONE;
        });
    }

    // The project files under the home that hold the clip.
    QStringList holding(const QString& clip)
    {
        QStringList found;
        for (const QString& path : filesNamed("*.zdp2"))
            if (Contents(path).contains(Stored(clip)))
                found << path;
        return found;
    }

    // A runtime folder of its own: one more editor of the user may run.
    std::function<void(QProcessEnvironment&)> inRuntime(const QString& folder)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return [folder](QProcessEnvironment& environment) { environment.insert("XDG_RUNTIME_DIR", folder); };
    }

    // Ctrl+S on a project never saved, and `name` typed; the project file's
    // path, empty when it was not written.
    QString saveAs(qint64 pid, const QString& name)
    {
        const QString file = name + ".zdp2";
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                      [&]() { return screen.findWindow(pid, "Save Project", 0) != XCB_WINDOW_NONE; });
        typeInWindow(pid, "Save Project", name, [&]() { return !filesNamed(file).isEmpty(); });
        return filesNamed(file).value(0);
    }

    // A first run saves Talk.zdp2 with one clip; the user keeps a copy of it
    // under the name the editor gives `which` autosave. Their paths.
    void talkAndUsersCopy(UsersFile which, QString* talk, QString* users)
    {
        QProcess* editor = startWithClip("one clip.mp4", home.path("logs-1"));
        const qint64 pid = editor->processId();
        *talk = saveAs(pid, "Talk");
        ASSERT_FALSE(talk->isEmpty());
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
        ASSERT_TRUE(exits(editor));
        const QString name = which == besideTheProject ? "Talk.autosave.zdp2" : "autosave.zdp2";
        *users = QFileInfo(*talk).absolutePath() + "/" + name;
        ASSERT_TRUE(QFile::copy(*talk, *users));
    }

    // A run that offers nothing, opens the user's file, adds the clip to it,
    // saves it and quits.
    void openAddAndSave(const QString& logs, const QString& file, const QString& clip)
    {
        QProcess* editor = startEditor(logs);
        const qint64 pid = editor->processId();
        ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pid));
        const QString name = QFileInfo(file).fileName();
        ASSERT_NO_FATAL_FAILURE(open(pid, name, QFileInfo(name).completeBaseName()));
        ASSERT_TRUE(addClip(clip, logs));
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                      [&]() { return Contents(file).contains(Stored(clip)); });
        ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
        ASSERT_TRUE(exits(editor));
    }

    // The tests run as root, whom no permission stops: a file where the
    // editor's data folder would be made stops every write there, the
    // record of autosaves and their locks with it.
    void blockDataFolder()
    {
        ASSERT_TRUE(QDir(home.path("data/Zolvex")).removeRecursively());
        QFile blocker(home.path("data/Zolvex"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // Until the editor has autosaved the clip, or tried and failed: it has
    // had its turn at whatever lies where its autosave would go.
    ::testing::AssertionResult autosaveTried(const QString& logs, const QString& clip)
    {
        return whileWorkingFor(logs,
            [&]() {
                return !holding(clip).isEmpty() || ReadEditorLog(logs).contains("Autosaving the project failed");
            },
            "autosave of " + clip);
    }

    // A start that offers a killed run's autosave of a new project, answered
    // Yes: done once the window shows it restored, with changes.
    void startAndRecover(const QString& logs)
    {
        const qint64 pid = startEditor(logs)->processId();
        ASSERT_TRUE(shows(pid, "Recover editing session"))
            << "the autosave is not offered";
        pressInWindow(pid, "Recover editing session", {XK_Return},
                      [&]() { return screen.findWindow(pid, "Zolvex Dorun - New Project *", 0) != XCB_WINDOW_NONE; });
    }

    // A killed editor, run in `runtime`, whose new project's autosave holds
    // `clip`; the autosave's path.
    QString killedEditorsAutosave(const QString& runtime, const QString& clip)
    {
        QProcess* editor = startWithClip(clip, home.path("logs-" + QFileInfo(runtime).fileName()), inRuntime(runtime));
        EXPECT_TRUE(whileWorking(editor->processId(), [&]() { return !holding(clip).isEmpty(); },
                                 "autosave of " + clip));
        ::kill(static_cast<pid_t>(editor->processId()), SIGKILL);
        EXPECT_TRUE(exits(editor));
        return holding(clip).value(0);
    }

    // The single-instance lock a killed editor left in its runtime folder,
    // which tells another start whether that editor runs, made a pipe: a
    // start that reads it to ask is held there until release() writes what
    // the lock said. `put back`: the lock is a file again meanwhile, for
    // starts that ask later.
    class HeldQuestion
    {
    public:
        explicit HeldQuestion(const QString& runtime)
        {
            QDirIterator it(runtime, {"zolvex-instance-*.lock"}, QDir::Files, QDirIterator::Subdirectories);
            if (it.hasNext())
                lock = it.next();
            said = Contents(lock);
            made = !said.isEmpty() && QFile::remove(lock) && ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0;
        }
        ~HeldQuestion() { release(); }
        bool ok() const { return made; }
        // Until a start reads the lock, waited for by `wait`.
        ::testing::AssertionResult asked(const Waiter& wait)
        {
            return wait([&]() {
                writer = ::open(QFile::encodeName(lock).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0;
            });
        }
        bool putBack()
        {
            const QString file = lock + ".file";
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(said) == said.size() && out.flush()
                   && ::rename(QFile::encodeName(file).constData(), QFile::encodeName(lock).constData()) == 0;
        }
        void release()
        {
            if (writer < 0)
                return;
            ::fcntl(writer, F_SETFL, 0);
            EXPECT_EQ(ssize_t(said.size()), ::write(writer, said.constData(), size_t(said.size())));
            ::close(writer);
            writer = -1;
        }

    private:
        QString lock;
        QByteArray said;
        bool made = false;
        int writer = -1;
    };

    // `bytes` at `path` in one step, as a sync tool or a move puts them.
    static bool putAtOnce(const QString& path, const QByteArray& bytes)
    {
        const QString file = path + ".coming";
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush()
               && ::rename(QFile::encodeName(file).constData(), QFile::encodeName(path).constData()) == 0;
    }

    // An editor whose `folder` is read-only: bound over itself read-only in
    // a mount namespace of the editor's own (root writes anywhere else).
    // unshare without --fork, and the shell, exec in place: the process is
    // the editor's.
    QProcess* startOverReadOnly(const QString& folder, const QString& logs)
    {
        QProcess* editor = startEditorThrough({"unshare", "-m", "--propagation", "private", "sh", "-c",
                                               R"(mount --bind -o ro "$1" "$1" && shift && exec "$@")", "sh", folder},
                                              logs);
        const QString exe = QString("/proc/%1/exe").arg(editor->processId());
        const QString program = QFileInfo(home.editor()).absoluteFilePath();
        EXPECT_TRUE(whileWorking(editor->processId(), [&]() { return QFileInfo(exe).symLinkTarget() == program; },
                                 "the editor in place of the wrapper"));
        return editor;
    }

    // Whether the start offers an autosave as a recovery rather than a new
    // project; waited for until it shows either.
    bool offersRecovery(qint64 pid)
    {
        const auto asks = [&](const char* title) { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; };
        EXPECT_TRUE(whileWorking(pid, [&]() { return asks("Recover editing session") || asks("New project"); },
                                 "the start's question"));
        return asks("Recover editing session");
    }

    // A start that asks nothing but the new project's format.
    void expectNoRecovery(qint64 pid)
    {
        ASSERT_TRUE(shows(pid, "New project"))
            << "no new project: an autosave is offered as a recovery";
        EXPECT_EQ(XCB_WINDOW_NONE, screen.findWindow(pid, "Recover editing session", 0));
        ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid));
    }
};

class AutosavesAcrossRuns : public AutosaveProgramTest, public ::testing::WithParamInterface<UsersFile>
{
};

// The issue's three runs, then a kill and the recovery, for each file name
// the editor gives autosaves.
TEST_P(AutosavesAcrossRuns, TheUsersFileStaysTheirsAndTheEditorsAutosaveIsRecoveredFromElsewhere)
{
    const bool beside = GetParam() == besideTheProject;
    // 1. Talk.zdp2 with one clip; the user's copy at the autosave's place.
    QString talk, users;
    ASSERT_NO_FATAL_FAILURE(talkAndUsersCopy(GetParam(), &talk, &users));
    const QByteArray talkBytes = Contents(talk);

    // 2. Not offered as a recovery; opened, a clip added, saved.
    ASSERT_NO_FATAL_FAILURE(openAddAndSave(home.path("logs-2"), users, "two clip.mp4"));
    const QByteArray usersBytes = Contents(users);
    EXPECT_TRUE(usersBytes.contains(Stored("one clip.mp4")));
    EXPECT_EQ(talkBytes, Contents(talk));

    // 3. New work whose autosave would go there: Talk, or a new project.
    const QString logs3 = home.path("logs-3");
    QProcess* editor = startEditor(logs3);
    qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pid));
    if (beside)
        ASSERT_NO_FATAL_FAILURE(open(pid, "Talk.zdp2", "Talk"));
    ASSERT_TRUE(addClip("three clip.mp4", logs3));
    ASSERT_TRUE(whileWorking(pid, [&]() { return !holding("three clip.mp4").isEmpty(); },
                             "autosave of three clip.mp4"));
    const QStringList autosaves = holding("three clip.mp4");
    ASSERT_EQ(1, autosaves.size());
    const QString autosave = autosaves.first();
    EXPECT_NE(users, autosave);
    EXPECT_EQ(usersBytes, Contents(users));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(usersBytes, Contents(users));
    EXPECT_EQ(talkBytes, Contents(talk));

    // 4. The editor's autosave is offered and restored; quitting without
    // saving removes it, and only it.
    const QString logs4 = home.path("logs-4");
    editor = startEditor(logs4);
    pid = editor->processId();
    ASSERT_TRUE(shows(pid, "Recover editing session"));
    const QString title = beside ? "Zolvex Dorun - Talk *" : "Zolvex Dorun - New Project *";
    pressInWindow(pid, "Recover editing session", {XK_Return},
                  [&]() { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; });
    EXPECT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs4), "three clip.mp4") > 0; },
                             "clip three clip.mp4"));
    ASSERT_NO_FATAL_FAILURE(quitWithoutSaving(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_FALSE(QFile::exists(autosave));
    EXPECT_EQ(usersBytes, Contents(users));
    EXPECT_EQ(talkBytes, Contents(talk));

    // 5. Nothing is left to offer.
    editor = startEditor(home.path("logs-5"));
    pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pid));
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(usersBytes, Contents(users));
    EXPECT_EQ(talkBytes, Contents(talk));
    // No autosave left anywhere.
    EXPECT_EQ(2, filesNamed("*.zdp2").size()) << filesNamed("*.zdp2").join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothNames, AutosavesAcrossRuns, ::testing::Values(besideTheProject, inTheProjectsFolder));

// Two editors of one user at once: one home, projects and data folder, two
// runtime folders (one editor runs per runtime folder). Each autosaves its
// own new project; the second offers nothing at start; the first, killed
// and started again, offers and restores its own work, and the second's
// autosave stays the second's.
TEST_F(AutosaveProgramTest, TwoEditorsOfOneUserKeepEachItsOwnAutosave)
{
    const QString runtimeB = home.path("runtime-b");
    ASSERT_TRUE(QDir().mkpath(runtimeB));
    QFile::setPermissions(runtimeB, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto asB = [&](QProcessEnvironment& environment) { environment.insert("XDG_RUNTIME_DIR", runtimeB); };

    QProcess* editorA = startWithClip("clip A.mp4", home.path("logs-a"));
    const qint64 pidA = editorA->processId();
    ASSERT_TRUE(whileWorking(pidA, [&]() { return !holding("clip A.mp4").isEmpty(); }, "autosave of clip A.mp4"));
    const QString autosaveA = holding("clip A.mp4").value(0);

    // B starts a new project (no recovery offered) with its clip.
    const QString logsB = home.path("logs-b");
    QProcess* editorB = startEditor(logsB, {"input_file", makeClip("clip B.mp4")}, asB);
    const qint64 pidB = editorB->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pidB));
    ASSERT_TRUE(whileWorking(pidB, [&]() { return clipLines(ReadEditorLog(logsB), "clip B.mp4") > 0; }, "clip B.mp4"));
    ASSERT_TRUE(whileWorking(pidB, [&]() { return !holding("clip B.mp4").isEmpty(); }, "autosave of clip B.mp4"));
    const QStringList autosavesB = holding("clip B.mp4");
    ASSERT_EQ(1, autosavesB.size());
    const QString autosaveB = autosavesB.first();
    EXPECT_NE(autosaveA, autosaveB);
    EXPECT_EQ(QStringList{autosaveA}, holding("clip A.mp4"));
    // B may write its autosave again as its clip settles: it goes on naming
    // B's clip alone.
    const auto onlyB = [&]() {
        const QByteArray bytes = Contents(autosaveB);
        return bytes.contains(Stored("clip B.mp4")) && !bytes.contains(Stored("clip A.mp4"));
    };
    EXPECT_TRUE(onlyB());

    // A is killed and started again: it offers its own work back.
    ::kill(static_cast<pid_t>(pidA), SIGKILL);
    ASSERT_TRUE(exits(editorA));
    EXPECT_TRUE(onlyB());
    const QString logsA2 = home.path("logs-a2");
    editorA = startEditor(logsA2);
    const qint64 pidA2 = editorA->processId();
    ASSERT_TRUE(shows(pidA2, "Recover editing session"));
    pressInWindow(pidA2, "Recover editing session", {XK_Return},
                  [&]() { return screen.findWindow(pidA2, "Zolvex Dorun - New Project *", 0) != XCB_WINDOW_NONE; });
    EXPECT_TRUE(whileWorking(pidA2, [&]() { return clipLines(ReadEditorLog(logsA2), "clip A.mp4") > 0; },
                             "clip A.mp4"));
    EXPECT_EQ(0, clipLines(ReadEditorLog(logsA2), "clip B.mp4"));

    // B, still running, keeps its autosave; A's names only A's clip.
    EXPECT_EQ(QProcess::Running, editorB->state());
    EXPECT_TRUE(onlyB());
    EXPECT_EQ(QStringList{autosaveB}, holding("clip B.mp4"));
    EXPECT_TRUE(Contents(autosaveA).contains(Stored("clip A.mp4")));
    EXPECT_FALSE(Contents(autosaveA).contains(Stored("clip B.mp4")));
}

// B's autosave of a project A saved after it: B, killed and started again,
// offers it, and B's clip comes back. The autosave is read back from disk.
TEST_F(AutosaveProgramTest, AnAutosaveOlderThanItsProjectIsOfferedAtTheNextStart)
{
    const QString runtimeB = home.path("runtime-b");
    const auto asB = inRuntime(runtimeB);

    // A saves Talk with its clip.
    QProcess* editorA = startWithClip("clip A.mp4", home.path("logs-a"));
    const qint64 pidA = editorA->processId();
    const QString talk = saveAs(pidA, "Talk");
    ASSERT_FALSE(talk.isEmpty());

    // B opens Talk and adds its clip, which only B's autosave holds; B is
    // killed.
    const QString logsB = home.path("logs-b");
    QProcess* editorB = startEditor(logsB, {}, asB);
    const qint64 pidB = editorB->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pidB));
    ASSERT_NO_FATAL_FAILURE(open(pidB, "Talk.zdp2", "Talk"));
    ASSERT_TRUE(addClip("clip B.mp4", logsB, runtimeB));
    ASSERT_TRUE(whileWorking(pidB, [&]() { return !holding("clip B.mp4").isEmpty(); }, "autosave of clip B.mp4"));
    ::kill(static_cast<pid_t>(pidB), SIGKILL);
    ASSERT_TRUE(exits(editorB));
    const QStringList autosavesB = holding("clip B.mp4");
    ASSERT_EQ(1, autosavesB.size());
    const QString autosaveB = autosavesB.first();

    // A adds a clip and saves Talk, after B's autosave.
    ASSERT_TRUE(addClip("clip A2.mp4", home.path("logs-a")));
    pressInWindow(pidA, "Zolvex Dorun", {XK_Control_L, XK_s},
                  [&]() { return Contents(talk).contains(Stored("clip A2.mp4")); });
    ASSERT_LT(QFileInfo(autosaveB).lastModified(), QFileInfo(talk).lastModified());

    // B's next start offers its work, and restores it.
    const QString logsB2 = home.path("logs-b2");
    editorB = startEditor(logsB2, {}, asB);
    const qint64 pidB2 = editorB->processId();
    ASSERT_TRUE(shows(pidB2, "Recover editing session"))
        << "B's autosave is not offered";
    pressInWindow(pidB2, "Recover editing session", {XK_Return},
                  [&]() { return screen.findWindow(pidB2, "Zolvex Dorun - Talk *", 0) != XCB_WINDOW_NONE; });
    EXPECT_TRUE(whileWorking(pidB2, [&]() { return clipLines(ReadEditorLog(logsB2), "clip B.mp4") > 0; },
                             "clip B.mp4"));
    EXPECT_EQ(0, clipLines(ReadEditorLog(logsB2), "clip A2.mp4"));
    EXPECT_TRUE(Contents(autosaveB).contains(Stored("clip B.mp4")));
    EXPECT_FALSE(Contents(autosaveB).contains(Stored("clip A2.mp4")));
    EXPECT_EQ(QStringList{autosaveB}, holding("clip B.mp4"));
    EXPECT_TRUE(Contents(talk).contains(Stored("clip A2.mp4")));
}

// Where the autosave locks cannot be made (a file lies where their folder
// goes), a second editor of the user started while the first runs offers
// nothing of the first's; each autosave holds its own editor's clip.
TEST_F(AutosaveProgramTest, WithoutLocksASecondEditorLeavesTheFirstOnesAutosave)
{
    const QString runtimeB = home.path("runtime-b");
    const auto asB = inRuntime(runtimeB);

    // A first run makes the editor's data folder; then a file lies where the
    // lock folder goes.
    QProcess* first = startEditor(home.path("logs-0"));
    const qint64 pid0 = first->processId();
    ASSERT_NO_FATAL_FAILURE(closeNewProjectDialog(pid0));
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pid0));
    ASSERT_TRUE(exits(first));
    ASSERT_FALSE(filesNamed("recovery-record.json.lock").isEmpty());
    const QString data = QFileInfo(filesNamed("recovery-record.json.lock").first()).absolutePath();
    ASSERT_TRUE(QDir(data + "/autosave-locks").removeRecursively());
    {
        QFile blocker(data + "/autosave-locks");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // A runs with its clip, autosaved.
    const QString logsA = home.path("logs-a");
    QProcess* editorA = startWithClip("clip A.mp4", logsA);
    ASSERT_TRUE(whileWorking(editorA->processId(), [&]() { return !holding("clip A.mp4").isEmpty(); },
                             "autosave of clip A.mp4"));
    const QString autosaveA = holding("clip A.mp4").value(0);

    // B offers nothing and autosaves its own clip elsewhere.
    const QString logsB = home.path("logs-b");
    QProcess* editorB = startEditor(logsB, {"input_file", makeClip("clip B.mp4")}, asB);
    const qint64 pidB = editorB->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pidB));
    ASSERT_TRUE(whileWorking(pidB, [&]() { return clipLines(ReadEditorLog(logsB), "clip B.mp4") > 0; }, "clip B.mp4"));
    EXPECT_EQ(0, clipLines(ReadEditorLog(logsB), "clip A.mp4"));
    ASSERT_TRUE(whileWorking(pidB, [&]() { return !holding("clip B.mp4").isEmpty(); }, "autosave of clip B.mp4"));
    const QStringList autosavesB = holding("clip B.mp4");
    ASSERT_EQ(1, autosavesB.size());
    EXPECT_NE(autosaveA, autosavesB.first());

    // A's next clip goes to A's autosave alone.
    ASSERT_TRUE(addClip("clip A2.mp4", logsA));
    ASSERT_TRUE(whileWorking(editorA->processId(),
                             [&]() { return Contents(autosaveA).contains(Stored("clip A2.mp4")); },
                             "autosave of clip A2.mp4"));
    EXPECT_EQ(QProcess::Running, editorA->state());
    EXPECT_EQ(QProcess::Running, editorB->state());
    EXPECT_EQ(QStringList{autosaveA}, holding("clip A.mp4"));
    EXPECT_EQ(autosavesB, holding("clip B.mp4"));
    EXPECT_FALSE(Contents(autosaveA).contains(Stored("clip B.mp4")));
    EXPECT_FALSE(Contents(autosavesB.first()).contains(Stored("clip A.mp4")));
    EXPECT_TRUE(QFileInfo(data + "/autosave-locks").isFile());
}

class UsersFileWithoutTheRecord : public AutosaveProgramTest, public ::testing::WithParamInterface<UsersFile>
{
};

// The user's own file under a name the editor gives autosaves: the projects
// folder's, opened, edited and saved, so that it is the most recent project;
// or the one beside Talk, their most recent project. At a start whose data
// folder takes no record of autosaves it is not offered as a crashed
// session, and an edit, its autosaving and Quit leave it and Talk byte for
// byte.
TEST_P(UsersFileWithoutTheRecord, IsNeitherOfferedNorWrittenOver)
{
    const bool beside = GetParam() == besideTheProject;
    // 1. Talk.zdp2 with one clip; the user's copy under the autosave's name.
    QString talk, users;
    ASSERT_NO_FATAL_FAILURE(talkAndUsersCopy(GetParam(), &talk, &users));

    // 2. The projects folder's is opened, a clip added and saved: the most
    // recent project now. Beside it, Talk stays the most recent.
    if (!beside)
        ASSERT_NO_FATAL_FAILURE(openAddAndSave(home.path("logs-2"), users, "two clip.mp4"));
    const QByteArray usersBytes = Contents(users);
    const QByteArray talkBytes = Contents(talk);

    // 3. No record now: no question, and an edit whose autosave would go
    // there (Talk's, or a new project's) leaves the user's file alone.
    ASSERT_NO_FATAL_FAILURE(blockDataFolder());
    const QString logs3 = home.path("logs-3");
    QProcess* editor = startEditor(logs3);
    const qint64 pid = editor->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pid));
    if (beside)
        ASSERT_NO_FATAL_FAILURE(open(pid, "Talk.zdp2", "Talk"));
    ASSERT_TRUE(addClip("three clip.mp4", logs3));
    ASSERT_TRUE(autosaveTried(logs3, "three clip.mp4"));
    EXPECT_EQ(usersBytes, Contents(users));
    ASSERT_NO_FATAL_FAILURE(quitWithoutSaving(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(usersBytes, Contents(users));
    EXPECT_EQ(talkBytes, Contents(talk));
}

INSTANTIATE_TEST_SUITE_P(BothNames, UsersFileWithoutTheRecord, ::testing::Values(besideTheProject, inTheProjectsFolder));

// Neither the record nor the locks work: a second editor of the user,
// started while the first runs with unsaved work, offers none of the
// first's autosave and leaves it as it was; the first, killed and started
// again, gets its work back.
TEST_F(AutosaveProgramTest, WithoutTheRecordARunningEditorsAutosaveWaitsForItsNextStart)
{
    ASSERT_NO_FATAL_FAILURE(blockDataFolder());
    const auto asB = inRuntime(home.path("runtime-b"));

    QProcess* editorA = startWithClip("clip A.mp4", home.path("logs-a"));
    const qint64 pidA = editorA->processId();
    ASSERT_TRUE(whileWorking(pidA, [&]() { return !holding("clip A.mp4").isEmpty(); }, "autosave of clip A.mp4"));
    const QString autosaveA = holding("clip A.mp4").value(0);
    EXPECT_EQ("autosave.zdp2", QFileInfo(autosaveA).fileName().toStdString());
    // Stopped, A still runs for B, and writes its autosave no more while B
    // does: what then changes it is B.
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(pidA), SIGSTOP));
    const QByteArray bytesA = Contents(autosaveA);

    QProcess* editorB = startEditor(home.path("logs-b"), {}, asB);
    const qint64 pidB = editorB->processId();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pidB));
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(pidB));
    ASSERT_TRUE(exits(editorB));
    EXPECT_EQ(bytesA, Contents(autosaveA));

    ::kill(static_cast<pid_t>(pidA), SIGKILL);
    ASSERT_TRUE(exits(editorA));
    const QString logsA2 = home.path("logs-a2");
    ASSERT_NO_FATAL_FAILURE(startAndRecover(logsA2));
    EXPECT_TRUE(whileWorkingFor(logsA2, [&]() { return clipLines(ReadEditorLog(logsA2), "clip A.mp4") > 0; },
                                "clip A.mp4"));
}

// Whether the data folder takes the record again at the start after the
// kill.
enum NextStart
{
    stillUnwritable,
    writableAgain
};

class AutosaveWithoutTheRecord : public AutosaveProgramTest, public ::testing::WithParamInterface<NextStart>
{
};

// The data folder cannot take the record of autosaves (read-only, or on a
// full disk): the new project's autosave in the projects folder is written
// again with every clip added, and after a kill the next start offers it
// and restores all of them, whether the record works by then or not.
TEST_P(AutosaveWithoutTheRecord, IsRecoveredWithAllItsClips)
{
    ASSERT_NO_FATAL_FAILURE(blockDataFolder());

    const QString logs = home.path("logs-1");
    QProcess* editor = startWithClip("one clip.mp4", logs);
    const qint64 pid = editor->processId();
    ASSERT_TRUE(whileWorking(pid, [&]() { return !holding("one clip.mp4").isEmpty(); }, "autosave of one clip.mp4"));
    const QString autosave = holding("one clip.mp4").value(0);
    EXPECT_EQ("autosave.zdp2", QFileInfo(autosave).fileName().toStdString());
    const QStringList clips{"one clip.mp4", "two clip.mp4", "three clip.mp4"};
    for (const QString& clip : clips.mid(1)) {
        ASSERT_TRUE(addClip(clip, logs));
        ASSERT_TRUE(whileWorking(pid, [&]() { return Contents(autosave).contains(Stored(clip)); },
                                 "autosave of " + clip))
            << clip.toStdString() << " is not autosaved";
    }
    EXPECT_EQ(QStringList{autosave}, holding("three clip.mp4"));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(exits(editor));
    if (GetParam() == writableAgain)
        ASSERT_TRUE(QFile::remove(home.path("data/Zolvex")));

    const QString logs2 = home.path("logs-2");
    ASSERT_NO_FATAL_FAILURE(startAndRecover(logs2));
    for (const QString& clip : clips) {
        EXPECT_TRUE(whileWorkingFor(logs2, [&]() { return clipLines(ReadEditorLog(logs2), clip) > 0; }, "clip " + clip))
            << clip.toStdString() << " is not restored";
        EXPECT_TRUE(Contents(autosave).contains(Stored(clip))) << clip.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DataFolder, AutosaveWithoutTheRecord, ::testing::Values(stillUnwritable, writableAgain));

// A killed editor's autosave is offered to the next start; while that start
// asks whether the killed editor runs, the user's project takes the
// autosave's name (a copy, a move, a sync tool). The start offers nothing,
// and its edit, autosaving and Quit leave the user's file as it is.
TEST_F(AutosaveProgramTest, AProjectThatTakesAnAutosavesNameBeforeItIsTakenOverStaysTheUsers)
{
    // Talk with one clip, saved in the projects folder.
    QProcess* first = startWithClip("one clip.mp4", home.path("logs-1"));
    const QString talk = saveAs(first->processId(), "Talk");
    ASSERT_FALSE(talk.isEmpty());
    ASSERT_NO_FATAL_FAILURE(quitThroughTheKeyboard(first->processId()));
    ASSERT_TRUE(exits(first));

    const QString runtimeX = home.path("runtime-x");
    const QString autosave = killedEditorsAutosave(runtimeX, "clip X.mp4");
    ASSERT_FALSE(autosave.isEmpty());
    HeldQuestion question(runtimeX);
    ASSERT_TRUE(question.ok());

    const QString logs = home.path("logs-b");
    QProcess* editor = startEditor(logs);
    const qint64 pid = editor->processId();
    ASSERT_TRUE(question.asked(waiterFor(pid, "read of the lock")));
    ASSERT_TRUE(question.putBack());
    const QByteArray users = Contents(talk);
    ASSERT_TRUE(putAtOnce(autosave, users));
    question.release();

    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pid));
    ASSERT_TRUE(addClip("three clip.mp4", logs));
    ASSERT_TRUE(autosaveTried(logs, "three clip.mp4"));
    EXPECT_EQ(users, Contents(autosave));
    ASSERT_NO_FATAL_FAILURE(quitWithoutSaving(pid));
    ASSERT_TRUE(exits(editor));
    EXPECT_EQ(users, Contents(autosave));
    EXPECT_EQ(users, Contents(talk));
}

// The data folder takes no record of autosaves and no locks. Two editors
// start at once over a killed editor's autosave: A is held while it asks
// whether the killed editor runs, B offers the autosave meanwhile. A offers
// nothing; B recovers the work, and A's own edit is not written over it.
TEST_F(AutosaveProgramTest, TwoStartsAtOnceNeverBothOfferOneAutosave)
{
    ASSERT_NO_FATAL_FAILURE(blockDataFolder());
    const QString runtimeX = home.path("runtime-x");
    const QString autosave = killedEditorsAutosave(runtimeX, "clip X.mp4");
    ASSERT_FALSE(autosave.isEmpty());
    HeldQuestion question(runtimeX);
    ASSERT_TRUE(question.ok());

    const QString runtimeA = home.path("runtime-a");
    const QString logsA = home.path("logs-a");
    QProcess* editorA = startEditor(logsA, {}, inRuntime(runtimeA));
    const qint64 pidA = editorA->processId();
    ASSERT_TRUE(question.asked(waiterFor(pidA, "read of the lock")));
    ASSERT_TRUE(question.putBack());

    const QString logsB = home.path("logs-b");
    const qint64 pidB = startEditor(logsB)->processId();
    ASSERT_TRUE(shows(pidB, "Recover editing session"))
        << "the autosave is not offered";
    question.release();
    ASSERT_NO_FATAL_FAILURE(expectNoRecovery(pidA));

    pressInWindow(pidB, "Recover editing session", {XK_Return},
                  [&]() { return screen.findWindow(pidB, "Zolvex Dorun - New Project *", 0) != XCB_WINDOW_NONE; });
    EXPECT_TRUE(whileWorking(pidB, [&]() { return clipLines(ReadEditorLog(logsB), "clip X.mp4") > 0; }, "clip X.mp4"));
    ASSERT_TRUE(addClip("clip A.mp4", logsA, runtimeA));
    ASSERT_TRUE(autosaveTried(logsA, "clip A.mp4"));
    EXPECT_TRUE(Contents(autosave).contains(Stored("clip X.mp4")));
    EXPECT_FALSE(Contents(autosave).contains(Stored("clip A.mp4")));
    EXPECT_EQ(0, clipLines(ReadEditorLog(logsA), "clip X.mp4"));
}

// A start is killed while it takes over a killed editor's autosave, right
// after the file says it is that start's, its record not yet written (the
// record's lock is held meanwhile). The next start offers the autosave and
// restores its work.
TEST_F(AutosaveProgramTest, AStartKilledAtItsTakeOverLeavesTheAutosaveOffered)
{
    const QString autosave = killedEditorsAutosave(home.path("runtime-x"), "clip X.mp4");
    ASSERT_FALSE(autosave.isEmpty());
    const QByteArray written = Contents(autosave);
    ASSERT_FALSE(filesNamed("recovery-record.json.lock").isEmpty());
    const QByteArray lock = QFile::encodeName(filesNamed("recovery-record.json.lock").first());
    const int held = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX));

    QProcess* editor = startEditor(home.path("logs-b"));
    const ::testing::AssertionResult renamed = whileWorking(editor->processId(),
                                                            [&]() { return Contents(autosave) != written; },
                                                            "take-over of the autosave");
    ::kill(static_cast<pid_t>(editor->processId()), SIGKILL);
    ASSERT_TRUE(exits(editor));
    ::close(held);
    ASSERT_TRUE(renamed) << "the autosave was not taken over";
    ASSERT_TRUE(Contents(autosave).contains(Stored("clip X.mp4")));

    const QString logs = home.path("logs-c");
    ASSERT_NO_FATAL_FAILURE(startAndRecover(logs));
    EXPECT_TRUE(whileWorkingFor(logs, [&]() { return clipLines(ReadEditorLog(logs), "clip X.mp4") > 0; },
                                "clip X.mp4"));
}

// A killed editor's autosave of a new project is offered by a start whose
// projects folder is read-only: the file keeps its earlier editor's name.
// That start is killed with the question open; it is offered again by the
// same editor's next start, and then, the folder writable, by an editor of
// another session, which recovers the clip. The file stays as it was until
// then.
TEST_F(AutosaveProgramTest, AnAutosaveThatCannotTakeTheNewEditorsNameIsOfferedAtEveryStart)
{
    QProcess probe;
    probe.start("unshare", {"-m", "true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespaces here";
    const QString autosave = killedEditorsAutosave(home.path("runtime-d"), "clip D.mp4");
    ASSERT_EQ("autosave.zdp2", QFileInfo(autosave).fileName().toStdString());
    const QByteArray written = Contents(autosave);
    const QString projects = QFileInfo(autosave).absolutePath();

    for (const QString& logs : {home.path("logs-c1"), home.path("logs-c2")}) {
        SCOPED_TRACE(logs.toStdString());
        QProcess* editor = startOverReadOnly(projects, logs);
        const qint64 pid = editor->processId();
        ASSERT_TRUE(offersRecovery(pid)) << "the autosave is not offered";
        EXPECT_TRUE(whileWorking(
            pid, [&]() { return ReadEditorLog(logs).contains("The autosave offered keeps its earlier editor's name"); },
            "the failed take-over"));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ASSERT_TRUE(exits(editor));
        ASSERT_TRUE(written == Contents(autosave)) << "the autosave changed";
    }

    const QString logs = home.path("logs-e");
    const qint64 pid = startEditor(logs, {}, inRuntime(home.path("runtime-e")))->processId();
    ASSERT_TRUE(offersRecovery(pid)) << "the autosave is not offered";
    pressInWindow(pid, "Recover editing session", {XK_Return},
                  [&]() { return screen.findWindow(pid, "Zolvex Dorun - New Project *", 0) != XCB_WINDOW_NONE; });
    EXPECT_TRUE(whileWorkingFor(logs, [&]() { return clipLines(ReadEditorLog(logs), "clip D.mp4") > 0; },
                                "clip D.mp4"));
}

} // namespace
