/*
 * Lets the user record a keyboard shortcut on a push button. Clicking starts recording: the button
 * shows a prompt, takes focus and grabs the keyboard. event() sends shortcut and key events to
 * keyPressEvent, which reports each partial combination through RecordingHotkeyChanged. The first
 * key pressed with Shift, Ctrl, Alt or Meta becomes m_hotkey, is announced with the previous
 * value, and ends recording. Escape alone or losing focus ends recording without a change.
 */
#include <Zolvex/App/HotkeyRecordButton.h>

#include <QKeyEvent>

namespace Zolvex {
namespace App {

namespace {

// Keys that are held while building a combination rather than finishing it. Key_unknown counts
// too, so a key Qt cannot identify never completes a recording.
bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_unknown;
}

// Keeps only the four modifier bits and drops flags such as KeypadModifier, so the modifiers == 0
// tests and key | modifiers see only real modifiers.
int Modifiers(Qt::KeyboardModifiers m)
{
    return int(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

HotkeyRecordButton::HotkeyRecordButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &HotkeyRecordButton::StartRecording);
    ShowHotkey();
}

void HotkeyRecordButton::SetHotkey(const QKeySequence& sequence)
{
    m_hotkey = sequence;
    if (!m_recording)
        ShowHotkey();
}

void HotkeyRecordButton::ShowHotkey() { setText(m_hotkey.toString(QKeySequence::NativeText)); }

void HotkeyRecordButton::StartRecording()
{
    if (m_recording)
        return;
    // Guards against a second click re-entering while already recording.
    m_recording = true;
    setDown(true);
    setText(tr("Type shortcut"));
    setFocus(Qt::OtherFocusReason);
    // Every key event goes to this button until releaseKeyboard in StopRecording.
    grabKeyboard();
}

void HotkeyRecordButton::StopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    setDown(false);
    ShowHotkey();
    // Emitted on every stop: after a stored combination, after Escape, and after focus loss.
    emit RecordingStoped();
}

bool HotkeyRecordButton::event(QEvent* e)
{
    // Tab and the dialog's shortcuts belong to the combination while recording.
    if (m_recording && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        // Accepting ShortcutOverride stops the key from firing an application shortcut, so it
        // arrives here as a KeyPress instead.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        // Calling keyPressEvent directly skips QWidget's handling, so Tab and Backtab record
        // instead of moving focus.
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QPushButton::event(e);
}

void HotkeyRecordButton::keyPressEvent(QKeyEvent* e)
{
    if (!m_recording) {
        QPushButton::keyPressEvent(e);
        return;
    }
    e->accept();
    const int modifiers = Modifiers(e->modifiers());
    const int key = e->key();
    if (key == Qt::Key_Escape && modifiers == 0) {
        StopRecording();
        return;
    }
    if (IsModifierKey(key)) {
        // Shows the held modifiers only, such as Ctrl+Shift, while recording continues.
        emit RecordingHotkeyChanged(QKeySequence(modifiers));
        return;
    }
    const QKeySequence sequence(key | modifiers);
    emit RecordingHotkeyChanged(sequence);
    // For example, a plain "A" is shown but not stored, whereas Ctrl+A is stored and ends
    // recording.
    if (modifiers == 0)
        return; // a combination needs a modifier; keep listening
    const QKeySequence previous = m_hotkey;
    m_hotkey = sequence;
    emit RecordingSuccessfully(m_hotkey, previous);
    StopRecording();
}

void HotkeyRecordButton::keyReleaseEvent(QKeyEvent* e)
{
    if (m_recording)
        e->accept();
    else
        QPushButton::keyReleaseEvent(e);
}

void HotkeyRecordButton::focusOutEvent(QFocusEvent* e)
{
    // Clicking elsewhere cancels recording and leaves m_hotkey unchanged.
    StopRecording();
    QPushButton::focusOutEvent(e);
}

} // namespace App
} // namespace Zolvex
