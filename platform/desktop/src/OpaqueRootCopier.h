// Copies root-window rectangles into shared-memory segments with RENDER, as
// opaque BGRA: the server writes the alpha the X pixels lack, so the grabber
// need not pass over every pixel again.
#pragma once

#include <QRect>

#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <memory>

namespace Desktop {
namespace detail {

class Connection;

class OpaqueRootCopier
{
public:
    // Null when the server lacks RENDER, shared-memory pixmaps or a 32-bit
    // ARGB picture format.
    static std::unique_ptr<OpaqueRootCopier> Create(const std::shared_ptr<Connection>& conn);
    ~OpaqueRootCopier();
    OpaqueRootCopier(const OpaqueRootCopier&) = delete;
    OpaqueRootCopier& operator=(const OpaqueRootCopier&) = delete;

    // Writes rect (inside the root) as rows of rect.width() * 4 bytes to the
    // start of the segment, and waits until the server has. False when the
    // server refused.
    bool Copy(const QRect& rect, xcb_shm_seg_t segment);
    const std::shared_ptr<Connection>& Conn() const { return m_conn; }

private:
    OpaqueRootCopier() = default;

    std::shared_ptr<Connection> m_conn;
    xcb_render_picture_t m_root = 0;
    xcb_render_pictformat_t m_argb = 0;
};

} // namespace detail
} // namespace Desktop
