/*
 * Acts as a separate X client that creates, labels, paints, moves and destroys windows, fakes
 * input through XTest, and defines RandR monitors. The constructor connects using DISPLAY, so a
 * PrivateXServer must already have set it. Nearly every method ends with Sync(), so the server has
 * handled its requests before the test asks the desktop layer about them.
 */
#include "XClient.h"

#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

XClient::XClient()
{
    int screen = 0;
    // A null display name makes xcb use DISPLAY; screen receives the screen number that DISPLAY
    // names.
    m_c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_c))
        return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    // m_screen stays null when the connection failed, which Ok() reports; Root() and the window
    // methods dereference it.
    m_screen = it.data;
}

XClient::~XClient()
{
    xcb_disconnect(m_c);
}

bool XClient::Ok() const
{
    return m_screen && !xcb_connection_has_error(m_c);
}

xcb_window_t XClient::CreateWindow(const QRect& rect, bool overrideRedirect)
{
    const xcb_window_t w = xcb_generate_id(m_c);
    // Values follow the ascending bit order of the mask: BACK_PIXEL comes before
    // OVERRIDE_REDIRECT.
    const uint32_t values[] = {m_screen->black_pixel, overrideRedirect ? 1u : 0u};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_screen->root, rect.x(), rect.y(), rect.width(), rect.height(),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_c, w);
    Sync();
    return w;
}

xcb_atom_t XClient::Atom(const std::string& name)
{
    // only_if_exists is 0, so a new name is created rather than refused; a missing reply gives
    // XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, name.size(), name.data()), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return atom;
}

void XClient::SetTitle(xcb_window_t w, const std::string& utf8Title, const std::string& latin1Title)
{
    if (!utf8Title.empty())
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8,
                            utf8Title.size(), utf8Title.data());
    if (!latin1Title.empty())
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1Title.size(),
                            latin1Title.data());
    Sync();
}

void XClient::SetClass(xcb_window_t w, const std::string& instance, const std::string& cls)
{
    // WM_CLASS holds two NUL-terminated strings back to back, and size() counts both NULs: "a" and
    // "B" give 4 bytes.
    std::string value = instance + '\0' + cls + '\0';
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, value.size(),
                        value.data());
    Sync();
}

void XClient::SetPid(xcb_window_t w, uint32_t pid)
{
    // Format 32 with a count of 1 sends the pid as a single CARDINAL.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    Sync();
}

void XClient::SetAtomList(xcb_window_t w, const std::string& property, const std::string& type,
                          const std::vector<uint32_t>& values)
{
    // The count is in 32-bit items, not bytes.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, Atom(property), Atom(type), 32, values.size(), values.data());
    Sync();
}

void XClient::Move(xcb_window_t w, const QPoint& topLeft)
{
    // x before y, matching the mask order.
    const uint32_t values[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
    xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    Sync();
}

void XClient::Raise(xcb_window_t w)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    Sync();
}

void XClient::Destroy(xcb_window_t w)
{
    xcb_destroy_window(m_c, w);
    Sync();
}

void XClient::Paint(xcb_window_t w, const QImage& image)
{
    // In RGB32 each row is width*4 bytes, the same as the stride passed to xcb_put_image below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const xcb_gcontext_t gc = xcb_generate_id(m_c);
    xcb_create_gc(m_c, gc, w, 0, nullptr);
    // Row by row keeps every request small.
    for (int y = 0; y < rgb.height(); ++y)
        xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc, rgb.width(), 1, 0, y, 0, m_screen->root_depth,
                      rgb.width() * 4, rgb.constScanLine(y));
    xcb_free_gc(m_c, gc);
    Sync();
}

void XClient::MovePointer(const QPoint& rootPosition)
{
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_screen->root, rootPosition.x(),
                        rootPosition.y(), XCB_NONE);
    Sync();
}

void XClient::Button(int button, bool press)
{
    // For button events, only detail (the button number) matters; the window and coordinates are
    // left empty.
    xcb_test_fake_input(m_c, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, XCB_NONE);
    Sync();
}

void XClient::Key(uint8_t keycode, bool press)
{
    xcb_test_fake_input(m_c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        XCB_NONE);
    Sync();
}

uint8_t XClient::Keycode(uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    // Fetches the symbols of every keycode from min to max as one flat table, keysyms_per_keycode
    // entries per key.
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
        nullptr);
    if (!r)
        return 0;
    uint8_t found = 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    const int count = xcb_get_keyboard_mapping_keysyms_length(r);
    // Only the first column of each row is compared. With 7 symbols per key, a match at i = 14
    // gives min_keycode + 2. The non-zero check keeps the step and the division meaningful.
    for (int i = 0; r->keysyms_per_keycode && i < count; i += r->keysyms_per_keycode)
        if (syms[i] == keysym) {
            found = uint8_t(setup->min_keycode + i / r->keysyms_per_keycode);
            break;
        }
    std::free(r);
    return found;
}

void XClient::SetArgbCursor(xcb_window_t w, const QImage& premultiplied, const QPoint& hotSpot)
{
    xcb_render_query_pict_formats_reply_t* formats =
        xcb_render_query_pict_formats_reply(m_c, xcb_render_query_pict_formats(m_c), nullptr);
    xcb_render_pictformat_t argb = 0;
    // Looks for a 32-bit direct format laid out as A8R8G8B8, which matches the bytes of Qt's
    // ARGB32 on a little-endian host. The last match found is the one kept.
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_directformat_t& d = it.data->direct;
        if (it.data->depth == 32 && d.alpha_mask == 0xFF && d.alpha_shift == 24 && d.red_shift == 16 &&
            d.green_shift == 8 && d.blue_shift == 0)
            argb = it.data->id;
    }
    std::free(formats);

    const QImage image = premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
    xcb_create_pixmap(m_c, 32, pixmap, m_screen->root, image.width(), image.height());
    const xcb_gcontext_t gc = xcb_generate_id(m_c);
    xcb_create_gc(m_c, gc, pixmap, 0, nullptr);
    // The whole image is sent in one request, using Qt's own stride through sizeInBytes.
    xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, image.width(), image.height(), 0, 0, 0, 32,
                  image.sizeInBytes(), image.constBits());
    const xcb_render_picture_t picture = xcb_generate_id(m_c);
    xcb_render_create_picture(m_c, picture, pixmap, argb, 0, nullptr);
    const xcb_cursor_t cursor = xcb_generate_id(m_c);
    xcb_render_create_cursor(m_c, cursor, picture, hotSpot.x(), hotSpot.y());
    // The cursor is attached before the picture, GC and pixmap are freed; the cursor itself keeps
    // no handle in this client.
    xcb_change_window_attributes(m_c, w, XCB_CW_CURSOR, &cursor);
    xcb_render_free_picture(m_c, picture);
    xcb_free_gc(m_c, gc);
    xcb_free_pixmap(m_c, pixmap);
    Sync();
}

bool XClient::SetMonitor(const std::string& name, const QRect& r, bool primary, bool withOutput)
{
    // Leaves room for one output id after the fixed monitor record.
    std::vector<uint8_t> buffer(sizeof(xcb_randr_monitor_info_t) + 4);
    auto* info = reinterpret_cast<xcb_randr_monitor_info_t*>(buffer.data());
    info->name = Atom(name);
    info->primary = primary;
    info->automatic = 0;
    info->nOutput = 0;
    info->x = r.x();
    info->y = r.y();
    info->width = r.width();
    info->height = r.height();
    // A nominal physical size of 4 pixels per millimetre: 1000 pixels give 250 mm.
    info->width_in_millimeters = r.width() / 4;
    info->height_in_millimeters = r.height() / 4;
    if (withOutput) {
        const uint32_t output = FirstOutput();
        if (!output)
            return false;
        info->nOutput = 1;
        std::memcpy(buffer.data() + sizeof(xcb_randr_monitor_info_t), &output, 4);
    }
    // Sent by hand: libxcb's own SetMonitor miscounts the request length.
    xcb_randr_set_monitor_request_t request{};
    request.window = Root();
    // xcb_send_request needs two free iovec slots before the vector it is given, so the request
    // goes at index 2 and the two slots before it stay free.
    iovec parts[4];
    parts[2] = {&request, sizeof(request)};
    // The length counts 4 bytes per output actually set, so the spare slot is sent only when
    // withOutput succeeded.
    parts[3] = {buffer.data(), sizeof(xcb_randr_monitor_info_t) + 4u * info->nOutput};
    // Two iovecs, the RandR extension, the SetMonitor opcode, and isvoid = 1 because no reply is
    // expected.
    xcb_protocol_request_t protocol = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    const xcb_void_cookie_t cookie = {xcb_send_request(m_c, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
    // A checked request: xcb_request_check waits for the server and returns its error, or null
    // when the request succeeded.
    xcb_generic_error_t* error = xcb_request_check(m_c, cookie);
    std::free(error);
    return error == nullptr;
}

bool XClient::DeleteMonitor(xcb_atom_t name)
{
    xcb_generic_error_t* error = xcb_request_check(m_c, xcb_randr_delete_monitor_checked(m_c, Root(), name));
    std::free(error);
    return error == nullptr;
}

uint32_t XClient::FirstOutput()
{
    // A null reply, or a screen with no outputs, gives 0.
    auto* res = xcb_randr_get_screen_resources_reply(m_c, xcb_randr_get_screen_resources(m_c, Root()), nullptr);
    if (!res)
        return 0;
    const uint32_t output =
        xcb_randr_get_screen_resources_outputs_length(res) > 0 ? xcb_randr_get_screen_resources_outputs(res)[0] : 0;
    std::free(res);
    return output;
}

void XClient::Sync()
{
    // GetInputFocus needs a reply, and the server handles requests in order, so once that reply
    // arrives every earlier request has been processed.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

QImage PatternImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xFF, (x * 13) & 0xFF, (y * 11 + 5) & 0xFF));
    return image;
}
