// Runs the real editor program from the build tree under the test run's X
// server, in a private home, and drives it through X input only.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class XClient;

// The bytes a project file stores a text as.
inline QByteArray Stored(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return bytes;
}

inline QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The private folders one editor user has: home, settings, data, the
// hand-off socket's runtime folder, temporary files.
class EditorHome
{
public:
    // `editor`: the program in the build tree. The home holds a bundle of
    // its own with the same program under another path, so that no other
    // test's editors count as copies of this one.
    explicit EditorHome(const QString& editor);
    bool ok() const { return dir.isValid() && !program.isEmpty(); }
    QString editor() const { return program; }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The environment an editor of this user runs in (X11, verbose log in `logDir`).
    QProcessEnvironment environment(const QString& logDir) const;
    // Puts the same variables into this process (the recorder's library
    // starts the editor with this process's environment); undone by restore().
    void apply(const QString& logDir);
    void restore();

private:
    QTemporaryDir dir;
    QString program;
    QList<QPair<QByteArray, QByteArray>> saved;
};

// The editor's log in a folder: glog writes one file per process there.
QString ReadEditorLog(const QString& logDir, qint64* pid = nullptr);

// Polls until `done` holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& done, int ms);

// The last `lines` lines of the log of the editor `pid` in `logDir` (of
// the first editor there when `pid` is 0).
QString LogTail(const QString& logDir, qint64 pid, int lines = 60);

// Waits for what a wait of a program test expects of the editor.
using Waiter = std::function<::testing::AssertionResult(const std::function<bool()>& done)>;

// Lines of `log` that contain `part`.
int CountLines(const QString& log, const QString& part);
// The parts appear in this order, each on a later line than the one before.
::testing::AssertionResult InOrder(const QString& log, const QStringList& parts);

// Keeps the X input of this test's editors from interleaving with that of
// other tests of this kind running at the same time (their windows open at
// the same place).
class XInputLock
{
public:
    XInputLock();
    ~XInputLock();

private:
    int fd = -1;
};

// X11 side.
class Screen
{
public:
    Screen();
    ~Screen();
    bool ok() const;
    // A mapped top-level window of the process whose title contains `title`.
    xcb_window_t findWindow(qint64 pid, const QString& title, int ms = 20000);
    // All of them now, the bottom of the stack first.
    QList<xcb_window_t> windows(qint64 pid, const QString& title);
    // The titles of the process's mapped top-level windows.
    QStringList titles(qint64 pid);
    QRect geometry(xcb_window_t window);
    // Raises the window, clicks its left margin and waits
    // until it has the keyboard focus.
    bool focus(xcb_window_t window, int ms = 10000);
    // Presses and releases the keys (X keysyms), first pressed first.
    void keys(const QList<uint32_t>& keysyms);
    // Types the characters of a file name (letters, digits, space and . / - _).
    void type(const QString& text);
    // What the field with the keyboard focus holds, as it copies it to the
    // clipboard on Ctrl+A, Ctrl+C; a null string when nothing was copied.
    QString fieldText(int ms = 3000);
    // Waits until the program has handled the input sent to the window so
    // far: it has answered two pings from its event loop, or the window has
    // gone. False when it does not within `ms`.
    bool handled(xcb_window_t window, int ms = 20000);
    // Types `text` into the file name field of the process's dialog titled
    // `title`, replacing what it holds, and presses Return once the field
    // shows it; again, for as long as `wait` waits, until `done` holds. A
    // busy machine loses keys: the focus not yet in the field, or a name cut
    // short that the dialog answers with a question of its own under the
    // same title (answered with Escape before the name is typed again).
    ::testing::AssertionResult typeAndEnter(qint64 pid, const QString& title, const QString& text,
                                            const std::function<bool()>& done, const Waiter& wait);

private:
    std::unique_ptr<XClient> x;
    // An unmapped window of this client: owner and receiver of clipboard text.
    xcb_window_t own = XCB_WINDOW_NONE;
};

// Waits for `done` while the editor `pid`, which logs into `logDir`, is at
// work on it. A loaded machine may take long over a start, a load, a save or
// an export, so no fixed time fails the wait: only an editor that has
// exited, or that has stood still for `stillMs` (its log not growing, its
// windows unchanged, hardly any CPU time used: hung, stopped, or waiting for
// something that does not come), or one still at work when the case's time
// is nearly up (spinning): at least five minutes, and a minute before the
// ten a case has (tests/editor/application/CMakeLists.txt). The failure
// says which of them, with the editor's windows and the end of its log. A
// `pid` of 0: the first editor that logs into `logDir`, once it has.
::testing::AssertionResult WaitWhileWorking(Screen& screen, qint64 pid, const QString& logDir,
                                            const std::function<bool()>& done, const QString& what,
                                            int stillMs = 60000);
