/*
 * Runs the editor as a separate process under X11 and drives it the way a user would. EditorHome
 * builds a throwaway home folder holding a hard link or copy of the built program, and the
 * environment that points the child's config, data, cache, runtime, temp and glog folders into it.
 * The log helpers pick the glog INFO file by name order or by the pid at its end. Screen uses
 * XClient to find the process's windows by `_NET_WM_PID` and title, focus them with a synthetic
 * click, press keysyms, read a field back through the clipboard and ping a window. typeAndEnter
 * combines these under XInputLock, and WaitWhileWorking waits on a condition while the process
 * still shows activity.
 */
#include "EditorProcess.h"

#include "XClient.h"
#include "poll_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <xcb/xproto.h>

#include <X11/keysym.h>

// If the temporary folder cannot be made, nothing else is created and `program` is never assigned.
EditorHome::EditorHome(const QString& editor)
    : dir(QStringLiteral(ZV_TEST_TMP_DIR "/editor-home-XXXXXX"))
{
    if (!dir.isValid())
        return;
    const QFileInfo built(editor);
    // The program sits in a Contents/MacOS folder, with a Resources link beside it that points at
    // the Resources folder one level above the built program's own folder.
    const QString contents = dir.filePath("Pindrel.app/Contents");
    QDir().mkpath(contents + "/MacOS");
    const QString linked = contents + "/MacOS/" + built.fileName();
    // A second name for the same file: the kernel shows this path as the
    // process's program.
    if (::link(QFile::encodeName(built.absoluteFilePath()).constData(), QFile::encodeName(linked).constData()) == 0
        || QFile::copy(built.absoluteFilePath(), linked))
        program = linked;
    QFile::link(built.absoluteDir().absoluteFilePath("../Resources"), contents + "/Resources");
    for (const char* name : {"config", "data", "cache", "tmp", "runtime"})
        QDir().mkpath(dir.filePath(name));
    // The runtime folder is owner-only (read, write, search), as the XDG runtime folder rules ask.
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// One list serves both environment() (for a child) and apply() (for this process), so both name
// the same folders and logging options.
QList<QPair<QByteArray, QByteArray>> Variables(const EditorHome& home, const QString& logDir)
{
    // libxkbcommon reads keymap names with strndup over buffers that are not
    // terminated, which strict string checks report in every X11 client.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    // Only the exact "=1" form is rewritten; every other sanitizer option passes through
    // unchanged.
    asan.replace("strict_string_checks=1", "strict_string_checks=0");
    // GLOG_logtostderr 0 sends logs to files in `logDir`, and GLOG_logbufsecs 0 flushes each line
    // at once, so the helpers below see the log as it is written.
    return {
        {"ASAN_OPTIONS", asan},
        {"HOME", home.path("").toUtf8()},
        {"XDG_CONFIG_HOME", home.path("config").toUtf8()},
        {"XDG_DATA_HOME", home.path("data").toUtf8()},
        {"XDG_CACHE_HOME", home.path("cache").toUtf8()},
        {"XDG_RUNTIME_DIR", home.path("runtime").toUtf8()},
        {"TMPDIR", home.path("tmp").toUtf8()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"GLOG_log_dir", logDir.toUtf8()},
        {"GLOG_logtostderr", "0"},
        {"GLOG_v", "2"},
        {"GLOG_logbufsecs", "0"},
        {"LC_ALL", "C.UTF-8"},
    };
}

} // namespace

QProcessEnvironment EditorHome::environment(const QString& logDir) const
{
    // Starts from this process's whole environment and overrides only the names in Variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& v : Variables(*this, logDir))
        env.insert(QString::fromUtf8(v.first), QString::fromUtf8(v.second));
    return env;
}

// Pairs with restore(): the old value of each name is saved in order before it is overwritten.
void EditorHome::apply(const QString& logDir)
{
    for (const auto& v : Variables(*this, logDir)) {
        saved.append({v.first, qgetenv(v.first.constData())});
        qputenv(v.first.constData(), v.second);
    }
}

void EditorHome::restore()
{
    for (const auto& v : saved)
        qputenv(v.first.constData(), v.second);
    // Emptied, so a second restore() without an apply() changes nothing.
    saved.clear();
}

// Reads the first INFO log in name order; glog ends each name with the writer's pid, so a file
// named "x.log.INFO.stamp.4321" yields 4321.
QString ReadEditorLog(const QString& logDir, qint64* pid)
{
    const QStringList files = QDir(logDir).entryList({"*.log.INFO.*"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return QString();
    // The pid is written only when a log exists and the caller passed somewhere to put it.
    if (pid)
        *pid = files.first().section('.', -1).toLongLong();
    QFile file(QDir(logDir).filePath(files.first()));
    // An unreadable file gives the same empty result as no log at all.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    // Checks `done` every 20 ms until it holds or `ms` milliseconds have passed.
    return ZvTest::PollUntil(done, std::chrono::milliseconds(ms), std::chrono::milliseconds(20));
}

namespace {

// The editor of the first log in `logDir`; 0 while there is none.
qint64 LoggingPid(const QString& logDir)
{
    // Uses the same name order as ReadEditorLog, so both settle on the same editor.
    const QStringList files = QDir(logDir).entryList({"*.log.INFO.*"}, QDir::Files, QDir::Name);
    return files.isEmpty() ? 0 : files.first().section('.', -1).toLongLong();
}

} // namespace

QString LogTail(const QString& logDir, qint64 pid, int lines)
{
    // With a nonzero pid the list narrows to the file whose name ends in that pid; otherwise the
    // first file in name order is used.
    QStringList files = QDir(logDir).entryList({"*.log.INFO.*"}, QDir::Files, QDir::Name);
    for (const QString& name : files)
        if (pid && name.section('.', -1).toLongLong() == pid)
            files = QStringList{name};
    if (files.isEmpty())
        return "(no log in " + logDir + ")";
    QFile file(QDir(logDir).filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable: " + file.fileName() + ")";
    const QStringList all = QString::fromUtf8(file.readAll()).split('\n');
    // Keeps the last `lines` entries; with 250 entries and lines = 100 that is mid(150). A shorter
    // log is returned whole because qMax clamps the start at 0.
    return all.mid(qMax(0, all.size() - lines)).join('\n');
}

int CountLines(const QString& log, const QString& part)
{
    // Each line counts at most once, however often `part` occurs in it.
    int n = 0;
    for (const QString& line : log.split('\n'))
        if (line.contains(part))
            ++n;
    return n;
}

::testing::AssertionResult InOrder(const QString& log, const QStringList& parts)
{
    // Each part must appear on a line strictly after the line of the previous part, so two parts
    // never match the same line; the earliest match is taken. Parts A, B over lines "A", "B", "A"
    // match at 0 and 1.
    const QStringList lines = log.split('\n');
    int at = -1;
    for (const QString& part : parts) {
        int found = -1;
        for (int i = at + 1; i < lines.size(); ++i)
            if (lines[i].contains(part)) {
                found = i;
                break;
            }
        // The message names the part, the line after which the search began (-1 for the start) and
        // the whole log.
        if (found < 0)
            return ::testing::AssertionFailure() << "\"" << part.toStdString() << "\" not found after line "
                                                 << at << " of the log:\n" << log.toStdString();
        at = found;
    }
    return ::testing::AssertionSuccess();
}

// The lock file is shared by every test process on the machine; flock with LOCK_EX blocks until no
// other process holds it, so only one test at a time sends X input.
XInputLock::XInputLock()
    : fd(::open(ZV_TEST_TMP_DIR "/x-input.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    // If the file cannot be opened, no lock is taken and construction still succeeds.
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
}

XInputLock::~XInputLock()
{
    // Closing the descriptor releases the flock.
    if (fd >= 0)
        ::close(fd);
}

Screen::Screen()
    : x(new XClient)
{
    // Without a working connection no window is created; every other member then works on `x` as
    // it is.
    if (!x->Ok())
        return;
    xcb_connection_t* c = x->Connection();
    own = xcb_generate_id(c);
    // A 1 by 1 input-only window of this client's own, used by fieldText() to own the clipboard
    // and to receive its converted contents.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, x->Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Sync makes sure the server has made the window before anything refers to it.
    x->Sync();
}

Screen::~Screen() = default;

bool Screen::ok() const
{
    return x->Ok();
}

namespace {

QByteArray Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    // Asks for up to 1024 32-bit units of the property and leaves the property in place; any
    // failure gives an empty array.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
    if (!reply)
        return QByteArray();
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    // xcb replies belong to the caller and are released with free().
    free(reply);
    return value;
}

} // namespace

QList<xcb_window_t> Screen::windows(qint64 pid, const QString& title)
{
    xcb_connection_t* c = x->Connection();
    const xcb_atom_t pidAtom = x->Atom("_NET_WM_PID");
    const xcb_atom_t nameAtom = x->Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x->Atom("UTF8_STRING");
    QList<xcb_window_t> found;
    // Only the direct children of the root window are searched.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x->Root()), nullptr);
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t w = children[i];
        const QByteArray p = Property(c, w, pidAtom, XCB_ATOM_CARDINAL);
        // A match needs a 4-byte CARDINAL `_NET_WM_PID` equal to the low 32 bits of `pid`.
        if (p.size() != 4 || *reinterpret_cast<const uint32_t*>(p.constData()) != uint32_t(pid))
            continue;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        // A failed attributes reply counts as not viewable, so unmapped windows and windows that
        // have just gone are skipped.
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (viewable && QString::fromUtf8(Property(c, w, nameAtom, utf8)).contains(title))
            found << w;
    }
    free(tree);
    return found;
}

QStringList Screen::titles(qint64 pid)
{
    xcb_connection_t* c = x->Connection();
    QStringList found;
    // Each title is quoted so that failure messages show where one ends.
    for (xcb_window_t w : windows(pid, QString()))
        found << "\"" + QString::fromUtf8(Property(c, w, x->Atom("_NET_WM_NAME"), x->Atom("UTF8_STRING"))) + "\"";
    return found;
}

xcb_window_t Screen::findWindow(qint64 pid, const QString& title, int ms)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    // Polls windows() until it finds one; on timeout the result is XCB_WINDOW_NONE.
    WaitUntil(
        [&]() {
            found = windows(pid, title).value(0, XCB_WINDOW_NONE);
            return found != XCB_WINDOW_NONE;
        },
        ms);
    return found;
}

QRect Screen::geometry(xcb_window_t window)
{
    xcb_connection_t* c = x->Connection();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g)
        return QRect();
    // get_geometry gives a position relative to the parent, which may be a frame, so the origin is
    // translated to root coordinates; if that fails, the parent-relative position is used.
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, x->Root(), 0, 0), nullptr);
    const QRect rect(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
    free(t);
    free(g);
    return rect;
}

namespace {

bool Focused(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // Exact comparison: focus held by a child of the window does not count.
    const bool focused = f && f->focus == window;
    free(f);
    return focused;
}

} // namespace

bool Screen::focus(xcb_window_t window, int ms)
{
    xcb_connection_t* c = x->Connection();
    // Raised and synced first, so that the click lands on this window and not on one that covers
    // it.
    x->Raise(window);
    x->Sync();
    const QRect rect = geometry(window);
    // The window's left margin, half way down: clear of the menu bar, and of
    // any control a click would act on (a click into a file dialog's list
    // takes the focus from its name field, and Return then saves nothing).
    x->MovePointer(QPoint(rect.left() + 2, rect.center().y()));
    x->Button(1, true);
    x->Button(1, false);
    x->Sync();
    // The click may be acted on later, so success waits until the server reports this window as
    // focused.
    return WaitUntil([&]() { return Focused(c, window); }, ms);
}

void Screen::keys(const QList<uint32_t>& keysyms)
{
    // Every keycode is looked up before any key goes down.
    QList<uint8_t> codes;
    for (uint32_t sym : keysyms)
        codes << x->Keycode(sym);
    for (uint8_t code : codes)
        x->Key(code, true);
    // Keys are released in reverse order, so earlier keys act as held modifiers: {Control_L, c}
    // gives Control down, c down, c up, Control up.
    for (int i = codes.size() - 1; i >= 0; --i)
        x->Key(codes[i], false);
    x->Sync();
}

void Screen::type(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // XK_a to XK_z and XK_0 to XK_9 are consecutive keysyms, so a letter or digit is its
        // offset from the first; capitals are Shift plus the lowercase keysym.
        if (u >= 'a' && u <= 'z')
            keys({uint32_t(XK_a + (u - 'a'))});
        else if (u >= 'A' && u <= 'Z')
            keys({XK_Shift_L, uint32_t(XK_a + (u - 'A'))});
        else if (u >= '0' && u <= '9')
            keys({uint32_t(XK_0 + (u - '0'))});
        else if (u == '.')
            keys({XK_period});
        else if (u == '/')
            keys({XK_slash});
        else if (u == '-')
            keys({XK_minus});
        else if (u == ' ')
            keys({XK_space});
        else if (u == '_')
            keys({XK_Shift_L, XK_minus});
        else if (u == '%')
            keys({XK_Shift_L, XK_5});
        else
            ADD_FAILURE() << "no key for " << QString(c).toStdString();
    }
}

QString Screen::fieldText(int ms)
{
    xcb_connection_t* c = x->Connection();
    const xcb_atom_t clipboard = x->Atom("CLIPBOARD");
    const xcb_atom_t utf8 = x->Atom("UTF8_STRING");
    const xcb_atom_t into = x->Atom("ZV_TEST_FIELD");
    // This client's own first, so that an earlier copy is not taken for this one.
    xcb_set_selection_owner(c, own, clipboard, XCB_CURRENT_TIME);
    x->Sync();
    // Select all, then copy, in the focused field.
    keys({XK_Control_L, XK_a});
    keys({XK_Control_L, XK_c});
    const bool copied = WaitUntil(
        [&]() {
            xcb_get_selection_owner_reply_t* o =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
            // The copy counts once the clipboard owner is some other window than `own`.
            const bool taken = o && o->owner != own && o->owner != XCB_WINDOW_NONE;
            free(o);
            return taken;
        },
        ms);
    if (!copied)
        return QString();
    // Cleared first, so a value from an earlier read cannot be returned as this one.
    xcb_delete_property(c, own, into);
    xcb_convert_selection(c, own, clipboard, utf8, into, XCB_CURRENT_TIME);
    xcb_flush(c);
    bool answered = false;
    bool converted = false;
    WaitUntil(
        [&]() {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                // The mask drops the bit xcb sets on events sent by other clients; every other
                // event read here is dropped.
                if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY && n->requestor == own
                    && n->selection == clipboard) {
                    answered = true;
                    // A notify whose property is XCB_NONE means the owner refused to convert.
                    converted = n->property != XCB_NONE;
                }
                free(e);
            }
            return answered;
        },
        ms);
    return converted ? QString::fromUtf8(Property(c, own, into, utf8)) : QString();
}

bool Screen::handled(xcb_window_t window, int ms)
{
    // The answers go to the root window, to those who listen there for its
    // structure changes.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The extra connection listens on the root for structure changes, and the pings are sent from
    // it.
    xcb_change_window_attributes(c, x->Root(), XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = x->Atom("WM_PROTOCOLS");
    const xcb_atom_t ping = x->Atom("_NET_WM_PING");
    const auto shown = [&]() {
        xcb_connection_t* own = x->Connection();
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(own, xcb_get_window_attributes(own, window), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return viewable;
    };
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    // Serials go 1, 2, ...; the loop ends after two answers, a connection error, or `ms`
    // milliseconds. Example: a pong while shown makes `answered` 1, a second makes it 2 and the
    // result true.
    for (uint32_t serial = 1; answered < 2 && !xcb_connection_has_error(c) && clock.elapsed() < ms; ++serial) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = serial;
        message.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        const bool answer = WaitUntil(
            [&]() {
                bool pong = false;
                while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                    pong = pong
                           || ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m->type == protocols
                               && m->data.data32[0] == ping && m->data.data32[1] == serial);
                    free(e);
                }
                // The window going away also ends the wait, so a closed dialog is not waited on
                // for a ping.
                return pong || !shown();
            },
            int(ms - clock.elapsed()));
        if (!answer)
            break;
        // A window no longer shown counts as fully handled and ends the loop with success.
        answered = shown() ? answered + 1 : 2;
    }
    xcb_disconnect(c);
    return answered >= 2;
}

::testing::AssertionResult Screen::typeAndEnter(qint64 pid, const QString& title, const QString& text,
                                                const std::function<bool()>& done, const Waiter& wait)
{
    QString shown;
    const auto area = [&](xcb_window_t w) {
        const QRect r = geometry(w);
        return r.width() * r.height();
    };
    // Each attempt hands false back to `wait` when it must be tried again. If `done` already holds
    // it succeeds; if no window matches `title` it waits 2 s for `done`.
    const ::testing::AssertionResult effect = wait(
        [&]() {
            if (done())
                return true;
            QList<xcb_window_t> found = windows(pid, title);
            if (found.isEmpty())
                return WaitUntil(done, 2000);
            // The largest window with the title is taken as the dialog itself.
            xcb_window_t dialog = found.first();
            for (xcb_window_t w : found)
                if (area(w) > area(dialog))
                    dialog = w;
            {
                // Held only while keys go out; released before handled() so other tests can send
                // input while this one waits.
                XInputLock lock;
                // The smaller ones are the dialog's questions about a name
                // that lost keys ("file not found", "replace it?").
                for (xcb_window_t w : found)
                    if (w != dialog && focus(w, 2000))
                        keys({XK_Escape});
                // Escape must have closed every smaller window before typing starts.
                if (found.size() > 1 && !WaitUntil([&]() { return windows(pid, title).size() == 1; }, 2000))
                    return false;
                // The dialog may have closed because the goal was reached, so `done` gets one more
                // second.
                if (!focus(dialog, 2000))
                    return WaitUntil(done, 1000);
                keys({XK_Control_L, XK_a});
                type(text);
                shown = fieldText();
                // A mismatch or lost focus returns before Return, so a wrong name is never
                // confirmed.
                if (shown != text || !Focused(x->Connection(), dialog))
                    return false;
                keys({XK_Return});
            }
            // Typed again only into a dialog that has taken the Return and
            // stays: never into the window under one slow to close.
            handled(dialog);
            return WaitUntil(done, 3000);
        });
    if (effect)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no effect of typing \"" << text.toStdString() << "\" in \""
                                         << title.toStdString() << "\"; its field showed \"" << shown.toStdString()
                                         << "\": " << effect.message();
}

namespace {

// How far a process has got: whether it has ended (its parent has taken
// its exit), its state, and the CPU time its threads and the tasks it forked
// (the leak checker's tracer at its exit, a symbolizer) have used, in clock
// ticks. A killed process whose threads are still being torn down shows
// its main thread as a zombie: that is not its end yet.
struct ProcessRun
{
    // A process whose stat cannot be read counts as ended.
    bool ended = true;
    char state = '?';
    qint64 ticks = 0;
};

// Adds each thread's listed children one level deep only: the children's own children are not
// walked.
ProcessRun RunOf(qint64 pid, bool withChildren = true)
{
    ProcessRun run;
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return run;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const QByteArray stat = file.readAll();
    // The state is the first field after the last ')'; fields[11] to fields[14] are user and
    // system time, then the same for children whose exit was taken.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // A short or malformed line is treated the same as no process.
    if (fields.size() < 15 || fields[0].isEmpty())
        return run;
    run.ended = false;
    run.state = fields[0].at(0);
    // Its own, and that of the children it has taken the exit of.
    run.ticks = fields[11].toLongLong() + fields[12].toLongLong() + fields[13].toLongLong() + fields[14].toLongLong();
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    if (withChildren)
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QString("/proc/%1/task/%2/children").arg(pid).arg(task));
            if (children.open(QIODevice::ReadOnly))
                for (const QByteArray& child : children.readAll().split(' '))
                    if (child.trimmed().toLongLong() > 0)
                        run.ticks += RunOf(child.trimmed().toLongLong(), false).ticks;
        }
    return run;
}

// Started with the process; each case runs in a process of its own.
const QElapsedTimer kSinceStart = []() {
    // Started during static initialization, so it measures time since the process began.
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

qint64 LogBytes(const QString& logDir)
{
    // Sums all INFO logs in the folder, whatever their pid; any growth counts as activity.
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(logDir).entryInfoList({"*.log.INFO.*"}, QDir::Files))
        bytes += file.size();
    return bytes;
}

} // namespace

::testing::AssertionResult WaitWhileWorking(Screen& screen, qint64 pid, const QString& logDir,
                                            const std::function<bool()>& done, const QString& what, int stillMs)
{
    // The overall limit is 540 s less the time since this process started, but never under 300 s:
    // 100 s in gives 440 s, 300 s in gives 300 s.
    const qint64 allMs = qMax<qint64>(300000, 540000 - kSinceStart.elapsed());
    // CPU time that counts as work: more than an idle editor's timers take
    // while it stands still.
    const qint64 busyTicks = ::sysconf(_SC_CLK_TCK) / 2;
    QElapsedTimer all;
    QElapsedTimer still;
    all.start();
    still.start();
    // -1 makes the first pass always count as a change.
    qint64 bytes = -1;
    qint64 ticks = 0;
    QList<xcb_window_t> shown;
    QString why;
    while (!done()) {
        // Without a pid, the logging editor's pid is looked up again on each pass until a log
        // appears.
        if (!pid)
            pid = LoggingPid(logDir);
        // With no pid yet, the run is not treated as ended and shows no ticks.
        const ProcessRun run = pid ? RunOf(pid) : ProcessRun{false, '?', 0};
        if (run.ended) {
            // What it did before it ended may be what was waited for.
            if (WaitUntil(done, 5000))
                return ::testing::AssertionSuccess();
            why = "the editor has exited";
            break;
        }
        const qint64 nowBytes = LogBytes(logDir);
        const QList<xcb_window_t> nowShown = pid ? screen.windows(pid, QString()) : QList<xcb_window_t>();
        // Ticks are measured from the last reset, so slow CPU use across several polls still adds
        // up to half a second of work.
        if (nowBytes != bytes || nowShown != shown || run.ticks - ticks >= busyTicks) {
            bytes = nowBytes;
            shown = nowShown;
            ticks = run.ticks;
            still.restart();
        }
        if (still.elapsed() > stillMs) {
            why = QString("the editor has stood still for %1 s (state %2)").arg(still.elapsed() / 1000).arg(run.state);
            break;
        }
        if (all.elapsed() > allMs) {
            why = QString("the editor has been at work for %1 s without getting there").arg(all.elapsed() / 1000);
            break;
        }
        // Polls every 50 ms.
        QThread::msleep(50);
    }
    if (why.isEmpty())
        return ::testing::AssertionSuccess();
    // The failure carries the reason, the window titles and the tail of the log.
    return ::testing::AssertionFailure() << "no " << what.toStdString() << ": " << why.toStdString()
                                         << "\nits windows: " << screen.titles(pid).join(", ").toStdString()
                                         << "\nthe end of its log:\n" << LogTail(logDir, pid).toStdString();
}
