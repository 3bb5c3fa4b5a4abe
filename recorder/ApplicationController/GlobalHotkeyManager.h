// The recorder's three system-wide hotkeys: start/stop, pause/resume and
// screenshot, kept in the general settings.
#pragma once

#include "ApplicationController/IGlobalHotkeyManager.h"

#include <Zolvex/App/GlobalHotkeyManager.h>

#include <QKeySequence>
#include <map>

namespace Zolvex {
namespace Pindrel {

class IMainController;

class GlobalHotkeyManager : public IGlobalHotkeyManager
{
public:
    explicit GlobalHotkeyManager(IMainController* controller);
    ~GlobalHotkeyManager() override;
    GlobalHotkeyManager(const GlobalHotkeyManager&) = delete;
    GlobalHotkeyManager& operator=(const GlobalHotkeyManager&) = delete;

    QKeySequence GetStartStopKeySequence() const override;
    QKeySequence GetPauseResumeKeySequence() const override;
    QKeySequence GetTakeScreenshotKeySequence() const override;

    void SetStartStopKeySequence(const QKeySequence& sequence) override;
    void SetPauseResumeKeySequence(const QKeySequence& sequence) override;
    void SetTakeScreenshotKeySequence(const QKeySequence& sequence) override;

    // Off while the preferences dialog is open, so that it can record keys.
    void DisableHotkeys();
    void EnableHotkeys();

    std::map<QKeySequence, int> CheckCollision(const QKeySequence& startStop, const QKeySequence& pauseResume,
                                               const QKeySequence& screenshot) const override;
    // Whether the registered hotkeys collide with anything.
    std::map<QKeySequence, int> CheckCollision() const;

    void TriggeredStartStopHandler(const Zolvex::App::GlobalHotkey& hotkey) const;
    void TriggeredPauseResumeHandler(const Zolvex::App::GlobalHotkey& hotkey) const;
    void TriggeredTakeScreenshotHandler(const Zolvex::App::GlobalHotkey& hotkey) const;

private:
    IMainController* m_controller;
    Zolvex::App::GlobalHotkey m_startStop;
    Zolvex::App::GlobalHotkey m_pauseResume;
    Zolvex::App::GlobalHotkey m_screenshot;
};

} // namespace Pindrel
} // namespace Zolvex
