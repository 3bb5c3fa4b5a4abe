// Key combinations taken for this process alone, wherever the focus is: a
// grabbed combination goes to us and no longer to the focused window.
#pragma once

#include "Desktop/InputMonitor.h" // Modifier

#include <cstdint>
#include <functional>
#include <memory>

namespace Desktop {

// Grabs on its own connection and reports presses on the thread that
// creates it, which must run a Qt event loop. Caps Lock and Num Lock do not
// matter: a combination fires with either on. Destroy it on that thread.
class KeyGrabber
{
public:
    enum Result
    {
        Grabbed,    // ours until released
        Taken,      // another client holds it
        Unavailable // no server, or no key on the keyboard makes that symbol
    };

    // Called with the grabbed keysym and modifiers as they were passed to Grab.
    using Handler = std::function<void(uint32_t keysym, unsigned modifiers)>;

    explicit KeyGrabber(Handler handler);
    ~KeyGrabber();
    KeyGrabber(const KeyGrabber&) = delete;
    KeyGrabber& operator=(const KeyGrabber&) = delete;

    // keysym: the key's first-level symbol; modifiers: Modifier bits.
    Result Grab(uint32_t keysym, unsigned modifiers);
    void Release(uint32_t keysym, unsigned modifiers);
    // Whether the combination could be grabbed now; nothing stays grabbed.
    // A combination this grabber holds already answers Grabbed.
    Result Probe(uint32_t keysym, unsigned modifiers);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Desktop
