#include "OpaqueRootCopier.h"

#include "Connection.h"

#include <glog/logging.h>

namespace Desktop {
namespace detail {

namespace {

// The picture format of the root window's visual, and a 32-bit ARGB one in
// the byte order of BGRA memory; 0 when missing.
void FindFormats(const xcb_render_query_pict_formats_reply_t* r, xcb_visualid_t rootVisual,
                 xcb_render_pictformat_t& root, xcb_render_pictformat_t& argb)
{
    for (auto f = xcb_render_query_pict_formats_formats_iterator(r); f.rem; xcb_render_pictforminfo_next(&f)) {
        const xcb_render_directformat_t& d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 && d.alpha_shift == 24 &&
            d.alpha_mask == 0xFF && d.red_shift == 16 && d.red_mask == 0xFF && d.green_shift == 8 &&
            d.green_mask == 0xFF && d.blue_shift == 0 && d.blue_mask == 0xFF)
            argb = f.data->id;
    }
    for (auto s = xcb_render_query_pict_formats_screens_iterator(r); s.rem; xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                if (v.data->visual == rootVisual)
                    root = v.data->format;
}

} // namespace

std::unique_ptr<OpaqueRootCopier> OpaqueRootCopier::Create(const std::shared_ptr<Connection>& conn)
{
    if (!conn || !conn->HasShm())
        return nullptr;
    xcb_connection_t* c = conn->Get();
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (!render || !render->present)
        return nullptr;
    xcb_shm_query_version_cookie_t shmCookie = xcb_shm_query_version(c);
    xcb_render_query_version_cookie_t versionCookie = xcb_render_query_version(c, 0, 11);
    xcb_render_query_pict_formats_cookie_t formatsCookie = xcb_render_query_pict_formats(c);
    Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c, shmCookie, nullptr));
    Reply<xcb_render_query_version_reply_t> version(xcb_render_query_version_reply(c, versionCookie, nullptr));
    Reply<xcb_render_query_pict_formats_reply_t> formats(xcb_render_query_pict_formats_reply(c, formatsCookie, nullptr));
    if (!shm || !shm->shared_pixmaps || shm->pixmap_format != XCB_IMAGE_FORMAT_Z_PIXMAP || !version || !formats)
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_render_pictformat_t rootFormat = 0, argb = 0;
    FindFormats(formats.get(), screen->root_visual, rootFormat, argb);
    if (!rootFormat || !argb)
        return nullptr;

    std::unique_ptr<OpaqueRootCopier> copier(new OpaqueRootCopier);
    copier->m_conn = conn;
    copier->m_argb = argb;
    copier->m_root = xcb_generate_id(c);
    // Like an image of the root, the windows on it are part of the copy.
    const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_render_create_picture_checked(c, copier->m_root, conn->Root(), rootFormat, XCB_RENDER_CP_SUBWINDOW_MODE,
                                             &includeInferiors)));
    if (error) {
        copier->m_root = 0;
        return nullptr;
    }
    return copier;
}

OpaqueRootCopier::~OpaqueRootCopier()
{
    if (m_root && !m_conn->Broken()) {
        xcb_render_free_picture(m_conn->Get(), m_root);
        xcb_flush(m_conn->Get());
    }
}

bool OpaqueRootCopier::Copy(const QRect& rect, xcb_shm_seg_t segment)
{
    xcb_connection_t* c = m_conn->Get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const xcb_render_picture_t picture = xcb_generate_id(c);
    const uint16_t w = static_cast<uint16_t>(rect.width()), h = static_cast<uint16_t>(rect.height());
    const xcb_void_cookie_t made =
        xcb_shm_create_pixmap_checked(c, pixmap, m_conn->Root(), w, h, 32, segment, 0);
    const xcb_void_cookie_t wrapped = xcb_render_create_picture_checked(c, picture, pixmap, m_argb, 0, nullptr);
    // Source over nothing: the colour as it is, alpha 255.
    const xcb_void_cookie_t copied =
        xcb_render_composite_checked(c, XCB_RENDER_PICT_OP_SRC, m_root, XCB_NONE, picture, static_cast<int16_t>(rect.x()),
                                     static_cast<int16_t>(rect.y()), 0, 0, 0, 0, w, h);
    xcb_render_free_picture(c, picture);
    xcb_free_pixmap(c, pixmap);
    // Checking the last request waits for the server to have done it; the
    // earlier ones are answered by then.
    Reply<xcb_generic_error_t> copyError(xcb_request_check(c, copied));
    Reply<xcb_generic_error_t> makeError(xcb_request_check(c, made));
    Reply<xcb_generic_error_t> wrapError(xcb_request_check(c, wrapped));
    if (copyError || makeError || wrapError) {
        LOG(WARNING) << "The X server refused to copy the screen with RENDER; grabbing images instead";
        return false;
    }
    return true;
}

} // namespace detail
} // namespace Desktop
