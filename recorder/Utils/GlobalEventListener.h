// Clicks and key strokes anywhere on the desktop, seen by the recorder
// without taking them from other applications.
#pragma once

#include "Utils/SteadyTime.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdint>
#include <memory>

namespace Desktop {
class InputMonitor;
struct InputEvent;
} // namespace Desktop

namespace Zolvex {
namespace Util {

// Subclasses override the handlers they need. Events are delivered on the
// thread that constructed the listener, from its Qt event loop, from the end
// of the constructor until the destructor; each carries SteadyTime::Now() of
// its arrival. The event objects live only for the call.
//
// Mouse events: position CursorPosition(), button left, right or, for every
// other button, middle (the wheel is no button). Key events: the Qt key of
// the key's symbol (Qt::Key_unknown when there is none), the modifiers and
// the typed text; keys that only change modifiers give no event. Modifiers:
// Shift, Control (Qt's Control), Alt and Meta (Qt's Alt), Super and Hyper
// (Qt's Meta).
//
// Without XInput 2 no events arrive. A connection the server dropped is
// opened again, so a long recording keeps its overlays.
class GlobalEventListener
{
public:
    GlobalEventListener();
    virtual ~GlobalEventListener();
    GlobalEventListener(const GlobalEventListener&) = delete;
    GlobalEventListener& operator=(const GlobalEventListener&) = delete;

    virtual void OnMousePressed(QMouseEvent* event, const SteadyTime& time);
    virtual void OnMouseReleased(QMouseEvent* event, const SteadyTime& time);
    virtual void OnKeyPressed(QKeyEvent* event, const SteadyTime& time);
    virtual void OnKeyReleased(QKeyEvent* event, const SteadyTime& time);

    // Whether the system lets the program see key strokes.
    static bool CheckRightsToCatchKeyboard();

    // The Qt key for an X keysym; Qt::Key_unknown when there is none.
    static int QtKeyForKeysym(uint32_t keysym);

protected:
    // Ends delivery; subclasses call it first in their destructors, so that
    // no handler runs while they are taken apart. Any thread.
    void StopListening();

    // For tests: the monitor behind the listener; null once stopped.
    Desktop::InputMonitor* Monitor() const { return m_monitor.get(); }

private:
    void Deliver(const Desktop::InputEvent& event);

    std::unique_ptr<Desktop::InputMonitor> m_monitor;
};

} // namespace Util
} // namespace Zolvex
