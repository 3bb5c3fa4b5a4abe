// Test doubles for the capture panel and the menu bar: a main controller that
// records the commands it gets, and a device list the test controls.
#pragma once

#include "settings_fixture.h"

#include "../../NullMainController.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/IMainController.h"
#include "Settings/Capture/CaptureSourceSettingsProvider.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/UserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/MainWindow/AudioDeviceSource.h"
#include "UI/TrayMenu/AbstractCaptureTrayMenu.h"

#include <boost/make_shared.hpp>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace PanelTest {

using namespace Zolvex::Pindrel;

// The status-bar item: what it was told to show.
class FakeTray : public AbstractCaptureTrayMenu
{
public:
    void Show() override {}
    void Hide() override {}
    // Appends rather than replaces, so a test sees every text the tray was given, in order.
    void SetText(const std::string& text) override { texts.push_back(text); }
    void SetCaptureState(CaptureState) override {}
    std::vector<std::string> texts;
};

// Main controller double. Each command becomes a string in calls, in call order, and the state
// queries answer from plain fields a test sets directly, so the code under test can be put into
// capturing or paused without a recording.
class FakeController : public ZvTest::NullMainController
{
public:
    // Runs in the body, after user is built by the initializer, because the statistics handler is
    // given the general settings controller obtained from user.
    FakeController() : user(new UserSettingsController()) { statistics.SetGeneralSettingsController(Settings()); }

    boost::shared_ptr<IGeneralSettingsController> Settings() { return user->GetGeneralSettingsController(); }

    void Quit() override { Record("quit"); }
    void RequestQuit() override { Record("request quit"); }
    void CheckForUpdates(bool silent) override { Record(silent ? "updates:silent" : "updates"); }
    void ShowAboutDialog() override { Record("about"); }
    void ShowSettingsDialog(int page) override { Record("settings:" + std::to_string(page)); }
    MainWindow* GetMainWindow() override { return nullptr; }
    bool IsCapturing() const override { return capturing; }
    bool IsPaused() const override { return paused; }
    // The interface declares this const; the const_cast lets it still append to calls like the
    // other commands.
    void StartSelectCaptureArea() const override { const_cast<FakeController*>(this)->Record("select"); }
    void StartCapture(ActionSender s) override { Record("start", s); }
    void PauseCapture(ActionSender s) override { Record("pause", s); }
    void ResumeCapture(ActionSender s) override { Record("resume", s); }
    void StopCapture(bool deleteProject, ActionSender s) override
    {
        Record(deleteProject ? "stop+delete" : "stop", s);
        // With stopEndsRecording cleared, IsCapturing stays true after a stop, so a test can model
        // a stop that does not end the recording.
        if (stopEndsRecording)
            capturing = false;
    }
    Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const override
    {
        // durationReads is mutable so this const getter can count how often the duration is
        // polled; the value returned is durationMs as a test set it.
        ++durationReads;
        return Zolvex::Util::SteadyTime::Duration::FromMilliseconds(durationMs);
    }
    void NotifyBeforeCloseProject() override { Record("before-close"); }
    using ZvTest::NullMainController::LoadProject;
    void LoadProject(const std::string& path) override { Record("load:" + path); }
    void TakeScreenshot(ActionSender s) override { Record("screenshot", s); }
    void SetCaptureVolume(int volume) override { volumes.push_back(volume); }
    boost::shared_ptr<IUserSettingsController> GetUserSettingsController() override { return user; }
    StatisticsHandler& GetStatisticsHandler() override { return statistics; }
    AbstractCaptureTrayMenu& GetCaptureTrayMenu() override { return tray; }
    ActionController& GetActionController() override
    {
        // Throws until a test assigns actions; the fixtures set it right after creating their
        // ActionController.
        if (!actions)
            throw std::logic_error("Not initialized main menu bar controller");
        return *actions;
    }
    bool SetEnabledRecordKeystrokes(bool enabled) override
    {
        // Records the call, writes the choice to the general settings and returns it as accepted.
        // IsEnabledRecordKeystrokes still answers false whatever was written.
        Record(enabled ? "keystrokes:on" : "keystrokes:off");
        Settings()->SetRecordKeystrokes(enabled);
        return enabled;
    }
    bool IsEnabledRecordKeystrokes() const override { return false; }

    void Record(const std::string& what, int sender = -1)
    {
        // A negative sender, the default, leaves the name bare: Record("stop", 2) stores "stop@2",
        // and Record("about") stores "about".
        calls.push_back(sender < 0 ? what : what + "@" + std::to_string(sender));
    }

    boost::shared_ptr<IUserSettingsController> user;
    StatisticsHandler statistics;
    FakeTray tray;
    // Not owned: it points at an ActionController held by the test fixture.
    ActionController* actions = nullptr;
    bool capturing = false;
    bool paused = false;
    bool stopEndsRecording = true;
    long long durationMs = 0;
    mutable int durationReads = 0;
    std::vector<std::string> calls;
    std::vector<int> volumes;
};

// A device list of the test's own; a change is announced like the sound
// server's: through the registered handlers.
class FakeAudioDevices : public AudioDeviceSource
{
public:
    typedef Zolvex::Util::AudioDeviceInfo Info;

    void AddHandler(boost::shared_ptr<EventHandler> h) override { handlers.push_back(h); }
    void RemoveHandler(boost::shared_ptr<EventHandler> h) override
    {
        // Removes every registered copy of h, not just the first.
        handlers.erase(std::remove(handlers.begin(), handlers.end(), h), handlers.end());
    }
    std::vector<Info> GetInputs() const override { return inputs; }
    Info GetGrabber() const override { return grabber; }
    // Grabbing is reported possible only once a test gives grabber a non-empty uid.
    bool CanGrab() const override { return !grabber.uid.empty(); }
    void StartGrabbing() override { ++starts; }
    void StopGrabbing() override { ++stops; }

    void Change(const std::vector<Info>& now)
    {
        // The old list is copied before inputs is replaced. Each handler is handed the previous
        // devices, while GetInputs already returns the new ones.
        const std::vector<Info> previous = inputs;
        inputs = now;
        for (auto& h : handlers)
            h->OnAudioDevicesChanged(previous);
    }

    std::vector<Info> inputs;
    Info grabber;
    std::vector<boost::shared_ptr<EventHandler>> handlers;
    int starts = 0;
    int stops = 0;
};

inline Zolvex::Util::AudioDeviceInfo Device(int64_t id, const std::string& uid, const std::string& name,
                                            uint32_t flags = 1)
{
    // flags defaults to 1, so most tests need give only id, uid and name.
    return Zolvex::Util::AudioDeviceInfo(id, uid, name, flags);
}

} // namespace PanelTest

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// Lets gtest print Qt strings in failure messages: a QString in quotes, a QStringList as its items
// joined by commas inside brackets.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '[' << list.join(", ").toStdString() << ']'; }
