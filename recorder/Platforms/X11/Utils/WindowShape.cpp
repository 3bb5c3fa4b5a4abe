/*
 * Changes the X Shape extension's input and bounding shapes of Qt windows and asks whether a
 * compositing manager runs, all through one XCB connection of its own opened on first use. When
 * the platform is not xcb or the connect fails, that connection stays null for the process, and
 * every call returns without effect or with false.
 */
#include "Platforms/X11/Utils/WindowShape.h"

#include <QGuiApplication>
#include <QVector>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

namespace {

// A connection of our own: window ids are the server's, so shapes set here
// apply to the toolkit's windows as well.
xcb_connection_t* Connection(int* screen = nullptr)
{
    // Set once under the once flag; a skipped or failed connect is never retried.
    static xcb_connection_t* connection = nullptr;
    static int defaultScreen = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        xcb_connection_t* c = xcb_connect(nullptr, &defaultScreen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        connection = c;
    });
    if (screen)
        *screen = defaultScreen;
    return connection;
}

void SetShape(QWidget* window, const QRegion& region, xcb_shape_kind_t kind, bool whole)
{
    xcb_connection_t* c = Connection();
    // A widget with no native window yet has id 0 and nothing to shape.
    if (!c || !window || !window->internalWinId())
        return;
    const xcb_window_t id = static_cast<xcb_window_t>(window->internalWinId());
    if (whole) {
        // A mask of no pixmap removes the bounding shape, so the whole window is drawn again.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, id, 0, 0, XCB_NONE);
    } else {
        std::vector<xcb_rectangle_t> rects;
        // Each rectangle is narrowed to the protocol's 16-bit fields.
        for (const QRect& r : region)
            rects.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                             static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<uint32_t>(rects.size()), rects.data());
    }
    // Nothing else flushes this private connection, so the requests are sent here.
    xcb_flush(c);
}

} // namespace

void SetInputRegion(QWidget* window, const QRegion& region)
{
    SetShape(window, region, XCB_SHAPE_SK_INPUT, false);
}

void SetDrawnRegion(QWidget* window, const QRegion& region)
{
    SetShape(window, region, XCB_SHAPE_SK_BOUNDING, region.isEmpty());
}

bool CompositorRunning()
{
    int screen = 0;
    xcb_connection_t* c = Connection(&screen);
    if (!c)
        return false;
    // The manager of the display's screen owns the selection named after it.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // With only-if-exists set, a name nobody has interned gives no atom; for screen 0 the name is
    // _NET_WM_CM_S0.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t a = atom->atom;
    // XCB replies are released with free, after the atom is copied out.
    std::free(atom);
    if (a == XCB_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return running;
}

bool SeeThroughWindowsBlend()
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || CompositorRunning();
}

} // namespace Pindrel
} // namespace Zolvex
