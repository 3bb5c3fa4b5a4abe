#include "Utils/GlobalEventListener.h"

#include "Utils/CursorPosition.h"

#include <Desktop/InputMonitor.h>

#include <QChar>
#include <QString>

#include <unordered_map>

namespace Zolvex {
namespace Util {

namespace {

// Keys outside the Latin-1 and Unicode ranges.
const std::unordered_map<uint32_t, int>& SpecialKeys()
{
    static const std::unordered_map<uint32_t, int> table = {
        {0xff08, Qt::Key_Backspace},
        {0xff09, Qt::Key_Tab},
        {0xfe20, Qt::Key_Backtab}, // ISO_Left_Tab
        {0xff0b, Qt::Key_Clear},
        {0xff0d, Qt::Key_Return},
        {0xff13, Qt::Key_Pause},
        {0xff14, Qt::Key_ScrollLock},
        {0xff15, Qt::Key_SysReq},
        {0xff1b, Qt::Key_Escape},
        {0xffff, Qt::Key_Delete},
        {0xff50, Qt::Key_Home},
        {0xff51, Qt::Key_Left},
        {0xff52, Qt::Key_Up},
        {0xff53, Qt::Key_Right},
        {0xff54, Qt::Key_Down},
        {0xff55, Qt::Key_PageUp},
        {0xff56, Qt::Key_PageDown},
        {0xff57, Qt::Key_End},
        {0xff60, Qt::Key_Select},
        {0xff61, Qt::Key_Print},
        {0xff62, Qt::Key_Execute},
        {0xff63, Qt::Key_Insert},
        {0xff67, Qt::Key_Menu},
        {0xff68, Qt::Key_Find},
        {0xff69, Qt::Key_Cancel},
        {0xff6a, Qt::Key_Help},
        // The keypad as the keys it stands for.
        {0xff80, Qt::Key_Space},
        {0xff89, Qt::Key_Tab},
        {0xff8d, Qt::Key_Enter},
        {0xff95, Qt::Key_Home},
        {0xff96, Qt::Key_Left},
        {0xff97, Qt::Key_Up},
        {0xff98, Qt::Key_Right},
        {0xff99, Qt::Key_Down},
        {0xff9a, Qt::Key_PageUp},
        {0xff9b, Qt::Key_PageDown},
        {0xff9c, Qt::Key_End},
        {0xff9d, Qt::Key_Clear},
        {0xff9e, Qt::Key_Insert},
        {0xff9f, Qt::Key_Delete},
        {0xffaa, Qt::Key_Asterisk},
        {0xffab, Qt::Key_Plus},
        {0xffac, Qt::Key_Comma},
        {0xffad, Qt::Key_Minus},
        {0xffae, Qt::Key_Period},
        {0xffaf, Qt::Key_Slash},
        {0xffbd, Qt::Key_Equal},
        // Modifier keys, for completeness: they never arrive as key events.
        {0xffe1, Qt::Key_Shift},
        {0xffe2, Qt::Key_Shift},
        {0xffe3, Qt::Key_Control},
        {0xffe4, Qt::Key_Control},
        {0xffe5, Qt::Key_CapsLock},
        {0xffe7, Qt::Key_Alt},
        {0xffe8, Qt::Key_Alt},
        {0xffe9, Qt::Key_Alt},
        {0xffea, Qt::Key_Alt},
        {0xffeb, Qt::Key_Meta},
        {0xffec, Qt::Key_Meta},
        {0xff7f, Qt::Key_NumLock},
        // Media keys.
        {0x1008ff11, Qt::Key_VolumeDown},
        {0x1008ff12, Qt::Key_VolumeMute},
        {0x1008ff13, Qt::Key_VolumeUp},
        {0x1008ff14, Qt::Key_MediaPlay},
        {0x1008ff15, Qt::Key_MediaStop},
        {0x1008ff16, Qt::Key_MediaPrevious},
        {0x1008ff17, Qt::Key_MediaNext},
    };
    return table;
}

} // namespace

int GlobalEventListener::QtKeyForKeysym(uint32_t ks)
{
    // Printable ASCII: Qt's key codes are the upper-case characters.
    if (ks >= 0x20 && ks <= 0x7e)
        return (ks >= 'a' && ks <= 'z') ? int(ks - 0x20) : int(ks);
    // Latin-1: the code itself, small letters as capitals.
    if (ks >= 0xa0 && ks <= 0xff)
        return (ks >= 0xe0 && ks <= 0xfe && ks != 0xf7) ? int(ks - 0x20) : int(ks);
    // Keypad digits.
    if (ks >= 0xffb0 && ks <= 0xffb9)
        return Qt::Key_0 + int(ks - 0xffb0);
    // Function keys F1 to F35.
    if (ks >= 0xffbe && ks <= 0xffe0)
        return Qt::Key_F1 + int(ks - 0xffbe);
    // Unicode keysyms: the character, letters as capitals.
    if (ks >= 0x01000100 && ks <= 0x0110ffff) {
        const uint32_t u = ks - 0x01000000;
        if (u <= 0xffff)
            return QChar(char16_t(u)).toUpper().unicode();
        return int(u);
    }
    const auto& special = SpecialKeys();
    const auto it = special.find(ks);
    return it != special.end() ? it->second : int(Qt::Key_unknown);
}

GlobalEventListener::GlobalEventListener()
    : m_monitor(std::make_unique<Desktop::InputMonitor>([this](const Desktop::InputEvent& e) { Deliver(e); }))
{
}

GlobalEventListener::~GlobalEventListener()
{
    StopListening();
}

void GlobalEventListener::StopListening()
{
    m_monitor.reset();
}

void GlobalEventListener::OnMousePressed(QMouseEvent*, const SteadyTime&) {}

void GlobalEventListener::OnMouseReleased(QMouseEvent*, const SteadyTime&) {}

void GlobalEventListener::OnKeyPressed(QKeyEvent*, const SteadyTime&) {}

void GlobalEventListener::OnKeyReleased(QKeyEvent*, const SteadyTime&) {}

bool GlobalEventListener::CheckRightsToCatchKeyboard()
{
    return Desktop::InputMonitor::Available();
}

void GlobalEventListener::Deliver(const Desktop::InputEvent& e)
{
    const SteadyTime time = SteadyTime::Now();

    Qt::KeyboardModifiers modifiers;
    if (e.modifiers & Desktop::ShiftModifier)
        modifiers |= Qt::ShiftModifier;
    if (e.modifiers & Desktop::ControlModifier)
        modifiers |= Qt::ControlModifier;
    if (e.modifiers & Desktop::AltModifier)
        modifiers |= Qt::AltModifier;
    if (e.modifiers & Desktop::SuperModifier)
        modifiers |= Qt::MetaModifier;

    switch (e.type) {
    case Desktop::InputEvent::ButtonPress:
    case Desktop::InputEvent::ButtonRelease: {
        const bool press = e.type == Desktop::InputEvent::ButtonPress;
        Qt::MouseButton button = Qt::MiddleButton;
        if (e.button == 1)
            button = Qt::LeftButton;
        else if (e.button == 3)
            button = Qt::RightButton;
        const QPointF position(CursorPosition());
        QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, position, position,
                          position, button, button, modifiers);
        if (press)
            OnMousePressed(&event, time);
        else
            OnMouseReleased(&event, time);
        break;
    }
    case Desktop::InputEvent::KeyPress:
    case Desktop::InputEvent::KeyRelease: {
        const bool press = e.type == Desktop::InputEvent::KeyPress;
        const QString text = QString::fromUtf8(e.text.c_str()).left(16);
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyForKeysym(e.keysym), modifiers,
                        text, false, 1);
        if (press)
            OnKeyPressed(&event, time);
        else
            OnKeyReleased(&event, time);
        break;
    }
    }
}

} // namespace Util
} // namespace Zolvex
