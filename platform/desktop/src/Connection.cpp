/*
 * Opens and keeps the process's one X connection and the monitor layout read through it. Shared()
 * hands out a connection that Open() has prepared: the root screen, the pixel-format check, the
 * interned atoms, the extension versions, and RandR change notices selected on the root.
 * CurrentLayout() drains those notices under the layout mutex and calls ReadLayout() only when one
 * invalidated the cache. ReadLayout() builds the monitor list from RandR monitors, names each from
 * its EDID, and moves the primary to the front. The process-wide counter records every re-read.
 */
#include "Connection.h"

#include <glog/logging.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Desktop {
namespace detail {

namespace {

// Counts ReadLayout calls across every connection; it is only incremented under a connection's
// layout mutex and is read without one.
std::atomic<uint64_t> layoutReads{0};

// Indexed by AtomId, so the order here must match that enum entry for entry.
const char* const kAtomNames[kAtomCount] = {
    "UTF8_STRING",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "EDID",
};

// The monitor name a display reports in its EDID (descriptor tag 0xFC), or "".
std::string EdidProductName(const uint8_t* edid, int length)
{
    // An EDID base block is 128 bytes; anything shorter cannot hold the descriptors read below.
    if (length < 128)
        return {};
    // The four 18-byte display descriptors sit at offsets 54, 72, 90 and 108; the last ends at
    // 126, so the bound admits exactly these four.
    for (int offset = 54; offset + 18 <= 126; offset += 18) {
        const uint8_t* d = edid + offset;
        if (d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 0xFC)
            continue;
        // The descriptor's text field is 13 bytes from byte 5. It is cut at the first newline and
        // then stripped of trailing spaces, so "Panel\n       " yields "Panel".
        std::string name(reinterpret_cast<const char*>(d + 5), 13);
        name = name.substr(0, name.find('\n'));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return name;
    }
    return {};
}

} // namespace

uint64_t LayoutReadCount()
{
    return layoutReads.load();
}

// Returns "" when the server sends no reply, for example for an atom it does not know.
std::string AtomName(xcb_connection_t* c, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!r)
        return {};
    return std::string(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

// A connection that is still healthy is reused. Otherwise a fresh one is opened under the mutex,
// so concurrent callers never open two. Callers that still hold the old broken connection keep it
// alive until they drop it.
std::shared_ptr<Connection> Connection::Shared()
{
    static std::mutex mutex;
    // Never destroyed: capture threads may still ask while the process exits.
    static auto* current = new std::shared_ptr<Connection>();
    std::lock_guard<std::mutex> lock(mutex);
    if (*current && !(*current)->Broken())
        return *current;
    std::shared_ptr<Connection> fresh(new Connection());
    if (!fresh->Open()) {
        // Drops the broken connection too, so the next call tries to open again instead of
        // returning it.
        current->reset();
        return nullptr;
    }
    *current = fresh;
    return fresh;
}

Connection::~Connection()
{
    if (m_c)
        xcb_disconnect(m_c);
}

bool Connection::Broken() const
{
    return !m_c || xcb_connection_has_error(m_c);
}

bool Connection::Open()
{
    int screenNumber = 0;
    // A null display name makes xcb use $DISPLAY, and the screen number it names is written to
    // screenNumber.
    m_c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_c)) {
        // Logged only once per process, so repeated failed reopen attempts do not flood the log.
        LOG_FIRST_N(WARNING, 1) << "Cannot connect to the X server (DISPLAY="
                                << (getenv("DISPLAY") ? getenv("DISPLAY") : "") << ")";
        xcb_disconnect(m_c);
        m_c = nullptr;
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    // Returning false leaves m_c set; the destructor disconnects it when Shared() drops this
    // connection.
    if (!it.rem)
        return false;
    const xcb_screen_t* screen = it.data;
    m_root = screen->root;

    // Pixels are handed out as BGRA, which 24- and 32-bit TrueColor roots with
    // 32 bits per pixel in LSB-first order already are.
    uint8_t bpp = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            bpp = f.data->bits_per_pixel;
    const xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
    // All four conditions are needed: 32 bits per pixel, low byte first, and red, green and blue
    // in bytes 2, 1 and 0. Together they put each pixel in memory as B, G, R, X.
    m_rootBgrx = bpp == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && visual &&
                 visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    if (!m_rootBgrx)
        LOG(ERROR) << "The X server's pixel format is not 32-bit BGRX (depth " << int(screen->root_depth)
                   << ", " << int(bpp) << " bits per pixel); screen grabbing is unavailable";

    // Every intern and version request goes out before any reply is read, so setup costs one round
    // trip rather than one for each request.
    xcb_intern_atom_cookie_t atomCookies[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
        atomCookies[i] = xcb_intern_atom(m_c, 0, std::strlen(kAtomNames[i]), kAtomNames[i]);
    xcb_shm_query_version_cookie_t shmCookie = xcb_shm_query_version(m_c);
    xcb_xfixes_query_version_cookie_t xfixesCookie = xcb_xfixes_query_version(m_c, 4, 0);
    xcb_randr_query_version_cookie_t randrCookie = xcb_randr_query_version(m_c, 1, 5);

    for (int i = 0; i < kAtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(m_c, atomCookies[i], nullptr));
        m_atoms[i] = r ? r->atom : XCB_ATOM_NONE;
    }
    {
        Reply<xcb_shm_query_version_reply_t> r(xcb_shm_query_version_reply(m_c, shmCookie, nullptr));
        // Any reply counts as shared-memory support; no minimum version is checked.
        m_hasShm = r != nullptr;
    }
    {
        Reply<xcb_xfixes_query_version_reply_t> r(xcb_xfixes_query_version_reply(m_c, xfixesCookie, nullptr));
        m_hasXfixes = r && r->major_version >= 1;
    }
    {
        Reply<xcb_randr_query_version_reply_t> r(xcb_randr_query_version_reply(m_c, randrCookie, nullptr));
        m_hasRandr = r != nullptr;
        // RandR monitors need version 1.5. Version 2.0 or later also passes, whatever its minor
        // number.
        m_hasMonitors = r && (r->major_version > 1 || r->minor_version >= 5);
    }
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // StructureNotify on the root brings the root's ConfigureNotify, which DrainEvents treats as a
    // layout change.
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    if (m_hasRandr) {
        m_randrEventBase = xcb_get_extension_data(m_c, &xcb_randr_id)->first_event;
        xcb_randr_select_input(m_c, m_root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY |
                                   XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
        // Flushes so the selections reach the server now; without RandR, nothing else is sent
        // here.
        xcb_flush(m_c);
    }
    return !xcb_connection_has_error(m_c);
}

// Only runs from CurrentLayout, under m_layoutMutex, so m_layoutValid is never cleared and reread
// concurrently.
void Connection::DrainEvents(Freshness freshness)
{
    // A round trip first, so that every change the server made before now
    // has arrived.
    if (freshness == Freshness::Synced)
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    // The only events this connection asks for are layout changes: RandR's
    // own, and the root's ConfigureNotify, which is all that monitor changes send.
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
        // The high bit marks events sent by another client; it is masked off so such events are
        // matched by type too.
        const uint8_t type = e->response_type & 0x7F;
        if (type == XCB_CONFIGURE_NOTIFY ||
            (m_hasRandr && type >= m_randrEventBase && type < m_randrEventBase + 2)) // ScreenChangeNotify, Notify
            m_layoutValid = false;
        std::free(e);
    }
}

// The layout is returned as a copy, so callers never touch m_layout outside the mutex.
Layout Connection::CurrentLayout(Freshness freshness)
{
    std::lock_guard<std::mutex> lock(m_layoutMutex);
    DrainEvents(freshness);
    if (!m_layoutValid) {
        ++layoutReads;
        m_layout = ReadLayout();
        m_layoutValid = true;
    }
    return m_layout;
}

// Values are in root coordinates; ToGlobal in Desktop.cpp later subtracts layout.origin.
Layout Connection::ReadLayout()
{
    Layout layout;
    {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_root), nullptr));
        // When the geometry request fails, the root stays a default QRect, and the fallback below
        // adds no monitor.
        if (g)
            layout.root = QRect(0, 0, g->width, g->height);
    }
    if (m_hasMonitors) {
        // The final 1 asks for active monitors only.
        Reply<xcb_randr_get_monitors_reply_t> r(
            xcb_randr_get_monitors_reply(m_c, xcb_randr_get_monitors(m_c, m_root, 1), nullptr));
        if (r) {
            std::vector<std::pair<xcb_randr_output_t, xcb_randr_get_output_property_cookie_t>> edids;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                Monitor monitor;
                // The monitor's id is its name atom, which is also the fallback for its name
                // below.
                monitor.id = m->name;
                monitor.primary = m->primary;
                monitor.bounds = QRect(m->x, m->y, m->width, m->height);
                layout.monitors.push_back(monitor);
                const xcb_randr_output_t output =
                    xcb_randr_monitor_info_outputs_length(m) > 0 ? xcb_randr_monitor_info_outputs(m)[0] : 0;
                // 64 longs are 256 bytes, enough for the 128-byte base block. All EDID requests
                // are sent before any reply is taken, so index i stays paired with monitors[i].
                edids.emplace_back(output, xcb_randr_get_output_property(m_c, output, m_atoms[kEdid],
                                                                         XCB_ATOM_ANY, 0, 64, 0, 0));
            }
            for (size_t i = 0; i < edids.size(); ++i) {
                Reply<xcb_randr_get_output_property_reply_t> p(
                    xcb_randr_get_output_property_reply(m_c, edids[i].second, nullptr));
                // The EDID is read only as 8-bit data; any other format leaves the name empty and
                // falls back to the atom name.
                if (p && p->format == 8)
                    layout.monitors[i].name = EdidProductName(xcb_randr_get_output_property_data(p.get()),
                                                              xcb_randr_get_output_property_data_length(p.get()));
                if (layout.monitors[i].name.empty())
                    layout.monitors[i].name = AtomName(m_c, layout.monitors[i].id);
            }
        }
    }
    if (layout.monitors.empty() && !layout.root.isEmpty()) {
        // No monitor information: the whole root is one monitor.
        Monitor whole;
        // The root window's id is nonzero, which keeps Monitor's rule that 0 is never a monitor.
        whole.id = m_root;
        whole.bounds = layout.root;
        whole.primary = true;
        layout.monitors.push_back(whole);
    }
    auto primary = std::find_if(layout.monitors.begin(), layout.monitors.end(),
                                [](const Monitor& m) { return m.primary; });
    // When no monitor is marked primary, the first one becomes primary.
    if (primary == layout.monitors.end() && !layout.monitors.empty())
        primary = layout.monitors.begin();
    if (primary != layout.monitors.end()) {
        primary->primary = true;
        // Rotating one element to the front keeps the others in order: with monitors A, B, C and B
        // primary, the list becomes B, A, C.
        std::rotate(layout.monitors.begin(), primary, primary + 1);
        // The primary's top-left corner becomes the origin. For example, a primary at root (1920,
        // 0) makes a monitor at root (0, 0) global (-1920, 0).
        layout.origin = layout.monitors.front().bounds.topLeft();
    }
    return layout;
}

} // namespace detail
} // namespace Desktop
