/*
 * Drives MainWindow's audio switches and microphone list against a fake device source and a fake
 * controller. Each test checks what ends up in three places: the capture-source provider, the user
 * settings and the combo box. Every test writes the switch and device settings first and only then
 * builds the panel, because the panel reads them when it is constructed. Device changes go through
 * the fake source's Change and are awaited with QTRY_ macros, because the panel only notices them
 * on a later event-loop tick.
 */
#include "PanelTestSupport.h"

#include "UI/MainWindow/MainWindow.h"

#include <Zolvex/App/AlertBox.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;
using PanelTest::Device;
using PanelTest::FakeAudioDevices;
using PanelTest::FakeController;

namespace {

// Shared fixture: a fake device source registered as current, a fake controller and a provider
// that the panel fills and the tests read back.
class MainWindowAudioTest : public SettingsTest::SettingsFixture
{
protected:
    // Two ordinary microphones plus the system-sound device, which is also the grabber and is
    // flagged input and output (1 | 2, per the flag legend further down).
    void SetUp() override
    {
        SettingsFixture::SetUp();
        devices = boost::make_shared<FakeAudioDevices>();
        devices->inputs = {Device(1, "mic-a", "Microphone A"), Device(2, "mic-b", "Microphone B"),
                           Device(9, "sonvik", "Zolvex Sonvik", 1 | 2)};
        devices->grabber = Device(9, "sonvik", "Zolvex Sonvik", 1 | 2);
        // Registered before any panel exists, so every MainWindow built in a test enumerates these
        // fake devices.
        AudioDeviceSource::SetCurrent(devices);
        controller.reset(new FakeController);
        // The test keeps its own handle to the provider it passes to the panel, so providerByType
        // shows which device the panel chose for each slot.
        provider = boost::make_shared<CaptureSourceSettingsProvider>();
    }
    // The panel goes first because it holds a raw pointer to the controller and uses the current
    // device source, so neither may disappear while it lives.
    void TearDown() override
    {
        // Cleared so that an answerer lambda capturing one test's locals is never called by a
        // later test.
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        panel.reset();
        controller.reset();
        AudioDeviceSource::SetCurrent(nullptr);
        SettingsFixture::TearDown();
    }
    // No parent widget, so unique_ptr alone owns the window; tests reset the panel before calling
    // this again to rebuild it from the saved settings.
    void MakePanel() { panel.reset(new MainWindow(provider, controller.get(), nullptr)); }
    QComboBox* Combo() { return panel->findChild<QComboBox*>("audioDevicesComboBox"); }
    QToolButton* Button(const char* name) { return panel->findChild<QToolButton*>(name); }
    // Item texts in combo order, so comparisons check the order as well as the members.
    QStringList ComboTexts()
    {
        QStringList texts;
        for (int i = 0; i < Combo()->count(); ++i)
            texts << Combo()->itemText(i);
        return texts;
    }
    // The same settings object the panel reads at construction and writes on user actions.
    boost::shared_ptr<IGeneralSettingsController> Settings() { return controller->Settings(); }

    boost::shared_ptr<FakeAudioDevices> devices;
    std::unique_ptr<FakeController> controller;
    boost::shared_ptr<CaptureSourceSettingsProvider> provider;
    std::unique_ptr<MainWindow> panel;
};

} // namespace

// With both switches saved on, the sound ids list system audio before the microphone, and the
// microphone rides inside the system-audio provider's device list rather than in a slot of its
// own.
TEST_F(MainWindowAudioTest, BothSwitchesGiveSystemSoundFirstWithTheMicrophoneInItsList)
{
    Settings()->SetUserSystemAudioEnabled(true);
    Settings()->SetUserAudioDeviceEnabled(true);
    Settings()->SetUserAudioDeviceUids({"mic-b"});
    MakePanel();
    EXPECT_EQ(panel->GetSoundDeviceIds(), (std::vector<DeviceTypeId>{DEVICE_TYPE_SYSTEM_AUDIO, DEVICE_TYPE_MICROPHONE}));
    // starts counts the fake grabber's start calls; exactly one shows that restoring the saved
    // switch started it once.
    EXPECT_EQ(devices->starts, 1); // the saved switch started the grabbing
    const Provider audio = provider->providerByType(DEVICE_TYPE_SYSTEM_AUDIO);
    EXPECT_EQ(audio.uid, "sonvik");
    ASSERT_EQ(audio.audioDevices.size(), 1u);
    EXPECT_EQ(audio.audioDevices[0].uid, "mic-b");
    // The system-sound device is not offered as a microphone.
    EXPECT_EQ(ComboTexts(), (QStringList{"Microphone A", "Microphone B"}));
    EXPECT_EQ(Combo()->currentText(), "Microphone B");

    // Turning the devices switch off keeps system sound alone.
    Button("audioDevicesButton")->click();
    EXPECT_EQ(panel->GetSoundDeviceIds(), std::vector<DeviceTypeId>{DEVICE_TYPE_SYSTEM_AUDIO});
    EXPECT_TRUE(provider->providerByType(DEVICE_TYPE_SYSTEM_AUDIO).audioDevices.empty());
    EXPECT_FALSE(Settings()->IsUserAudioDeviceEnabled());
    EXPECT_FALSE(Combo()->isEnabled());
}

// Each row places one device ahead of Microphone A and states whether the panel lists it, which
// kind it gets, and which provider slot it lands in.
TEST_F(MainWindowAudioTest, DeviceKindsAndListing)
{
    struct Row { Zolvex::Util::AudioDeviceInfo device; bool listed; DeviceTypeId type; DeviceTypeId target; };
    // Same uid as the grabber: the sonvik device with flag 1 alone is left out of the list, while
    // the same device with an added flag bit is listed as an ordinary microphone.
    const Row rows[] = {
        {Device(3, "sf", "Soundflower (2ch)"), true, DEVICE_TYPE_SOUNDFLOWER, DEVICE_TYPE_SYSTEM_AUDIO},
        {Device(4, "sf-low", "soundflower lower"), true, DEVICE_TYPE_MICROPHONE, DEVICE_TYPE_MICROPHONE},
        {Device(9, "sonvik", "Zolvex Sonvik", 1 | 0x40), true, DEVICE_TYPE_MICROPHONE, DEVICE_TYPE_MICROPHONE},
        {Device(9, "sonvik", "Zolvex Sonvik", 1), false, DEVICE_TYPE_MICROPHONE, DEVICE_TYPE_MICROPHONE},
    };
    // System sound off, so only the devices switch decides what gets chosen.
    Settings()->SetUserSystemAudioEnabled(false);
    Settings()->SetUserAudioDeviceEnabled(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device.name);
        devices->inputs = {row.device, Device(1, "mic-a", "Microphone A")};
        // Saving the row's device as the choice makes it the one the panel selects.
        Settings()->SetUserAudioDeviceUids({QString::fromStdString(row.device.uid)});
        MakePanel();
        const QVector<AudioDeviceInfoEx> all = panel->GetAllAudioDevices();
        // Two when the row's device is listed, otherwise only Microphone A.
        EXPECT_EQ(all.size(), row.listed ? 2 : 1);
        // The unlisted row is torn down here, so the next MakePanel starts from nothing, and
        // skipped, because the checks below expect the row's device at index 0.
        if (!row.listed) {
            panel.reset();
            continue;
        }
        EXPECT_EQ(all[0].deviceType, row.type);
        ASSERT_EQ(panel->GetSoundDeviceIds(), std::vector<DeviceTypeId>{row.type});
        // Example: "Soundflower (2ch)" gets the soundflower type yet fills the system-audio slot,
        // while "soundflower lower" stays in the microphone slot.
        EXPECT_EQ(provider->providerByType(row.target).uid, row.device.uid);
        panel.reset();
    }
}

TEST_F(MainWindowAudioTest, SavedChoiceAndTheUsersPick)
{
    Settings()->SetUserSystemAudioEnabled(false);
    Settings()->SetUserAudioDeviceEnabled(true);
    // A third microphone, so a two-device choice can be told apart from "the last item".
    devices->inputs.push_back(Device(5, "mic-c", "Microphone C"));
    struct Row { QStringList saved; QString shown; QStringList kept; };
    const Row rows[] = {
        {{"mic-a", "mic-b"}, "Microphone C", {"mic-a", "mic-b"}}, // two chosen: the last item is shown
        {{"mic-b"}, "Microphone B", {"mic-b"}},
        // Nothing matches: the first device stands in, the choice is kept.
        {{"gone"}, "Microphone A", {"gone"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.saved.join(",").toStdString());
        Settings()->SetUserAudioDeviceUids(row.saved);
        MakePanel();
        EXPECT_EQ(Combo()->currentText(), row.shown);
        // The stored choice is never rewritten on load, not even when "gone" matches no device.
        EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), row.kept);
        panel.reset();
    }

    Settings()->SetUserAudioDeviceUids({"mic-a", "mic-b"});
    MakePanel();
    // A user's choice stores exactly one device.
    QMetaObject::invokeMethod(Combo(), "activated", Q_ARG(int, 2));
    // The two saved uids collapse to the one picked.
    EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"mic-c"});
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, "mic-c");
}

TEST_F(MainWindowAudioTest, UnpluggingTheChosenDeviceFallsBackWithinAPollTickUntilItIsBack)
{
    Settings()->SetUserSystemAudioEnabled(false);
    Settings()->SetUserAudioDeviceEnabled(true);
    Settings()->SetUserAudioDeviceUids({"mic-b"});
    MakePanel();
    ASSERT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, "mic-b");

    // mic-b disappears; the panel only sees this on a later tick, so the checks wait up to a
    // second.
    devices->Change({Device(1, "mic-a", "Microphone A"), Device(6, "usb", "USB Headset")});
    // The fallback is the first remaining device, not the newly added headset.
    QTRY_COMPARE_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, std::string("mic-a"), 1000);
    EXPECT_EQ(Combo()->currentText(), "Microphone A");
    EXPECT_EQ(ComboTexts(), (QStringList{"Microphone A", "USB Headset"}));
    EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"mic-b"}) << "the user's choice is kept";
    // Not recording, so no top-level "recordingNotice" widget may exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "recordingNotice") << "no recording, nothing to tell";

    // The chosen device comes back: so does the choice.
    devices->Change({Device(1, "mic-a", "Microphone A"), Device(2, "mic-b", "Microphone B")});
    QTRY_COMPARE_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, std::string("mic-b"), 1000);
    EXPECT_EQ(Combo()->currentText(), "Microphone B");

    // Gone during a recording: the recording goes on; the recording itself
    // tells the user (one event, one notice), the panel does not.
    controller->capturing = true;
    // Same unplug, now during a recording: the fallback still happens.
    devices->Change({Device(1, "mic-a", "Microphone A")});
    QTRY_COMPARE_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, std::string("mic-a"), 1000);
    // Any visible top-level window other than the panel counts as a failure, whatever it is.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w != panel.get()) << "the panel shows " << w->objectName().toStdString();
    // An empty call log means no stop or pause reached the controller.
    EXPECT_TRUE(controller->calls.empty()) << "nothing was stopped";
    devices->Change({Device(1, "mic-a", "Microphone A"), Device(2, "mic-b", "Microphone B")});
    QTRY_COMPARE_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, std::string("mic-b"), 1000);
    // Back to idle, so the final part checks the behaviour without a recording.
    controller->capturing = false;

    // All devices gone: the switch goes off and stays off when they return.
    devices->Change({});
    // With no devices at all, the switch turns itself off instead of falling back.
    QTRY_VERIFY_WITH_TIMEOUT(!Button("audioDevicesButton")->isChecked(), 1000);
    EXPECT_FALSE(Settings()->IsUserAudioDeviceEnabled());
    // Unlike a single unplug, this clears the stored choice, and the microphone slot is reset to
    // unspecified.
    EXPECT_TRUE(Settings()->GetUserAudioDeviceUids().isEmpty());
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).type, DEVICE_TYPE_UNSPECIFIED);
    devices->Change({Device(1, "mic-a", "Microphone A")});
    // Waits until the returning device is listed, then checks that the switch did not turn itself
    // back on.
    QTRY_COMPARE_WITH_TIMEOUT(Combo()->count(), 1, 1000);
    EXPECT_FALSE(Button("audioDevicesButton")->isChecked());
}

// With no saved choice, the device flagged as default input (4) wins even though the speakers'
// monitor is listed first, and it is then saved as the choice.
TEST_F(MainWindowAudioTest, WithoutAChoiceTheSystemsDefaultInputIsChosen)
{
    Settings()->SetUserSystemAudioEnabled(false);
    Settings()->SetUserAudioDeviceEnabled(true);
    // An output's monitor is listed first, as the sound server lists sinks first.
    devices->inputs = {Device(3, "speakers", "Speakers", 1 | 2), Device(4, "mic", "Test Microphone", 1 | 4)};
    MakePanel();
    EXPECT_EQ(Combo()->currentText(), "Test Microphone");
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, "mic");
    EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"mic"});
}

// The devices as the sound server lists them: its outputs first, each also an
// input that records what it plays (flags: 1 input, 2 output, 4 default input,
// 8 and 16 default output).
TEST_F(MainWindowAudioTest, AMonitorNeverStandsInForTheMicrophone)
{
    // Flags 1 | 2 | 8 | 16 make an input that is also the default output; passing 4 also makes it
    // the default input, as happens once the microphone is gone.
    const auto speakers = [](uint32_t defaults) { return Device(3, "speakers", "Speakers", 1 | 2 | 8 | 16 | defaults); };
    // The microphone is itself both input and output, flagged as the default input.
    const auto testMic = Device(4, "mic", "Test Microphone", 1 | 2 | 4);
    Settings()->SetUserSystemAudioEnabled(false);
    Settings()->SetUserAudioDeviceEnabled(true);
    devices->inputs = {speakers(0), testMic};
    MakePanel();
    ASSERT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, "mic");
    ASSERT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"mic"});

    // The microphone goes; the sound server's default input falls back to the
    // speakers' monitor. Nothing stands in: the next recording has no
    // microphone, and the panel says so.
    auto withoutMicrophone = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).type, DEVICE_TYPE_UNSPECIFIED);
        EXPECT_TRUE(panel->GetSoundDeviceIds().empty());
        EXPECT_EQ(Combo()->currentText(), "No microphone");
        EXPECT_EQ(ComboTexts(), (QStringList{"Speakers", "No microphone"})) << "still offered to the user";
        EXPECT_TRUE(Button("audioDevicesButton")->isChecked());
        EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"mic"}) << "the choice waits for the device";
    };
    // The microphone leaves and the speakers become the default input.
    devices->Change({speakers(4)});
    // Waiting only for the microphone to be dropped; the helper then checks that nothing, not the
    // speakers, took its place.
    QTRY_VERIFY_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid != "mic", 1000);
    withoutMicrophone("unplugged");
    // So it stays after a restart.
    panel.reset();
    MakePanel();
    withoutMicrophone("restarted");

    // A real input stands in (without taking the choice's place); the
    // microphone that comes back takes its place again.
    devices->Change({speakers(4), Device(6, "usb", "USB Headset")});
    // The headset is not an output, so it may stand in, yet the saved choice stays "mic".
    QTRY_COMPARE_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, std::string("usb"), 1000);
    EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"mic"});
    // The microphone returns and the speakers are no longer the default input, so the choice wins
    // again.
    devices->Change({speakers(0), Device(6, "usb", "USB Headset"), testMic});
    QTRY_COMPARE_WITH_TIMEOUT(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, std::string("mic"), 1000);
    EXPECT_EQ(Combo()->currentText(), "Test Microphone");

    // A monitor the user picks is the user's choice.
    QMetaObject::invokeMethod(Combo(), "activated", Q_ARG(int, 0));
    // Index 0 is Speakers; an explicit pick of a monitor is honoured and saved.
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).uid, "speakers");
    EXPECT_EQ(Settings()->GetUserAudioDeviceUids(), QStringList{"speakers"});
}

// Every device here is an output; the speakers carry the default-input flag yet are still not
// chosen.
TEST_F(MainWindowAudioTest, AFirstStartWithOnlyMonitorsChoosesNoMicrophone)
{
    Settings()->SetUserSystemAudioEnabled(false);
    Settings()->SetUserAudioDeviceEnabled(true);
    devices->inputs = {Device(3, "speakers", "Speakers", 1 | 2 | 4 | 8 | 16), Device(5, "hdmi", "HDMI", 1 | 2)};
    MakePanel();
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).type, DEVICE_TYPE_UNSPECIFIED);
    EXPECT_EQ(Combo()->currentText(), "No microphone");
    // The item that says so chooses nothing.
    QMetaObject::invokeMethod(Combo(), "activated", Q_ARG(int, 2));
    // Index 2 is the "No microphone" item after Speakers and HDMI; activating it chooses nothing
    // and saves nothing.
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MICROPHONE).type, DEVICE_TYPE_UNSPECIFIED);
    EXPECT_TRUE(Settings()->GetUserAudioDeviceUids().isEmpty());
}

TEST_F(MainWindowAudioTest, SwitchesWithoutTheirDevices)
{
    // A device with an empty uid, and a default-constructed grabber, give neither switch a usable
    // device.
    devices->inputs = {Device(7, "", "Nameless")};
    devices->grabber = Zolvex::Util::AudioDeviceInfo();
    Settings()->SetUserSystemAudioEnabled(true);
    Settings()->SetUserAudioDeviceEnabled(true);
    MakePanel();
    EXPECT_FALSE(panel->HasValidAudioDevices());
    // Both switches start off despite being saved on, and the system-sound setting is written back
    // as off.
    EXPECT_FALSE(Button("systemAudioButton")->isChecked());
    EXPECT_FALSE(Settings()->IsUserSystemAudioEnabled());
    EXPECT_FALSE(Button("audioDevicesButton")->isChecked());

    // The devices switch explains itself and stays off.
    QString title;
    // Answers the alert without a modal loop, recording its title and pressing Ok.
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        title = box.windowTitle();
        return box.button(QMessageBox::Ok);
    });
    Button("audioDevicesButton")->click();
    EXPECT_EQ(title, "No Audio Devices");
    EXPECT_FALSE(Button("audioDevicesButton")->isChecked());
    EXPECT_TRUE(panel->GetSoundDeviceIds().empty());
    // Zero starts: the grabber was never started.
    EXPECT_EQ(devices->starts, 0);
}

TEST_F(MainWindowAudioTest, VolumeSliderReachesTheController)
{
    MakePanel();
    // Clears the calls made while the panel was built, so only the slider's call remains.
    controller->volumes.clear();
    panel->findChild<QSlider*>("capturingVolumeSlider")->setValue(140);
    // One call carrying 140, so the slider's range reaches at least that value.
    EXPECT_EQ(controller->volumes, std::vector<int>{140});
}
