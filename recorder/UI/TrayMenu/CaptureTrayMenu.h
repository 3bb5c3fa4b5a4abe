// The status-area items on QSystemTrayIcon: a stop item titled with the
// running duration and a pause item that turns into resume while paused.
// Where the desktop has no status area the icons are simply not seen.
#pragma once

#include "UI/TrayMenu/AbstractCaptureTrayMenu.h"

#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace Zolvex {
namespace Pindrel {

class CaptureTrayMenu : public QObject, public AbstractCaptureTrayMenu
{
    Q_OBJECT

public:
    CaptureTrayMenu();
    ~CaptureTrayMenu() override;

    void Show() override;
    void Hide() override;
    void SetText(const std::string& text) override;
    void SetCaptureState(CaptureState state) override;

    bool IsShown() const { return m_impl != nullptr; }
    CaptureState GetCaptureState() const { return m_state; }
    std::string GetText() const { return m_text; }
    // What the two items show now; empty while hidden.
    QString StopItemTitle() const;
    QString PauseItemIconPath() const;
    // A click on an item, as the status area delivers it.
    void ClickStop();
    void ClickPause();

private:
    class Impl;
    Impl* m_impl;
    CaptureState m_state;
    std::string m_text;
};

} // namespace Pindrel
} // namespace Zolvex
