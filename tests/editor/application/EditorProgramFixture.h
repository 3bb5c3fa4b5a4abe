// The fixture of the editor's program tests: the real editor program,
// started from the build tree under the test run's X server and driven
// through X input only.
#pragma once

#include "EditorProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

const QString editorBinary = QStringLiteral(DORUN_BINARY);

// Log lines that show the file as a clip of the story with its length known
// (its file has opened).
inline int clipLines(const QString& log, const QString& name)
{
    int n = 0;
    for (const QString& line : log.split('\n'))
        if (line.contains("<StoryPart>") && line.contains("name: :" + name + " duration: ")
            && !line.contains("duration: 0 ") && line.contains("type: 2 "))
            ++n;
    return n;
}

class EditorProgramTest : public ::testing::Test
{
protected:
    EditorProgramTest()
        : home(editorBinary)
    {
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server of the test run";
        ASSERT_TRUE(home.ok());
        ASSERT_TRUE(screen.ok());
    }
    void TearDown() override
    {
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        home.restore();
    }

    QProcess* startEditor(const QString& logDir, const QStringList& arguments = QStringList(),
                          const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        return startEditorThrough({}, logDir, arguments, adjust);
    }

    // The same, through `wrapper` (a program and its arguments, the editor
    // and its arguments added after them), which must end by exec'ing the
    // editor in its own process: the editor keeps the process's pid.
    QProcess* startEditorThrough(const QStringList& wrapper, const QString& logDir,
                                 const QStringList& arguments = QStringList(),
                                 const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        QDir().mkpath(logDir);
        processes.emplace_back(new QProcess);
        QProcess* p = processes.back().get();
        QProcessEnvironment environment = home.environment(logDir);
        if (adjust)
            adjust(environment);
        p->setProcessEnvironment(environment);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        if (wrapper.isEmpty())
            p->start(home.editor(), arguments);
        else
            p->start(wrapper.first(), wrapper.mid(1) + QStringList{home.editor()} + arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        logDirs[p->processId()] = logDir;
        return p;
    }

    // An editor started otherwise (by the recorder's library): the one that
    // logs into `logDir`.
    void watch(qint64 pid, const QString& logDir) { logDirs[pid] = logDir; }

    // Waits for `done` while the editor `pid` is at work on it; fails only
    // when it has exited or stood still (WaitWhileWorking), telling what was
    // waited for and showing the end of the editor's log.
    ::testing::AssertionResult whileWorking(qint64 pid, const std::function<bool()>& done, const QString& what)
    {
        return WaitWhileWorking(screen, pid, logDirs[pid], done, what);
    }

    // The same, for `done` of the editor that logs into `logDir`, started by
    // the recorder's library: its pid is in its log's name once it logs.
    ::testing::AssertionResult whileWorkingFor(const QString& logDir, const std::function<bool()>& done,
                                               const QString& what)
    {
        return WaitWhileWorking(screen, 0, logDir, done, what);
    }

    // Until the process shows a window whose title contains `title`.
    ::testing::AssertionResult shows(qint64 pid, const QString& title)
    {
        return whileWorking(
            pid, [&]() { return screen.findWindow(pid, title, 0) != XCB_WINDOW_NONE; },
            "window \"" + title + "\"");
    }

    // Until the editor has exited, as it does after a quit or a kill.
    ::testing::AssertionResult exits(QProcess* editor)
    {
        return whileWorking(
            editor->processId(),
            [&]() { return editor->state() == QProcess::NotRunning || editor->waitForFinished(0); }, "exit");
    }

    // The wait of the keys typed into the editor `pid`'s dialogs.
    Waiter waiterFor(qint64 pid, const QString& what)
    {
        return [this, pid, what](const std::function<bool()>& done) { return whileWorking(pid, done, what); };
    }

    // Focuses the process's window titled `title` and presses `keysyms` in
    // it, again until `done` holds: a window of another test that opens
    // meanwhile takes the focus, and the keys with it. The keys go only to a
    // window that has handled its activation (a dialog gives its first
    // control the focus only then, and a Tab before that lands elsewhere),
    // and `done` is judged once the window has handled them.
    void pressInWindow(qint64 pid, const QString& title, const QList<uint32_t>& keysyms,
                       const std::function<bool()>& done)
    {
        ASSERT_TRUE(whileWorking(
            pid,
            [&]() {
                const xcb_window_t window = screen.findWindow(pid, title, 2000);
                if (window != XCB_WINDOW_NONE) {
                    XInputLock lock;
                    if (screen.focus(window, 2000) && screen.handled(window))
                        screen.keys(keysyms);
                }
                if (window != XCB_WINDOW_NONE)
                    screen.handled(window);
                return WaitUntil(done, 3000);
            },
            "effect of the keys in \"" + title + "\""));
    }

    // Walks the main window's menus, one group of keys after another, again
    // until `done` holds (a menu does not survive the focusing click).
    ::testing::AssertionResult chooseFromMenu(qint64 pid, const QList<QList<uint32_t>>& steps,
                                              const std::function<bool()>& done)
    {
        return whileWorking(
            pid,
            [&]() {
                const xcb_window_t window = screen.findWindow(pid, "Zolvex Dorun", 2000);
                if (window != XCB_WINDOW_NONE) {
                    XInputLock lock;
                    if (screen.focus(window, 2000))
                        for (int i = 0; i < steps.size(); ++i) {
                            if (i)
                                WaitUntil([]() { return false; }, 300);
                            screen.keys(steps[i]);
                        }
                }
                return WaitUntil(done, 5000);
            },
            "effect of the menu keys");
    }

    // Ctrl+Q in the editor's window, the way a user quits; done once the
    // window has gone.
    void quitThroughTheKeyboard(qint64 pid)
    {
        ASSERT_TRUE(shows(pid, "Zolvex Dorun"));
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_q},
                      [&]() { return screen.findWindow(pid, "Zolvex Dorun", 0) == XCB_WINDOW_NONE; });
    }

    // The new-project dialog of a start without an autosave: closed with
    // Escape, which still makes a new project.
    void closeNewProjectDialog(qint64 pid)
    {
        ASSERT_TRUE(shows(pid, "New project"));
        pressInWindow(pid, "New project", {XK_Escape},
                      [&]() { return screen.findWindow(pid, "New project", 0) == XCB_WINDOW_NONE; });
    }

    // A clip with picture and sound (2 s unless told), made with ffmpeg.
    QString makeClip(const QString& name, int seconds = 2)
    {
        const QString path = home.path(name);
        const QString duration = QString::number(seconds);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=320x240:rate=25:duration=" + duration, "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-pix_fmt",
                                "yuv420p", "-c:a", "aac", "-shortest", path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(0, ffmpeg.exitCode());
        return path;
    }

    // Files under the home whose names match the pattern.
    QStringList filesNamed(const QString& pattern)
    {
        QStringList found;
        QDirIterator it(home.path(""), {pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // Types `text` into the file name field of the process's dialog titled
    // `title`, replacing what it holds, and presses Return once the field
    // shows it; again until `done` holds.
    void typeInWindow(qint64 pid, const QString& title, const QString& text, const std::function<bool()>& done)
    {
        ASSERT_TRUE(screen.typeAndEnter(pid, title, text, done, waiterFor(pid, "name typed")));
    }

    // An editor started with a new clip (2 s unless told) on its command
    // line, once the new project's dialog is closed and the clip is on the
    // storyboard.
    QProcess* startWithClip(const QString& name, const QString& logs,
                            const std::function<void(QProcessEnvironment&)>& adjust = {}, int seconds = 2)
    {
        const QString clip = makeClip(name, seconds);
        QProcess* editor = startEditor(logs, {"input_file", clip}, adjust);
        const qint64 pid = editor->processId();
        closeNewProjectDialog(pid);
        EXPECT_TRUE(whileWorking(pid, [&]() { return clipLines(ReadEditorLog(logs), name) > 0; }, "clip " + name));
        return editor;
    }

    // Ctrl+S on a project never saved asks where; the proposed name is
    // taken. The project file's path.
    QString saveUnderTheProposedName(qint64 pid)
    {
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                      [&]() { return screen.findWindow(pid, "Save Project", 0) != XCB_WINDOW_NONE; });
        pressInWindow(pid, "Save Project", {XK_Return}, [&]() { return !filesNamed("New Project.zdp2").isEmpty(); });
        const QStringList saved = filesNamed("New Project.zdp2");
        EXPECT_EQ(1, saved.size());
        return saved.value(0);
    }

    // A project with changes is saved first (Ctrl+S, the proposed name),
    // so that quitting asks nothing.
    void saveAndQuit(qint64 pid)
    {
        // Counted from one listing: the editor may drop its autosave between
        // two of them.
        const auto projects = [&]() {
            QStringList found = filesNamed("*.zdp2");
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [](const QString& f) { return QFileInfo(f).fileName().contains("autosave"); }),
                        found.end());
            return found;
        };
        const QStringList before = projects();
        pressInWindow(pid, "Zolvex Dorun", {XK_Control_L, XK_s},
                      [&]() { return screen.findWindow(pid, "Save Project", 0) != XCB_WINDOW_NONE; });
        ASSERT_NO_FATAL_FAILURE(pressInWindow(pid, "Save Project", {XK_Return}, [&]() {
            return projects().size() > before.size() && screen.findWindow(pid, "Save Project", 0) == XCB_WINDOW_NONE;
        })) << "projects before:\n"
            << before.join('\n').toStdString() << "\nafter:\n"
            << projects().join('\n').toStdString();
        quitThroughTheKeyboard(pid);
    }

    EditorHome home;
    Screen screen;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Where each editor logs.
    std::map<qint64, QString> logDirs;
};
