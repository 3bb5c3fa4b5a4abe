// A button that shows a key sequence and records a new one: click it, press
// the combination (with at least one modifier), and it takes it; Escape or
// leaving the button cancels.
#pragma once

#include <QKeySequence>
#include <QPushButton>

namespace Zolvex {
namespace App {

class HotkeyRecordButton : public QPushButton
{
    Q_OBJECT
public:
    explicit HotkeyRecordButton(QWidget* parent = nullptr);

    void SetHotkey(const QKeySequence& sequence);
    QKeySequence GetHotkey() const { return m_hotkey; }
    bool IsRecording() const { return m_recording; }

public slots:
    void StartRecording();
    void StopRecording();

signals:
    // While recording, after every key: the combination pressed so far.
    void RecordingHotkeyChanged(const QKeySequence& sequence);
    // A new combination was taken: the new one and the one it replaced.
    void RecordingSuccessfully(const QKeySequence& sequence, const QKeySequence& previous);
    // Recording ended, whether or not a combination was taken.
    void RecordingStoped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ShowHotkey();

    QKeySequence m_hotkey;
    bool m_recording = false;
};

} // namespace App
} // namespace Zolvex
