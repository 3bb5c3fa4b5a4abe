// A main controller that does nothing, for tests that need one or two of its
// operations: derive and override those.
#pragma once

#include "ApplicationController/IMainController.h"
#include "Settings/IUserSettingsController.h"

#include <stdexcept>

namespace ZvTest {

// Holds no state: methods that return nothing do nothing, pointer and shared-pointer getters
// return null or empty, and flag queries return false. A test derives from it and overrides only
// the operations the code under test reaches.
class NullMainController : public Zolvex::Pindrel::IMainController
{
public:
    void Quit() override {}
    void RequestQuit() override {}
    void QuitWithoutAsking() override {}
    void CheckForUpdates(bool) override {}
    void ShowAboutDialog() override {}
    void ShowSettingsDialog(int) override {}
    void ShowMainWindow() override {}
    void ShowActiveWindow() override {}
    void ShowMinimizedActiveWindow() override {}
    QWidget* GetActiveWindow() override { return nullptr; }
    Zolvex::Pindrel::MainWindow* GetMainWindow() override { return nullptr; }

    bool IsCapturing() const override { return false; }
    bool IsPaused() const override { return false; }
    void StartSelectCaptureArea() const override {}
    void StartCapture(ActionSender) override {}
    void PauseCapture(ActionSender) override {}
    void ResumeCapture(ActionSender) override {}
    void StopCapture(bool, ActionSender) override {}
    void ForceStopCaptureWithError(const QString&) override {}
    // Returns a value-initialised duration, so code that asks for the capture length gets whatever
    // an empty SteadyTime::Duration holds.
    Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const override { return {}; }
    void NotifyBeforeCloseProject() override {}
    void LoadProject(const std::string&) override {}
    void LoadProject(const boost::shared_ptr<Zolvex::Pindrel::IProject>&) override {}
    bool IsLastCapturedProject() const override { return false; }
    void TakeScreenshot(ActionSender) override {}
    void SetCaptureVolume(int) override {}
    void DeleteProject(const boost::shared_ptr<Zolvex::Pindrel::IProject>&) override {}

    void RestartApplication() override {}
    QString GetBundlePath() override { return QString(); }

    // Empty shared pointers, so a caller that does not check for null before using the settings
    // controller, feedback handler or communication object fails at that use.
    boost::shared_ptr<Zolvex::Pindrel::IUserSettingsController> GetUserSettingsController() override { return {}; }
    boost::shared_ptr<Zolvex::Pindrel::FeedbackHandler> GetFeedbackHandler() override { return {}; }
    // These getters return references and have no empty value to give, so each throws
    // std::logic_error with a short reason. A test whose code reaches one of them fails with that
    // message unless it overrides the getter.
    Zolvex::Pindrel::StatisticsHandler& GetStatisticsHandler() override { throw std::logic_error("no statistics"); }
    Zolvex::Pindrel::MainMenuBar& GetMainMenuBar() override { throw std::logic_error("no menu bar"); }
    Zolvex::Pindrel::ActionController& GetActionController() override { throw std::logic_error("no actions"); }
    Zolvex::Pindrel::AbstractCaptureTrayMenu& GetCaptureTrayMenu() override { throw std::logic_error("no tray"); }
    Zolvex::Pindrel::LinksManager* GetLinksManager() override { return nullptr; }
    Zolvex::Pindrel::IGlobalHotkeyManager* GetGlobalHotkeyManager() override { return nullptr; }
    boost::shared_ptr<Zolvex::Pindrel::DorunCommunication> GetDorunCommun() override { return {}; }

    // Answers with the requested state, as if it had been applied, while IsEnabledRecordKeystrokes
    // keeps returning false. A test that needs the two to agree overrides both.
    bool SetEnabledRecordKeystrokes(bool enabled) override { return enabled; }
    bool IsEnabledRecordKeystrokes() const override { return false; }

    void SetAppLocker(boost::shared_ptr<Zolvex::Util::ILocker>) override {}
    void SetDorunCommun(boost::shared_ptr<Zolvex::Pindrel::DorunCommunication>) override {}
    Zolvex::Pindrel::SelectAreaManager* GetSelectAreaManager() override { return nullptr; }
};

} // namespace ZvTest
