#include "Desktop/InputMonitor.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <glog/logging.h>
#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace Desktop {

namespace {

// The server may drop us (restart, a killed connection); try again at once,
// then at this pace until it answers.
const int kRetryIntervalMs = 1000;

bool IsKeypadKeysym(uint32_t ks)
{
    return ks >= 0xff80 && ks <= 0xffbd;
}

bool IsKeypadDigitKeysym(uint32_t ks)
{
    return (ks >= 0xffb0 && ks <= 0xffb9) || ks == 0xffae /* KP_Decimal */ || ks == 0xffac /* KP_Separator */;
}

// 0 for ordinary keys. Keys with a modifier keysym but no role (Caps Lock,
// Num Lock, level and group shifts) return kLockOnly.
const unsigned kLockOnly = 0x100;
unsigned ModifierRole(uint32_t ks)
{
    switch (ks) {
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
        return ShiftModifier;
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
        return ControlModifier;
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
        return AltModifier;
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
    case 0xffed: // Hyper_L
    case 0xffee: // Hyper_R
        return SuperModifier;
    case 0xffe5: // Caps_Lock
    case 0xffe6: // Shift_Lock
    case 0xff7e: // Mode_switch
    case 0xff7f: // Num_Lock
        return kLockOnly;
    default:
        // The ISO lock and level-shift keys.
        return ks >= 0xfe01 && ks <= 0xfe13 ? kLockOnly : 0;
    }
}

uint32_t KeysymToUnicode(uint32_t ks)
{
    if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff))
        return ks;
    if (ks >= 0x01000100 && ks <= 0x0110ffff)
        return ks - 0x01000000;
    if (ks >= 0xffb0 && ks <= 0xffb9)
        return '0' + (ks - 0xffb0);
    switch (ks) {
    case 0xff08: return 0x08; // BackSpace
    case 0xff09: return 0x09; // Tab
    case 0xff0d: return 0x0d; // Return
    case 0xff8d: return 0x0d; // KP_Enter
    case 0xff1b: return 0x1b; // Escape
    case 0xffff: return 0x7f; // Delete
    case 0xff80: return ' ';
    case 0xffaa: return '*';
    case 0xffab: return '+';
    case 0xffac: return ',';
    case 0xffad: return '-';
    case 0xffae: return '.';
    case 0xffaf: return '/';
    case 0xffbd: return '=';
    default: return 0;
    }
}

void AppendUtf8(std::string& out, uint32_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xc0 | (u >> 6));
        out += char(0x80 | (u & 0x3f));
    } else if (u < 0x10000) {
        out += char(0xe0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3f));
        out += char(0x80 | (u & 0x3f));
    } else {
        out += char(0xf0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3f));
        out += char(0x80 | ((u >> 6) & 0x3f));
        out += char(0x80 | (u & 0x3f));
    }
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// XInput 2.2 or later on the connection; raw events reach every listener
// from that version on.
bool HasXInput2(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present)
        return false;
    Reply<xcb_input_xi_query_version_reply_t> v(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr), &std::free);
    return v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
}

} // namespace

struct InputMonitor::Impl
{
    ~Impl();

    // Guards the handler: the monitor may be destroyed on another thread
    // while this one delivers.
    std::mutex handlerMutex;
    Handler handler;
    QThread* thread = nullptr;
    xcb_connection_t* c = nullptr;
    uint8_t xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer retry;
    bool everConnected = false;
    bool unsupported = false;

    xcb_keycode_t minKeycode = 0;
    int symsPerKeycode = 0;
    std::vector<xcb_keysym_t> keysyms;
    std::map<uint8_t, unsigned> heldModifiers; // keycode -> role

    bool Connect();
    void Disconnect();
    void ConnectionLost();
    void OnReadable();
    void LoadKeymap();
    void Dispatch(xcb_generic_event_t* e);
    uint32_t Keysym(uint8_t keycode, int level) const;
    unsigned Modifiers() const;
};

bool InputMonitor::Impl::Connect()
{
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
        return false;
    }
    if (!HasXInput2(c)) {
        LOG(WARNING) << "The X server has no XInput 2.2: clicks and keys are not seen";
        xcb_disconnect(c);
        c = nullptr;
        // Nothing to retry for; the server will not grow the extension.
        unsupported = true;
        return false;
    }
    xiOpcode = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;

    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        Disconnect();
        return false;
    }
    const xcb_window_t root = it.data->root;

    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select;
    select.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    select.head.mask_len = 1;
    select.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                  XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &select.head)), &std::free);
    if (error) {
        LOG(ERROR) << "The X server refused to report clicks and keys (error " << int(error->error_code) << ")";
        Disconnect();
        return false;
    }
    LoadKeymap();
    heldModifiers.clear();

    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { OnReadable(); });
    xcb_flush(c);
    everConnected = true;
    // Events that came with the replies above are already queued.
    QTimer::singleShot(0, notifier.get(), [this] { OnReadable(); });
    return true;
}

void InputMonitor::Impl::Disconnect()
{
    notifier.reset();
    if (c)
        xcb_disconnect(c);
    c = nullptr;
}

void InputMonitor::Impl::ConnectionLost()
{
    LOG(WARNING) << "Lost the X connection that reports clicks and keys; reconnecting";
    // Not from inside the notifier's own signal.
    notifier.release()->deleteLater();
    Disconnect();
    retry.start(0);
}

void InputMonitor::Impl::OnReadable()
{
    if (!c)
        return;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        Dispatch(e);
        std::free(e);
    }
    if (xcb_connection_has_error(c))
        ConnectionLost();
}

void InputMonitor::Impl::LoadKeymap()
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeycode = setup->min_keycode;
    Reply<xcb_get_keyboard_mapping_reply_t> r(
        xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
            nullptr),
        &std::free);
    keysyms.clear();
    symsPerKeycode = 0;
    if (!r)
        return;
    symsPerKeycode = r->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r.get()));
}

uint32_t InputMonitor::Impl::Keysym(uint8_t keycode, int level) const
{
    if (keycode < minKeycode || level >= symsPerKeycode)
        return 0;
    const size_t index = size_t(keycode - minKeycode) * symsPerKeycode + level;
    return index < keysyms.size() ? keysyms[index] : 0;
}

unsigned InputMonitor::Impl::Modifiers() const
{
    unsigned m = 0;
    for (const auto& held : heldModifiers)
        m |= held.second;
    return m & ~kLockOnly;
}

void InputMonitor::Impl::Dispatch(xcb_generic_event_t* e)
{
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        LoadKeymap();
        return;
    }
    if (type != XCB_GE_GENERIC)
        return;
    auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(e);
    if (ge->extension != xiOpcode)
        return;

    InputEvent event;
    switch (ge->event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        auto* b = reinterpret_cast<xcb_input_raw_button_press_event_t*>(e);
        // Wheel steps and buttons made up from other input are no clicks.
        if ((b->detail >= 4 && b->detail <= 7) || b->detail == 0 ||
            (b->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED))
            return;
        event.type = ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS ? InputEvent::ButtonPress
                                                                   : InputEvent::ButtonRelease;
        event.button = int(b->detail);
        event.modifiers = Modifiers();
        break;
    }
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        auto* k = reinterpret_cast<xcb_input_raw_key_press_event_t*>(e);
        const bool press = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
        const uint8_t keycode = uint8_t(k->detail);
        uint32_t base = Keysym(keycode, 0);
        if (!base)
            base = Keysym(keycode, 1);
        if (const unsigned role = ModifierRole(base)) {
            if (press)
                heldModifiers[keycode] = role;
            else
                heldModifiers.erase(keycode);
            return;
        }
        event.type = press ? InputEvent::KeyPress : InputEvent::KeyRelease;
        event.modifiers = Modifiers();
        const uint32_t second = Keysym(keycode, 1);
        event.keysym = IsKeypadKeysym(base) && IsKeypadDigitKeysym(second) ? second : base;
        uint32_t typed = base;
        if ((event.modifiers & ShiftModifier) && second)
            typed = second;
        else if ((event.modifiers & ShiftModifier) && typed >= 'a' && typed <= 'z')
            typed -= 0x20;
        if (const uint32_t u = KeysymToUnicode(typed))
            AppendUtf8(event.text, u);
        break;
    }
    default:
        return;
    }
    std::lock_guard<std::mutex> lock(handlerMutex);
    if (handler)
        handler(event);
}

InputMonitor::Impl::~Impl()
{
    retry.stop();
    Disconnect();
}

InputMonitor::InputMonitor(Handler handler)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->handler = std::move(handler);
    m_impl->thread = QThread::currentThread();
    m_impl->retry.setSingleShot(true);
    QObject::connect(&m_impl->retry, &QTimer::timeout, [impl = m_impl.get()] {
        if (!impl->Connect() && !impl->unsupported)
            impl->retry.start(kRetryIntervalMs);
    });
    if (!m_impl->Connect() && !m_impl->unsupported)
        LOG(WARNING) << "No X server to report clicks and keys";
}

InputMonitor::~InputMonitor()
{
    if (QThread::currentThread() == m_impl->thread)
        return;
    // The notifier and the timer belong to the listening thread: stop the
    // handler here and leave the rest to that thread.
    {
        std::lock_guard<std::mutex> lock(m_impl->handlerMutex);
        m_impl->handler = nullptr;
    }
    Impl* impl = m_impl.release();
    QMetaObject::invokeMethod(&impl->retry, [impl] { delete impl; }, Qt::QueuedConnection);
}

bool InputMonitor::Listening() const
{
    return m_impl->c && !xcb_connection_has_error(m_impl->c);
}

bool InputMonitor::Available()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = !xcb_connection_has_error(c) && HasXInput2(c);
    xcb_disconnect(c);
    return ok;
}

void InputMonitor::BreakConnectionForTesting()
{
    if (m_impl->c)
        ::shutdown(xcb_get_file_descriptor(m_impl->c), SHUT_RDWR);
}

} // namespace Desktop
