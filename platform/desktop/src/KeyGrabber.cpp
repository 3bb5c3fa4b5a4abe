#include "Desktop/KeyGrabber.h"

#include <QSocketNotifier>

#include <glog/logging.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace Desktop {

namespace {

const uint8_t kBadAccess = 10;
// Lock states that must not change whether a combination fires: Caps Lock
// and the usual Num Lock bit.
const uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t XMask(unsigned modifiers)
{
    uint16_t m = 0;
    if (modifiers & ShiftModifier)
        m |= XCB_MOD_MASK_SHIFT;
    if (modifiers & ControlModifier)
        m |= XCB_MOD_MASK_CONTROL;
    if (modifiers & AltModifier)
        m |= XCB_MOD_MASK_1;
    if (modifiers & SuperModifier)
        m |= XCB_MOD_MASK_4;
    return m;
}

} // namespace

struct KeyGrabber::Impl
{
    Handler handler;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    // (keycode, X modifier mask) → (keysym, modifiers) as grabbed.
    std::map<std::pair<uint8_t, uint16_t>, std::pair<uint32_t, unsigned>> grabs;

    bool Live() const { return c && !xcb_connection_has_error(c); }

    uint8_t Keycode(uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const uint8_t first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        uint8_t found = 0;
        for (int k = 0; k < count && !found; ++k)
            for (int i = 0; i < per; ++i)
                if (syms[k * per + i] == keysym) {
                    found = static_cast<uint8_t>(first + k);
                    break;
                }
        std::free(reply);
        return found;
    }

    // Grabs every lock variant; on any failure releases what it took.
    Result GrabAll(uint8_t keycode, uint16_t mask)
    {
        xcb_void_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i)
            cookies[i] = xcb_grab_key_checked(c, 0, root, mask | kLockVariants[i], keycode, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC);
        bool taken = false;
        bool failed = false;
        for (auto& cookie : cookies) {
            if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
                (e->error_code == kBadAccess ? taken : failed) = true;
                std::free(e);
            }
        }
        if (taken || failed) {
            UngrabAll(keycode, mask);
            return taken ? Taken : Unavailable;
        }
        return Grabbed;
    }

    void UngrabAll(uint8_t keycode, uint16_t mask)
    {
        // Releasing a grab another client holds does nothing, so this is safe
        // after a partly failed grab.
        for (uint16_t lock : kLockVariants)
            xcb_ungrab_key(c, keycode, root, mask | lock);
        xcb_flush(c);
    }

    void Dispatch()
    {
        while (Live()) {
            xcb_generic_event_t* ev = xcb_poll_for_event(c);
            if (!ev)
                break;
            if ((ev->response_type & 0x7f) == XCB_KEY_PRESS) {
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
                const uint16_t mask = key->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) & 0xff;
                auto it = grabs.find({key->detail, mask});
                if (it != grabs.end() && handler) {
                    const auto what = it->second;
                    std::free(ev);
                    handler(what.first, what.second);
                    continue;
                }
            }
            std::free(ev);
        }
        if (c && xcb_connection_has_error(c) && notifier) {
            LOG(WARNING) << "The X connection for global keys broke; grabbed keys no longer arrive";
            notifier->setEnabled(false);
        }
    }
};

KeyGrabber::KeyGrabber(Handler handler)
    : m_impl(new Impl)
{
    m_impl->handler = std::move(handler);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        LOG(WARNING) << "No X server for global keys";
        return;
    }
    m_impl->c = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_impl->root = it.data->root;
    m_impl->notifier.reset(new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read));
    Impl* impl = m_impl.get();
    QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated, [impl] { impl->Dispatch(); });
}

KeyGrabber::~KeyGrabber()
{
    m_impl->notifier.reset();
    if (m_impl->c)
        xcb_disconnect(m_impl->c); // drops every grab of ours
}

KeyGrabber::Result KeyGrabber::Grab(uint32_t keysym, unsigned modifiers)
{
    if (!m_impl->Live())
        return Unavailable;
    const uint8_t keycode = m_impl->Keycode(keysym);
    if (!keycode)
        return Unavailable;
    const uint16_t mask = XMask(modifiers);
    if (m_impl->grabs.count({keycode, mask}))
        return Grabbed;
    const Result r = m_impl->GrabAll(keycode, mask);
    if (r == Grabbed)
        m_impl->grabs[{keycode, mask}] = {keysym, modifiers};
    return r;
}

void KeyGrabber::Release(uint32_t keysym, unsigned modifiers)
{
    if (!m_impl->Live())
        return;
    const uint8_t keycode = m_impl->Keycode(keysym);
    const uint16_t mask = XMask(modifiers);
    if (!keycode || !m_impl->grabs.erase({keycode, mask}))
        return;
    m_impl->UngrabAll(keycode, mask);
}

KeyGrabber::Result KeyGrabber::Probe(uint32_t keysym, unsigned modifiers)
{
    if (!m_impl->Live())
        return Unavailable;
    const uint8_t keycode = m_impl->Keycode(keysym);
    if (!keycode)
        return Unavailable;
    const uint16_t mask = XMask(modifiers);
    if (m_impl->grabs.count({keycode, mask}))
        return Grabbed;
    const Result r = m_impl->GrabAll(keycode, mask);
    if (r == Grabbed)
        m_impl->UngrabAll(keycode, mask);
    return r;
}

} // namespace Desktop
