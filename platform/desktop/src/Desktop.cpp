/*
 * Answers the public desktop queries on the shared connection. Each function takes
 * Connection::Shared(), returns its empty value when that is null, and reads the layout origin to
 * turn root coordinates into global ones. Windows() sends every request for every listed window
 * before taking any reply. Properties pass through the small Property value, which Longs and Text
 * decode by format. Screenshot forces a synced layout read, then grabs through a GetImage
 * ScreenGrabber.
 */
#include "Connection.h"

#include <QString>
#include <glog/logging.h>
#include <sys/utsname.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Desktop {

using detail::Connection;
using detail::Reply;

namespace {

// A null rectangle, such as TakeRect's failure result, stays null instead of being shifted into a
// real one.
QRect ToGlobal(const QRect& r, const QPoint& origin)
{
    return r.isNull() ? QRect() : r.translated(-origin);
}

// The length is in 32-bit units, so the default 256 reads up to 1024 bytes. The property is not
// deleted.
xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, uint32_t longs = 256)
{
    return xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, longs);
}

struct Property
{
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;
    std::string bytes;
};

// An absent property, or a missing reply, gives type NONE, format 0 and no bytes.
Property TakeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    Property p;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (r && r->type != XCB_ATOM_NONE) {
        p.type = r->type;
        p.format = r->format;
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                       xcb_get_property_value_length(r.get())); // in bytes
    }
    return p;
}

// Only format-32 data is split into values; bytes past the last whole group of four are dropped.
std::vector<uint32_t> Longs(const Property& p)
{
    std::vector<uint32_t> v;
    if (p.format != 32)
        return v;
    v.resize(p.bytes.size() / 4);
    std::memcpy(v.data(), p.bytes.data(), v.size() * 4);
    return v;
}

std::string Text(const Property& p, xcb_atom_t utf8)
{
    if (p.format != 8)
        return {};
    // The text ends at the first NUL, so only the first of several NUL-separated strings is kept.
    std::string s = p.bytes.substr(0, p.bytes.find('\0'));
    if (p.type == utf8)
        return s;
    // STRING is Latin-1; compound text is read the same way, which is right
    // for its Latin-1 part.
    return QString::fromLatin1(s.data(), int(s.size())).toStdString();
}

std::string ProcessName(int64_t pid)
{
    if (pid <= 0)
        return {};
    // The process name comes from /proc/<pid>/comm. An unreadable file leaves name empty, because
    // getline then reads nothing.
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool HasWindowManager(xcb_connection_t* c, const Connection& conn)
{
    const xcb_atom_t check = conn.Atom(detail::kNetSupportingWmCheck);
    // Only one long is asked for: the window id that the manager names.
    const auto onRoot = Longs(TakeProperty(c, AskProperty(c, conn.Root(), check, 1)));
    if (onRoot.empty())
        return false;
    // A stale property left by a window manager that is gone names a window
    // that no longer carries it.
    const auto onChild = Longs(TakeProperty(c, AskProperty(c, onRoot[0], check, 1)));
    return !onChild.empty() && onChild[0] == onRoot[0];
}

// Top-level windows from bottom to top, and whether a window manager listed them.
std::vector<xcb_window_t> StackingOrder(xcb_connection_t* c, const Connection& conn, bool* managed)
{
    *managed = false;
    if (HasWindowManager(c, conn)) {
        // 65536 longs allow that many windows; the stacking list runs from bottom to top.
        const auto list =
            Longs(TakeProperty(c, AskProperty(c, conn.Root(), conn.Atom(detail::kNetClientListStacking), 65536)));
        if (!list.empty()) {
            *managed = true;
            return std::vector<xcb_window_t>(list.begin(), list.end());
        }
    }
    // Without a window manager's list, the root's children are used; their stacking order is also
    // bottom to top.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, conn.Root()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

// The window's rectangle in root coordinates; null when the window is gone.
struct RectCookies
{
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
};

RectCookies AskRect(xcb_connection_t* c, xcb_window_t root, xcb_window_t w)
{
    // Translating the window's own (0, 0) to the root gives its position. The geometry request
    // gives its size.
    return {xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0)};
}

QRect TakeRect(xcb_connection_t* c, const RectCookies& cookies)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, cookies.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> p(xcb_translate_coordinates_reply(c, cookies.position, nullptr));
    // Either request fails once the window is gone, and the result is then the null rectangle.
    if (!g || !p)
        return QRect();
    return QRect(p->dst_x, p->dst_y, g->width, g->height);
}

} // namespace

std::vector<Monitor> Monitors()
{
    auto conn = Connection::Shared();
    if (!conn)
        return {};
    const detail::Layout layout = conn->CurrentLayout();
    // The bounds are converted on a copy; the connection's cached layout stays in root
    // coordinates.
    std::vector<Monitor> result = layout.monitors;
    for (Monitor& m : result)
        m.bounds = ToGlobal(m.bounds, layout.origin);
    return result;
}

uint32_t PrimaryMonitorId()
{
    auto conn = Connection::Shared();
    if (!conn)
        return 0;
    const detail::Layout layout = conn->CurrentLayout();
    // ReadLayout rotated the primary to the front, so the front monitor is the primary.
    return layout.monitors.empty() ? 0 : layout.monitors.front().id;
}

bool MonitorExists(uint32_t id)
{
    auto conn = Connection::Shared();
    if (!conn || id == 0)
        return false;
    const detail::Layout layout = conn->CurrentLayout();
    return std::any_of(layout.monitors.begin(), layout.monitors.end(), [id](const Monitor& m) { return m.id == id; });
}

std::vector<Window> Windows()
{
    auto conn = Connection::Shared();
    if (!conn)
        return {};
    xcb_connection_t* c = conn->Get();
    const QPoint origin = conn->CurrentLayout().origin;

    bool managed = false;
    const std::vector<xcb_window_t> order = StackingOrder(c, *conn, &managed);

    // Ask everything at once, then collect, so the list costs one round trip.
    struct Pending
    {
        xcb_window_t id;
        xcb_get_window_attributes_cookie_t attributes;
        RectCookies rect;
        xcb_get_property_cookie_t netName, name, wmClass, pid, type;
    };
    std::vector<Pending> pending;
    pending.reserve(order.size());
    // Each window gets seven requests, all sent before any reply is read.
    for (xcb_window_t w : order) {
        pending.push_back({w, xcb_get_window_attributes(c, w), AskRect(c, conn->Root(), w),
                           AskProperty(c, w, conn->Atom(detail::kNetWmName)), AskProperty(c, w, XCB_ATOM_WM_NAME),
                           AskProperty(c, w, XCB_ATOM_WM_CLASS), AskProperty(c, w, conn->Atom(detail::kNetWmPid), 1),
                           AskProperty(c, w, conn->Atom(detail::kNetWmWindowType), 32)});
    }

    std::vector<Window> result;
    for (const Pending& p : pending) {
        // Every reply is taken before the skip checks below, so none is left waiting on the
        // connection for a window that is skipped.
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        const QRect rect = TakeRect(c, p.rect);
        const Property netName = TakeProperty(c, p.netName);
        const Property name = TakeProperty(c, p.name);
        const Property wmClass = TakeProperty(c, p.wmClass);
        const auto pid = Longs(TakeProperty(c, p.pid));
        const auto types = Longs(TakeProperty(c, p.type));
        // Only mapped, viewable InputOutput windows with a known rectangle are listed.
        if (!a || rect.isNull() || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        // Without a window manager, menus and tool tips are top-level windows
        // too; they are not windows a user picks.
        if (!managed && a->override_redirect)
            continue;

        Window w;
        w.id = p.id;
        w.bounds = ToGlobal(rect, origin);
        w.ownerPid = pid.empty() ? 0 : pid[0];
        w.name = Text(netName, conn->Atom(detail::kUtf8String));
        if (w.name.empty())
            w.name = Text(name, conn->Atom(detail::kUtf8String));
        // Example: bytes "xterm\0XTerm\0" give instance "xterm" and class "XTerm", so the owner is
        // "XTerm". When the class is missing, the instance is used.
        if (wmClass.format == 8) {
            // WM_CLASS holds the instance name, then the class name.
            const std::string& b = wmClass.bytes;
            const size_t split = b.find('\0');
            const std::string instance = b.substr(0, split);
            const std::string cls = split == std::string::npos ? "" : b.substr(split + 1, b.find('\0', split + 1) - split - 1);
            w.ownerName = cls.empty() ? instance : cls;
        }
        if (w.ownerName.empty())
            w.ownerName = ProcessName(w.ownerPid);
        // When a window lists both types, the last listed of Desktop and Dock decides its role.
        for (uint32_t t : types) {
            if (t == conn->Atom(detail::kNetWmWindowTypeDesktop))
                w.role = WindowRole::Desktop;
            else if (t == conn->Atom(detail::kNetWmWindowTypeDock))
                w.role = WindowRole::Dock;
        }
        result.push_back(w);
    }
    // The stacking order ran bottom to top; reversing it gives the front-to-back order Windows()
    // promises.
    std::reverse(result.begin(), result.end());
    return result;
}

QRect WindowRect(uint64_t windowId)
{
    auto conn = Connection::Shared();
    // X window ids are 32 bits, so larger values cannot name a window and are refused before any
    // request.
    if (!conn || windowId == 0 || windowId > 0xFFFFFFFFu)
        return QRect();
    const QPoint origin = conn->CurrentLayout().origin;
    return ToGlobal(TakeRect(conn->Get(), AskRect(conn->Get(), conn->Root(), xcb_window_t(windowId))), origin);
}

bool WindowExists(uint64_t windowId)
{
    auto conn = Connection::Shared();
    if (!conn || windowId == 0 || windowId > 0xFFFFFFFFu)
        return false;
    xcb_connection_t* c = conn->Get();
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(windowId)), nullptr));
    // A reply means the server still knows the window, whether or not it is mapped.
    return a != nullptr;
}

QPoint PointerPosition()
{
    auto conn = Connection::Shared();
    if (!conn)
        return QPoint();
    const QPoint origin = conn->CurrentLayout().origin;
    xcb_connection_t* c = conn->Get();
    Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, conn->Root()), nullptr));
    if (!r)
        return QPoint();
    // The pointer's root coordinates become global ones by subtracting the origin.
    return QPoint(r->root_x, r->root_y) - origin;
}

CursorImage CurrentCursor()
{
    CursorImage result;
    auto conn = Connection::Shared();
    // Cursor images need XFixes; without it the result keeps its null image.
    if (!conn || !conn->HasXfixes())
        return result;
    const QPoint origin = conn->CurrentLayout().origin;
    xcb_connection_t* c = conn->Get();
    Reply<xcb_xfixes_get_cursor_image_reply_t> r(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!r || r->width == 0 || r->height == 0)
        return result;
    const uint32_t* src = xcb_xfixes_get_cursor_image_cursor_image(r.get());
    QImage image(r->width, r->height, QImage::Format_ARGB32);
    // The server's pixels are premultiplied ARGB; the blending wants straight alpha.
    for (int y = 0; y < r->height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < r->width; ++x) {
            const uint32_t p = src[y * r->width + x];
            const uint32_t a = p >> 24;
            // Fully opaque pixels are copied unchanged, and fully transparent ones become 0, which
            // also avoids dividing by zero.
            if (a == 0 || a == 255) {
                line[x] = a == 0 ? 0 : p;
                continue;
            }
            // Each channel is rounded and capped at 255. Example: a = 128 and v = 64 give (16320 +
            // 64) / 128 = 128.
            auto unmultiply = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
            line[x] = (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
                      unmultiply(p & 0xFF);
        }
    }
    result.image = image;
    result.hotSpot = QPoint(r->xhot, r->yhot);
    result.position = QPoint(r->x, r->y) - origin;
    result.serial = r->cursor_serial;
    return result;
}

uint64_t LayoutReadCount()
{
    return detail::LayoutReadCount();
}

SystemVersion GetSystemVersion()
{
    SystemVersion v;
    struct utsname u;
    if (uname(&u) != 0) {
        PLOG(ERROR) << "Unable to obtain system version";
        return v;
    }
    v.name = u.sysname;
    v.release = u.release;
    // Up to three dotted numbers are read from the start of the release text. Example: "5.4.0-7"
    // gives 5, 4 and 0, and parsing stops at '-'. A part that is not read stays 0.
    unsigned* parts[] = {&v.major, &v.minor, &v.patch};
    const char* s = u.release;
    for (unsigned* part : parts) {
        if (*s < '0' || *s > '9')
            break;
        unsigned n = 0;
        for (; *s >= '0' && *s <= '9'; ++s)
            n = n * 10 + unsigned(*s - '0');
        *part = n;
        if (*s != '.')
            break;
        ++s;
    }
    return v;
}

QImage Screenshot(const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return QImage();
    // A one-off: a layout change made just before must count.
    if (auto conn = Connection::Shared())
        conn->CurrentLayout();
    QImage image(rect.size(), QImage::Format_ARGB32);
    ScreenGrabber grabber(ScreenGrabber::Transport::GetImage);
    // Format_ARGB32 is laid out in memory as B, G, R, A on a little-endian host, the order Grab
    // writes, so the pixels go straight into the image's own rows.
    if (!grabber.Grab(rect, image.bits(), image.bytesPerLine()))
        return QImage();
    return image;
}

} // namespace Desktop
