// Mouse buttons and keys pressed anywhere on the desktop, seen without taking
// them from anyone: every application still gets its input unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Desktop {

// Modifier keys held, by their role rather than their X modifier bit.
enum Modifier : unsigned
{
    ShiftModifier = 1,
    ControlModifier = 2,
    AltModifier = 4,  // Alt and Meta keys
    SuperModifier = 8 // Super and Hyper keys
};

struct InputEvent
{
    enum Type
    {
        ButtonPress,
        ButtonRelease,
        KeyPress,
        KeyRelease
    };
    Type type = ButtonPress;
    // X button number: 1 left, 2 middle, 3 right, 8 and up extra buttons.
    // Wheel steps (4 to 7) are not reported.
    int button = 0;
    // The key's own symbol: its first-level keysym, the digit for keypad
    // digit keys; 0 when the key has none.
    uint32_t keysym = 0;
    // What the key types with Shift applied (Control is not); UTF-8.
    std::string text;
    // Modifier keys held when the event happened.
    unsigned modifiers = 0;
};

// Listens on the thread that creates it, which must run a Qt event loop; the
// handler is called there. Keys that only change modifiers are not reported;
// they show in the modifiers of later events. When the server has no XInput 2
// nothing is reported. A lost connection is opened again, and listening goes
// on, as soon as the server answers. The monitor may be destroyed on any
// thread, but not from inside its own handler; once the destructor returns
// the handler is not called again.
class InputMonitor
{
public:
    using Handler = std::function<void(const InputEvent&)>;

    explicit InputMonitor(Handler handler);
    ~InputMonitor();
    InputMonitor(const InputMonitor&) = delete;
    InputMonitor& operator=(const InputMonitor&) = delete;

    // True while events are selected on a live connection.
    bool Listening() const;
    // Whether the server of $DISPLAY reports keys and buttons to listeners.
    static bool Available();

    // For tests: breaks the connection as a failing server would.
    void BreakConnectionForTesting();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Desktop
