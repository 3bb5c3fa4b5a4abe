// The real Pindrel program started as a user would start it, on an X server
// of the test's own, with the helpers its end-to-end tests share: driving it
// through X input and reading what it shows and writes.
#pragma once

#include "PrivateXServer.h"
#include "XClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint32_t kReturn = 0xff0d;
const uint32_t kControlL = 0xffe3;
const uint32_t kLetterQ = 0x0071;

// The text between `marker` (which ends with an opening quote) and the next quote.
QString QuotedAfter(const QString& log, const QString& marker)
{
    const int at = log.lastIndexOf(marker);
    if (at < 0)
        return QString();
    const int from = at + marker.size();
    const int close = log.indexOf('\'', from);
    return close < 0 ? QString() : log.mid(from, close - from);
}

// The bounding box of the pixels close to `colour` inside `area` of the shot.
QRect FindColour(const QImage& shot, const QRect& area, QRgb colour, int tolerance)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The pixel is within `tolerance` of `colour` in each channel.
bool Near(QRgb p, QRgb colour, int tolerance)
{
    return std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
}

// The longest row of pixels near `colour` inside `area`: the inside of the
// widest field of that colour.
QRect WidestRun(const QImage& shot, const QRect& area, QRgb colour, int tolerance)
{
    QRect best;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        int start = -1;
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            const bool in = x <= area.right() && x < shot.width() && Near(shot.pixel(x, y), colour, tolerance);
            if (in && start < 0)
                start = x;
            if (!in && start >= 0) {
                if (x - start > best.width())
                    best = QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return best;
}

// The box of the outermost light text inside `area`, from its right edge
// or its left: letters closer than 8 pixels to each other count as one word.
QRect EdgeText(const QImage& shot, const QRect& area, bool fromRight)
{
    auto lightColumn = [&](int x, int& top, int& bottom) {
        bool found = false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb p = shot.pixel(x, y);
            if (std::min({qRed(p), qGreen(p), qBlue(p)}) >= 150) {
                top = found ? std::min(top, y) : y;
                bottom = found ? std::max(bottom, y) : y;
                found = true;
            }
        }
        return found;
    };
    const int first = fromRight ? std::min(area.right(), shot.width() - 1) : std::max(area.left(), 0);
    const int last = fromRight ? area.left() : std::min(area.right(), shot.width() - 1);
    const int step = fromRight ? -1 : 1;
    QRect word;
    int gap = 0;
    for (int x = first; (x - last) * step <= 0 && gap < 8; x += step) {
        int top = 0, bottom = 0;
        if (lightColumn(x, top, bottom)) {
            word |= QRect(x, top, 1, bottom - top + 1);
            gap = 0;
        } else if (!word.isNull()) {
            ++gap;
        }
    }
    return word;
}

QRect RightmostText(const QImage& shot, const QRect& area)
{
    return EdgeText(shot, area, true);
}

QRect LeftmostText(const QImage& shot, const QRect& area)
{
    return EdgeText(shot, area, false);
}

// A window of the user's of one colour over `rect`, painted by the server.
void SolidWindow(XClient& x, const QRect& rect, uint32_t pixel)
{
    xcb_connection_t* c = x.Connection();
    const xcb_window_t top = x.CreateWindow(rect, true);
    const xcb_window_t fill = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, fill, top, 0, 0, rect.width(), rect.height(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &pixel);
    xcb_map_window(c, fill);
    x.Sync();
}

// The device watchers the recorder `pid` started (its children named so).
std::vector<pid_t> WatchersOf(pid_t pid)
{
    std::vector<pid_t> watchers;
    QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t child = entry.toInt(&number);
        QFile stat(proc.filePath(entry + "/stat"));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", the name cut to 15 characters.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1).startsWith("Zolvex Audio") && rest.size() > 1 &&
            rest[1].toInt() == pid)
            watchers.push_back(child);
    }
    return watchers;
}

// Whether a process has ended (gone, or a zombie nobody reaps).
bool Ended(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// The editor's log files in a folder, and the process that writes them.
QString EditorLog(const QString& folder, qint64* pid)
{
    const QStringList files = QDir(folder).entryList({"Zolvex Dorun*.INFO.*"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return QString();
    *pid = files.first().section('.', -1).toLongLong();
    QFile file(QDir(folder).filePath(files.first()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One running recorder with its log (glog writes to its stderr).
class Recorder
{
public:
    Recorder(const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProgram(ZV_PINDREL_EXECUTABLE);
        m_process.start();
    }
    ~Recorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            NoteWatchers();
            m_process.kill();
            m_process.waitForFinished(10000);
        }
        // Its device watcher gives the sound server's default output back
        // once the recorder is gone: the test ends after that.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 &&
               !std::all_of(m_watchers.begin(), m_watchers.end(), [](pid_t watcher) { return Ended(watcher); }))
            QThread::msleep(20);
    }

    qint64 Pid() const { return m_process.processId(); }
    bool Running() const { return m_process.state() == QProcess::Running; }

    QString Log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    // All a program held stopped has written: read until a look adds nothing.
    QString HeldLog()
    {
        for (int before = -1; before != m_log.size();) {
            before = m_log.size();
            m_process.waitForReadyRead(0);
            Log();
        }
        return m_log;
    }
    // Waits until the log holds `text` or the program ends.
    bool WaitForLog(const QString& text, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!Log().contains(text) && t.elapsed() < ms && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        return Log().contains(text);
    }
    bool WaitForExit(int ms)
    {
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
        Log();
        return ended;
    }
    int ExitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return m_process.exitStatus(); }
    void Signal(int signal)
    {
        NoteWatchers();
        ::kill(pid_t(Pid()), signal);
    }

    // The texts appear in this order in the log.
    ::testing::AssertionResult InOrder(const std::vector<QString>& texts)
    {
        const QString log = Log();
        int at = 0;
        for (const QString& text : texts) {
            const int found = log.indexOf(text, at);
            if (found < 0)
                return ::testing::AssertionFailure() << "missing after position " << at << ": "
                                                     << text.toStdString() << "\n" << log.toStdString();
            at = found + text.size();
        }
        return ::testing::AssertionSuccess();
    }

private:
    void NoteWatchers()
    {
        for (pid_t watcher : WatchersOf(pid_t(Pid())))
            if (std::find(m_watchers.begin(), m_watchers.end(), watcher) == m_watchers.end())
                m_watchers.push_back(watcher);
    }

    QProcess m_process;
    QString m_log;
    std::vector<pid_t> m_watchers;
};

class RecorderProgram : public ::testing::Test
{
protected:
    explicit RecorderProgram(const QSize& screen = QSize(1280, 800)) : server(screen.width(), screen.height()) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.Ok());
        ASSERT_TRUE(home.isValid());
        client.reset(new XClient);
        ASSERT_TRUE(client->Ok());
        const QString runtime = home.filePath("run");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(server.Display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("GLOG_log_dir");
        // A desktop whose file browser shows a saved recording's folder.
        const QString bin = home.filePath("bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("PATH", bin + ":" + env.value("PATH"));
        // libxkbcommon-x11 (the xcb platform's keymap) reads strings with
        // strndup beyond their end, which only the strict check reports.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
    }

    // The program's mapped top-level windows (its _NET_WM_PID), waiting up to
    // `ms` for one; with `overlays` its override-redirect ones instead.
    std::vector<xcb_window_t> WindowsOf(qint64 pid, int ms, bool overlays = false)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            std::vector<xcb_window_t> found;
            xcb_connection_t* c = client->Connection();
            const xcb_atom_t pidAtom = client->Atom("_NET_WM_PID");
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, client->Root()), nullptr);
            if (tree) {
                xcb_window_t* children = xcb_query_tree_children(tree);
                for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                    xcb_get_window_attributes_reply_t* a =
                        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
                    // Override-redirect windows are the capture-area overlays,
                    // never a window the user types into.
                    const bool viewable =
                        a && a->map_state == XCB_MAP_STATE_VIEWABLE && bool(a->override_redirect) == overlays;
                    free(a);
                    if (!viewable)
                        continue;
                    xcb_get_property_reply_t* p = xcb_get_property_reply(
                        c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
                    if (p && xcb_get_property_value_length(p) == 4 &&
                        *static_cast<uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid))
                        found.push_back(children[i]);
                    free(p);
                }
                free(tree);
            }
            if (!found.empty() || t.elapsed() > ms)
                return found;
            QThread::msleep(50);
        }
    }

    QRect Geometry(xcb_window_t w)
    {
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(client->Connection(), xcb_get_geometry(client->Connection(), w), nullptr);
        const QRect r = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
        free(g);
        return r;
    }

    // The countdown: a new overlay, not among `before`. The one-pixel strips
    // that frame the recorded area come with it, often mapped first, and are
    // passed over. None after `ms`.
    xcb_window_t NewCountdown(qint64 pid, const std::vector<xcb_window_t>& before, int ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (xcb_window_t w : WindowsOf(pid, 0, true)) {
                const QRect r = Geometry(w);
                if (std::find(before.begin(), before.end(), w) == before.end() && r.width() > 1 && r.height() > 1)
                    return w;
            }
            if (t.elapsed() > ms)
                return XCB_WINDOW_NONE;
            QThread::msleep(50);
        }
    }

    // The program's one window once it is no longer `before` (the review
    // window that follows the capture panel); none after 20 s.
    xcb_window_t OneWindowOtherThan(qint64 pid, xcb_window_t before)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const std::vector<xcb_window_t> windows = WindowsOf(pid, 0);
            if (windows.size() == 1 && windows.front() != before)
                return windows.front();
            if (t.elapsed() > 20000)
                return XCB_WINDOW_NONE;
            QThread::msleep(50);
        }
    }

    // The program's newest window that is not one of `known`; none after `ms`.
    xcb_window_t NewWindow(Recorder& recorder, const std::vector<xcb_window_t>& known, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && recorder.Running()) {
            std::vector<xcb_window_t> fresh = WindowsOf(recorder.Pid(), 0);
            fresh.erase(std::remove_if(fresh.begin(), fresh.end(),
                                       [&](xcb_window_t w) {
                                           return std::find(known.begin(), known.end(), w) != known.end();
                                       }),
                        fresh.end());
            if (!fresh.empty())
                return fresh.back();
            recorder.WaitForLog("\x01never", 50);
        }
        return XCB_WINDOW_NONE;
    }

    // What the screen shows, saved for a person to look at; null on failure.
    QImage Screenshot(const QString& name)
    {
        xcb_connection_t* c = client->Connection();
        const QRect r = Geometry(client->Root());
        xcb_get_image_reply_t* img = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, client->Root(), 0, 0, r.width(), r.height(), ~0u),
            nullptr);
        if (!img)
            return QImage();
        QImage shot(xcb_get_image_data(img), r.width(), r.height(), QImage::Format_RGB32);
        shot = shot.copy();
        free(img);
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR", QDir::tempPath());
        shot.save(folder + "/" + name + ".png");
        return shot;
    }

    // What the window shows, without saving it; null when it cannot be read.
    QImage WindowPicture(xcb_window_t w)
    {
        xcb_connection_t* c = client->Connection();
        const QRect r = Geometry(w);
        xcb_get_image_reply_t* img = r.isEmpty()
            ? nullptr
            : xcb_get_image_reply(
                  c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, r.width(), r.height(), ~0u), nullptr);
        if (!img)
            return QImage();
        const QImage picture =
            QImage(xcb_get_image_data(img), r.width(), r.height(), QImage::Format_RGB32).copy();
        free(img);
        return picture;
    }

    // Waits until the program has drawn the window it has just mapped: until
    // then the window shows whatever the screen showed there before (it has
    // no background of its own), the capture panel say, and what is read off
    // it is not where the user would click. The program answers a ping from
    // its event loop; once two answered pings in a row leave the picture as
    // it was, it has handled the window's exposure. False when it does not
    // answer within `ms`.
    bool WaitUntilDrawn(xcb_window_t w, int ms)
    {
        xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
        // The answers go to the root window, to those who listen there.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, client->Root(), XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t protocols = client->Atom("WM_PROTOCOLS"), ping = client->Atom("_NET_WM_PING");
        QElapsedTimer t;
        t.start();
        QImage before;
        int unchanged = 0;
        for (uint32_t serial = 1; unchanged < 2 && !xcb_connection_has_error(c) && t.elapsed() < ms; ++serial) {
            xcb_client_message_event_t message = {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = w;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = serial;
            message.data.data32[2] = w;
            xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            xcb_flush(c);
            bool answered = false;
            while (!answered && t.elapsed() < ms) {
                xcb_generic_event_t* event = xcb_poll_for_event(c);
                if (!event) {
                    QThread::msleep(5);
                    continue;
                }
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && answer->type == protocols &&
                           answer->data.data32[0] == ping && answer->data.data32[1] == serial;
                free(event);
            }
            const QImage now = WindowPicture(w);
            unchanged = answered && !now.isNull() && now == before ? unchanged + 1 : 0;
            before = now;
        }
        xcb_disconnect(c);
        return unchanged >= 2;
    }

    // The close button of the window's title bar: what a window manager sends
    // the program when the user clicks it.
    void CloseWindow(xcb_window_t w)
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = client->Atom("WM_PROTOCOLS");
        message.data.data32[0] = client->Atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(client->Connection(), 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        client->Sync();
    }

    // The review window's convert panel: its bottom strip, 118 pixels high.
    QRect ConvertStrip(xcb_window_t review)
    {
        const QRect box = Geometry(review);
        return QRect(box.left(), box.bottom() - 117, box.width(), 118);
    }

    // The convert panel's Save, the right-most word of its strip, and Edit,
    // the word left of it, as the drawn review window shows them.
    void FindSaveAndEdit(xcb_window_t review, const QString& shotName, QRect& save, QRect& edit)
    {
        const QRect strip = ConvertStrip(review);
        const QImage shot = Screenshot(shotName);
        save = RightmostText(shot, strip);
        ASSERT_FALSE(save.isNull()) << "no Save in the review window";
        edit = RightmostText(shot, QRect(strip.topLeft(), QPoint(save.left() - 8, strip.bottom())));
        ASSERT_FALSE(edit.isNull()) << "no Edit in the review window";
    }

    // Cancel on the recording panel: the left-most of its three buttons,
    // each an icon over its name, found from the right once the panel shows
    // its recording face; clicked until the question it asks comes, which
    // is returned (none after five tries).
    xcb_window_t CancelRecording(Recorder& recorder, xcb_window_t panel)
    {
        const std::vector<xcb_window_t> before = WindowsOf(recorder.Pid(), 0);
        xcb_window_t question = XCB_WINDOW_NONE;
        if (!WaitUntilDrawn(panel, 20000))
            return question;
        for (int i = 0; i < 5 && question == XCB_WINDOW_NONE; ++i) {
            const QRect box = Geometry(panel);
            const QRect row(box.left(), box.top() + 28, box.width(), box.height() - 28);
            const QImage shot = Screenshot("pindrel-recording-panel");
            QRect word = RightmostText(shot, row);
            for (int k = 0; k < 2 && !word.isNull(); ++k)
                word = RightmostText(shot, QRect(row.topLeft(), QPoint(word.left() - 8, row.bottom())));
            if (word.isNull())
                continue;
            Click(word.center());
            question = NewWindow(recorder, before, 5000);
        }
        return question;
    }

    // A user's key press, with modifiers held, into the given window.
    void PressInto(xcb_window_t w, const std::vector<uint32_t>& modifiers, uint32_t keysym)
    {
        const QRect r = Geometry(w);
        client->MovePointer(r.center());
        xcb_set_input_focus(client->Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        client->Sync();
        for (uint32_t m : modifiers)
            client->Key(client->Keycode(m), true);
        client->Key(client->Keycode(keysym), true);
        client->Key(client->Keycode(keysym), false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            client->Key(client->Keycode(*it), false);
        client->Sync();
    }

    // Capture > Open Captured File by its shortcut, and the folder's name
    // typed into the dialog, which opens in the projects folder; again while
    // nothing was taken, as a busy machine may lose keys.
    void OpenCapturedFile(Recorder& recorder, xcb_window_t panel, const QString& name)
    {
        const uint32_t kEscapeKey = 0xff1b, kLetterO = 0x006f, kLetterA = 0x0061, kShiftL = 0xffe1;
        const int loads = recorder.Log().count("LoadProject(");
        xcb_window_t dialog = XCB_WINDOW_NONE;
        for (int tries = 0; tries < 5 && dialog == XCB_WINDOW_NONE; ++tries) {
            PressInto(panel, {}, kEscapeKey);
            PressInto(panel, {kControlL}, kLetterO);
            dialog = NewWindow(recorder, {panel});
        }
        ASSERT_NE(dialog, XCB_WINDOW_NONE) << "no dialog to choose the recording";
        ASSERT_TRUE(WaitUntilDrawn(dialog, 20000));
        Screenshot("pindrel-open-captured");
        for (int i = 0; i < 5 && recorder.Log().count("LoadProject(") == loads; ++i) {
            PressInto(dialog, {kControlL}, kLetterA);
            for (const QChar ch : name)
                PressInto(dialog, ch.isUpper() ? std::vector<uint32_t>{kShiftL} : std::vector<uint32_t>{},
                          ch.toLower().unicode());
            PressInto(dialog, {}, kReturn);
            QElapsedTimer t;
            for (t.start(); recorder.Log().count("LoadProject(") == loads && t.elapsed() < 10000;)
                recorder.WaitForLog("\x01never", 50);
        }
        ASSERT_GT(recorder.Log().count("LoadProject("), loads) << recorder.Log().toStdString();
    }

    // The recorder's own windows while it idles (the capture panel, once it is built).
    std::vector<xcb_window_t> IdleWindows(Recorder& recorder)
    {
#ifdef ZV_RECORDER_HAS_PANEL
        return WindowsOf(recorder.Pid(), 20000);
#else
        return WindowsOf(recorder.Pid(), 0);
#endif
    }

    // The user's quit command.
    void Quit(Recorder& recorder)
    {
#ifdef ZV_RECORDER_HAS_PANEL
        const std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 20000);
        ASSERT_FALSE(windows.empty()) << "the capture panel is not shown";
        Screenshot("pindrel-panel");
        PressInto(windows.front(), {kControlL}, kLetterQ);
#else
        // No window of the recorder's own carries the Quit command yet; the
        // desktop's quit request (SIGTERM) takes the same road.
        recorder.Signal(SIGTERM);
#endif
    }

    // Answers what the recorder asks on its way out (the feedback prompt of
    // the run) with Return, as a user would, until it has ended. Windows it
    // showed before the quit command (the panel) are not answered.
    int AnswerUntilExit(Recorder& recorder, const std::vector<xcb_window_t>& before, const QString& shotName)
    {
        int answered = 0;
        QElapsedTimer t;
        t.start();
        // A loaded machine takes a while to end a sanitized program.
        while (!recorder.WaitForExit(100) && t.elapsed() < 90000) {
            std::vector<xcb_window_t> windows = WindowsOf(recorder.Pid(), 0);
            windows.erase(std::remove_if(windows.begin(), windows.end(),
                                         [&](xcb_window_t w) {
                                             return std::find(before.begin(), before.end(), w) != before.end();
                                         }),
                          windows.end());
            if (windows.empty())
                continue;
            if (answered == 0)
                Screenshot(shotName);
            // The newest window is on top of the stack.
            const xcb_window_t pressed = windows.back();
            PressInto(pressed, {}, kReturn);
            ++answered;
            // Until that window has gone (or the recorder has), so that one
            // prompt is not answered twice.
            QElapsedTimer gone;
            gone.start();
            while (!recorder.WaitForExit(20) && gone.elapsed() < 10000) {
                const std::vector<xcb_window_t> now = WindowsOf(recorder.Pid(), 0);
                if (std::find(now.begin(), now.end(), pressed) == now.end())
                    break;
            }
        }
        return answered;
    }

    // A left click at a root position.
    void Click(const QPoint& at)
    {
        client->MovePointer(at);
        client->Button(1, true);
        client->Button(1, false);
        client->Sync();
    }

    // One of the recorder's global hotkeys, Ctrl+Alt+key, wherever the focus is.
    void Hotkey(uint32_t key)
    {
        const uint32_t kControl = kControlL, kAlt = 0xffe9;
        client->Key(client->Keycode(kControl), true);
        client->Key(client->Keycode(kAlt), true);
        client->Key(client->Keycode(key), true);
        client->Key(client->Keycode(key), false);
        client->Key(client->Keycode(kAlt), false);
        client->Key(client->Keycode(kControl), false);
        client->Sync();
    }

    // Waits until the screen shows `colour` inside `area` over at least
    // `minSide` pixels both ways; the box where it does, null after 20 s.
    QRect WaitForColour(const QRect& area, QRgb colour, int tolerance, int minSide, const QString& shotName)
    {
        QElapsedTimer t;
        t.start();
        QRect found;
        while (t.elapsed() < 20000) {
            found = FindColour(Screenshot(shotName), area, colour, tolerance);
            if (found.width() >= minSide && found.height() >= minSide)
                return found;
            QThread::msleep(100);
        }
        return QRect();
    }

    // Starts a recording with the hotkey, records about `ms` of picture
    // (running `whileRecording` meanwhile) and stops it; the project the
    // review window opens, empty when it does not.
    QString RecordFor(Recorder& recorder, int ms, qint64& recordedMs,
                      const std::function<void()>& whileRecording = std::function<void()>())
    {
        for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
            Hotkey('2');
            recorder.WaitForLog("show coundown window", 10000);
        }
        if (!recorder.WaitForLog("SetStateCapture", 30000))
            return QString();
        QElapsedTimer recording;
        recording.start();
        if (whileRecording)
            whileRecording();
        while (recording.elapsed() < ms)
            recorder.WaitForLog("\x01never", 50);
        Screenshot("pindrel-user-recording");
        for (int i = 0; i < 5 && !recorder.Log().contains("deleteProject=0"); ++i) {
            Hotkey('2');
            recorder.WaitForLog("deleteProject=0", 10000);
        }
        recordedMs = recording.elapsed();
        if (!recorder.WaitForLog("review window opens '", 60000))
            return QString();
        const QString project = QuotedAfter(recorder.Log(), "review window opens '");
        return WaitForCompleteReview(recorder) ? project : QString();
    }

    // A recording still being written when its stop returned can be saved
    // once the review window has opened it again, complete. False when that
    // did not happen within a minute.
    static bool WaitForCompleteReview(Recorder& recorder)
    {
        const int opened = recorder.Log().lastIndexOf("review window opens '");
        if (opened < 0)
            return false;
        // The stop sets the panel's mode after it has opened the window.
        QElapsedTimer t;
        t.start();
        while (recorder.Log().indexOf("SetMainWindowMode(MainWindowMode): mode=0", opened) < 0 &&
               t.elapsed() < 20000 && recorder.Running())
            recorder.WaitForLog("\x01never", 50);
        if (recorder.Log().indexOf("the recording is still being completed", opened) < 0)
            return true;
        while (recorder.Log().indexOf("the review window opens it again", opened) < 0 && t.elapsed() < 60000 &&
               recorder.Running())
            recorder.WaitForLog("\x01never", 100);
        return recorder.Log().indexOf("the review window opens it again", opened) >= 0;
    }

    static const int kStartMs = 60000;

    PrivateXServer server;
    QTemporaryDir home;
    std::unique_ptr<XClient> client;
    QProcessEnvironment env;
};

// What ffprobe reads of a file: "codec,codec,...|duration"; empty when it cannot.
QString Probe(const QString& file)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name:format=duration", "-of",
                            "default=noprint_wrappers=1:nokey=1", file});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// Where the last packet of the file's first stream of `kind` ("a" sound,
// "v" picture) ends, in seconds; -1 when it has none.
double StreamEnd(const QString& file, const QString& kind)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", kind + ":0", "-show_entries",
                            "packet=pts_time,duration_time", "-of", "csv=p=0", file});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return -1;
    double end = -1;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool ok = false;
        const double pts = fields.value(0).toDouble(&ok);
        if (ok)
            end = std::max(end, pts + fields.value(1).toDouble());
    }
    return end;
}

// The picture the file shows at `seconds`, decoded by FFmpeg; null when it cannot.
QImage FrameAt(const QString& file, double seconds)
{
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", file, "-frames:v", "1", "-f",
                            "image2pipe", "-c:v", "png", "-"});
    if (!decode.waitForFinished(30000) || decode.exitCode() != 0)
        return QImage();
    return QImage::fromData(decode.readAllStandardOutput(), "PNG");
}

// What Probe reads of a recording once it is complete: after the stop it is
// completed in the background, and until then it states no length. What it
// read last after `ms`.
QString ProbeCompleteRecording(Recorder& recorder, const QString& file, int ms = 60000)
{
    QElapsedTimer wait;
    wait.start();
    for (;;) {
        const QString probed = Probe(file);
        bool ok = false;
        probed.split('\n').last().toDouble(&ok);
        if ((probed.count('\n') >= 2 && ok) || wait.elapsed() >= ms)
            return probed;
        recorder.WaitForLog("\x01never", 200);
    }
}

} // namespace
