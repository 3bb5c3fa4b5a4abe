/*
 * Binds named key sequences to handlers through a Desktop::KeyGrabber. Each registration turns its
 * single-combination sequence into a key number plus modifier bits and grabs that combination.
 * Registrations on the same combination share one real grab, which is released only when the last
 * of them lets go. The grabber's callback reaches Impl::Pressed, which calls every grabbed handler
 * on the pressed combination. CheckCollision reports sequences that clash with our own
 * registrations or that another program holds. The instance is deleted when QCoreApplication shuts
 * down.
 */
#include "Zolvex/App/GlobalHotkeyManager.h"

#include <Desktop/KeyGrabber.h>

#include <QCoreApplication>

#include <glog/logging.h>

#include <algorithm>

namespace Zolvex {
namespace App {

namespace {

// A keysym of 0 or valid set to false marks a sequence that cannot be grabbed.
struct Combination
{
    uint32_t keysym = 0;
    unsigned modifiers = 0;
    bool valid = false;
};

// Maps a Qt key code without modifiers to the number KeyGrabber takes, or 0 when unmapped. Letters
// become lowercase, so Qt::Key_K gives 'k'. Other printable ASCII codes pass through unchanged.
// Function keys count up from a base, so F3 gives 0xffbe + 2.
uint32_t KeysymOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if (key >= 0x20 && key <= 0x7e)
        return static_cast<uint32_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    default: return 0;
    }
}

// Only sequences of one combination can be grabbed.
Combination CombinationOf(const QKeySequence& sequence)
{
    Combination c;
    // Multi-step sequences such as Ctrl+K, Ctrl+S are rejected.
    if (sequence.count() != 1)
        return c;
    const int code = sequence[0];
    // A Qt key code packs modifiers into its high bits: Ctrl+Shift+K gives keysym 'k' with Shift
    // and Control set. Keypad and group-switch bits are masked away and not carried over.
    c.keysym = KeysymOf(code & ~Qt::KeyboardModifierMask);
    if (code & Qt::ShiftModifier)
        c.modifiers |= Desktop::ShiftModifier;
    if (code & Qt::ControlModifier)
        c.modifiers |= Desktop::ControlModifier;
    if (code & Qt::AltModifier)
        c.modifiers |= Desktop::AltModifier;
    if (code & Qt::MetaModifier)
        c.modifiers |= Desktop::SuperModifier;
    c.valid = c.keysym != 0;
    return c;
}

bool SameKeys(const QKeySequence& a, const QKeySequence& b)
{
    // Empty sequences never match, so two unset hotkeys are not a collision.
    return !a.isEmpty() && a == b;
}

// Created by GetInstance and deleted through DestroyInstance, a Qt post routine run when the
// application object is destroyed.
GlobalHotkeyManager* g_instance = nullptr;

void DestroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

} // namespace

GlobalHotkey::GlobalHotkey(const QString& name, const QKeySequence& sequence)
    : m_name(name)
    , m_sequence(sequence)
{
}

// Equal only with the same name and the same sequence, so a name bound to a new sequence is a
// different hotkey.
bool GlobalHotkey::operator==(const GlobalHotkey& other) const
{
    return m_name == other.m_name && m_sequence == other.m_sequence;
}

// A strict order, name first and then sequence, consistent with operator==.
bool GlobalHotkey::operator<(const GlobalHotkey& other) const
{
    if (m_name != other.m_name)
        return m_name < other.m_name;
    return m_sequence < other.m_sequence;
}

struct GlobalHotkeyManager::Impl
{
    struct Registration
    {
        GlobalHotkey hotkey;
        Handler handler;
        Combination keys;
        // True when the combination is held for this registration, either by its own grab or by
        // sharing another's.
        bool grabbed = false;
        bool taken = false; // another program held it when we tried
    };

    std::unique_ptr<Desktop::KeyGrabber> grabber;
    std::vector<Registration> registrations;
    bool enabled = true;

    // Clears taken first, so it reflects only this attempt. A result that is neither Grabbed nor
    // Taken leaves both flags false.
    void Grab(Registration& r)
    {
        r.taken = false;
        if (!r.keys.valid || r.grabbed)
            return;
        // Two of ours on one combination share the grab.
        for (const Registration& other : registrations)
            if (&other != &r && other.grabbed && other.keys.keysym == r.keys.keysym &&
                other.keys.modifiers == r.keys.modifiers) {
                r.grabbed = true;
                return;
            }
        const Desktop::KeyGrabber::Result result = grabber->Grab(r.keys.keysym, r.keys.modifiers);
        r.grabbed = result == Desktop::KeyGrabber::Grabbed;
        r.taken = result == Desktop::KeyGrabber::Taken;
        if (r.taken)
            LOG(WARNING) << "Global hotkey " << r.hotkey.GetName().toStdString() << " ("
                         << r.hotkey.GetKeySequence().toString(QKeySequence::PortableText).toStdString()
                         << ") is taken by another program";
    }

    // Only the last grabbed registration on a combination releases the real grab. With A and B on
    // Ctrl+K, releasing A keeps the grab for B, and releasing B then frees it.
    void Release(Registration& r)
    {
        if (!r.grabbed)
            return;
        r.grabbed = false;
        for (const Registration& other : registrations)
            if (&other != &r && other.grabbed && other.keys.keysym == r.keys.keysym &&
                other.keys.modifiers == r.keys.modifiers)
                return;
        grabber->Release(r.keys.keysym, r.keys.modifiers);
    }

    // Every grabbed registration on the exact combination fires, in registration order. Modifiers
    // must match exactly, so Ctrl+Shift+K does not fire a Ctrl+K hotkey.
    void Pressed(uint32_t keysym, unsigned modifiers)
    {
        if (!enabled)
            return;
        // Copies: a handler may register or unregister hotkeys.
        std::vector<std::pair<GlobalHotkey, Handler>> hit;
        for (const Registration& r : registrations)
            if (r.grabbed && r.keys.keysym == keysym && r.keys.modifiers == modifiers)
                hit.emplace_back(r.hotkey, r.handler);
        for (auto& h : hit)
            if (h.second)
                h.second(h.first);
    }
};

GlobalHotkeyManager* GlobalHotkeyManager::GetInstance()
{
    if (!g_instance) {
        g_instance = new GlobalHotkeyManager;
        qAddPostRoutine(DestroyInstance);
    }
    return g_instance;
}

GlobalHotkeyManager::GlobalHotkeyManager()
    : m_impl(new Impl)
{
    // The callback keeps a raw Impl pointer; Impl owns the grabber, so the callback cannot outlive
    // it.
    Impl* impl = m_impl.get();
    m_impl->grabber.reset(
        new Desktop::KeyGrabber([impl](uint32_t keysym, unsigned modifiers) { impl->Pressed(keysym, modifiers); }));
}

GlobalHotkeyManager::~GlobalHotkeyManager() = default;

void GlobalHotkeyManager::RegisterHotkey(const GlobalHotkey& hotkey, const Handler& handler, bool /*exclusive*/)
{
    // Replaces an existing registration with the same name and sequence.
    UnregisterHotkey(hotkey);
    Impl::Registration r;
    r.hotkey = hotkey;
    r.handler = handler;
    r.keys = CombinationOf(hotkey.GetKeySequence());
    // Pushed first and then grabbed through back(), so Grab sees the new entry among the
    // registrations. While disabled, the registration is only stored and is grabbed on
    // EnableAllHotkeys.
    m_impl->registrations.push_back(r);
    if (m_impl->enabled)
        m_impl->Grab(m_impl->registrations.back());
}

void GlobalHotkeyManager::UnregisterHotkey(const GlobalHotkey& hotkey)
{
    auto& regs = m_impl->registrations;
    for (auto it = regs.begin(); it != regs.end();) {
        if (it->hotkey == hotkey) {
            // Released before erasing; Release skips this entry itself and checks the rest for a
            // shared grab.
            m_impl->Release(*it);
            it = regs.erase(it);
        } else {
            ++it;
        }
    }
}

void GlobalHotkeyManager::DisableAllHotkeys()
{
    // Registrations stay in place; each is released, and Pressed also ignores keys while disabled.
    m_impl->enabled = false;
    for (auto& r : m_impl->registrations)
        m_impl->Release(r);
}

void GlobalHotkeyManager::EnableAllHotkeys()
{
    m_impl->enabled = true;
    // The first registration on a combination takes the real grab; later ones share it.
    for (auto& r : m_impl->registrations)
        m_impl->Grab(r);
}

GlobalHotkeyManager::CollisionMap GlobalHotkeyManager::CheckCollision(const std::list<GlobalHotkey>& candidates,
                                                                      const std::list<GlobalHotkey>& exclusions)
{
    CollisionMap result;
    // Exclusions match by name only.
    auto excluded = [&](const GlobalHotkey& h) {
        return std::any_of(exclusions.begin(), exclusions.end(),
                           [&](const GlobalHotkey& e) { return e.GetName() == h.GetName(); });
    };

    // With no candidates, the current registrations are checked against each other. A differently
    // named registration on the same keys is an application collision. Failing that, a combination
    // another program held at the last grab attempt is a system collision.
    if (candidates.empty()) {
        const auto& regs = m_impl->registrations;
        for (const auto& r : regs) {
            if (excluded(r.hotkey))
                continue;
            for (const auto& other : regs)
                if (&other != &r && other.hotkey.GetName() != r.hotkey.GetName() &&
                    SameKeys(other.hotkey.GetKeySequence(), r.hotkey.GetKeySequence()))
                    result[r.hotkey] = CollisionApplication;
            if (!result.count(r.hotkey) && r.taken)
                result[r.hotkey] = CollisionSystem;
        }
        return result;
    }

    for (const GlobalHotkey& c : candidates) {
        const QKeySequence seq = c.GetKeySequence();
        if (seq.isEmpty())
            continue;
        bool application = false;
        // Another candidate with the same keys collides whatever its name: Play and Pause both on
        // Ctrl+P are each marked CollisionApplication.
        for (const GlobalHotkey& other : candidates)
            if (&other != &c && SameKeys(other.GetKeySequence(), seq))
                application = true;
        bool ours = false; // held by one of our own excluded registrations
        for (const auto& r : m_impl->registrations) {
            if (!SameKeys(r.hotkey.GetKeySequence(), seq))
                continue;
            // Excluded registrations never count as a collision. If one of them holds the grab,
            // the probe below is skipped, because it would only find our own grab.
            if (excluded(r.hotkey))
                ours = ours || r.grabbed;
            else if (r.hotkey.GetName() != c.GetName())
                application = true;
        }
        if (application) {
            result[c] = CollisionApplication;
            continue;
        }
        if (ours)
            continue;
        // Only keys free of our own collisions are probed; a Taken answer means another program
        // holds them.
        const Combination keys = CombinationOf(seq);
        if (keys.valid && m_impl->grabber->Probe(keys.keysym, keys.modifiers) == Desktop::KeyGrabber::Taken)
            result[c] = CollisionSystem;
    }
    return result;
}

} // namespace App
} // namespace Zolvex
