// The panel on the private sound server: a device that appears while the
// panel is open is offered at once.
#include "PulseTestSupport.h"

#include "settings_fixture.h"

#include "ApplicationController/IMainController.h"
#include "PanelTestSupport.h"
#include "UI/MainWindow/MainWindow.h"

#include <QComboBox>
#include <memory>
#include <QTest>
#include <gtest/gtest.h>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;

namespace {

class MainWindowPulseTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        AudioDeviceSource::SetCurrent(nullptr);
    }
};

QStringList Names(QComboBox* combo)
{
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    return names;
}

} // namespace

TEST_F(MainWindowPulseTest, ASinkAddedWhileThePanelIsOpenAppearsInTheList)
{
    ZvTest::PulseLock lock;
    PanelTest::FakeController controller;
    controller.Settings()->SetUserSystemAudioEnabled(false);
    auto provider = boost::make_shared<CaptureSourceSettingsProvider>();
    {
        MainWindow panel(provider, &controller, nullptr);
        panel.show();
        QComboBox* combo = panel.findChild<QComboBox*>("audioDevicesComboBox");
        EXPECT_TRUE(Names(combo).contains("Test Microphone"));
        EXPECT_FALSE(Names(combo).contains("PanelProbe"));

        ZvTest::PulseModule sink(
            "module-null-sink sink_name=zv_panel_probe sink_properties=device.description=PanelProbe");
        ASSERT_TRUE(sink.Loaded());
        QTRY_VERIFY_WITH_TIMEOUT(Names(combo).contains("PanelProbe"), 5000);

        sink.Unload();
        QTRY_VERIFY_WITH_TIMEOUT(!Names(combo).contains("PanelProbe"), 5000);
    }
}

// The sound server's own fallback: when the default input goes, the monitor
// of its default output becomes the default input. That monitor does not
// become the microphone; the microphone that comes back does again. (The
// test's microphone, like the one of the test run, is itself a monitor: of a
// sink nothing plays to, set as the default input.)
TEST_F(MainWindowPulseTest, AnUnpluggedMicrophoneLeavesNoMonitorInItsPlace)
{
    ZvTest::PulseLock lock;
    struct DefaultInputBack
    {
        ~DefaultInputBack() { ZvTest::Pactl("set-default-source zv_mic.monitor"); }
    } restore;
    const std::string load =
        "module-null-sink sink_name=zv_panel_mic sink_properties=device.description=PanelMicrophone";
    std::unique_ptr<ZvTest::PulseModule> mic(new ZvTest::PulseModule(load));
    ASSERT_TRUE(mic->Loaded());
    ZvTest::Pactl("set-default-source zv_panel_mic.monitor");

    PanelTest::FakeController controller;
    controller.Settings()->SetUserSystemAudioEnabled(false);
    controller.Settings()->SetUserAudioDeviceEnabled(true);
    controller.Settings()->SetUserAudioDeviceUids({"zv_panel_mic"});
    auto provider = boost::make_shared<CaptureSourceSettingsProvider>();
    auto microphone = [&] { return provider->providerByType(DEVICE_TYPE_MICROPHONE).name; };
    {
        MainWindow panel(provider, &controller, nullptr);
        QComboBox* combo = panel.findChild<QComboBox*>("audioDevicesComboBox");
        QTRY_COMPARE_WITH_TIMEOUT(microphone(), std::string("PanelMicrophone"), 5000);

        mic->Unload();
        QTRY_VERIFY_WITH_TIMEOUT(!Names(combo).contains("PanelMicrophone"), 5000);
        EXPECT_EQ("", microphone()) << "an output's monitor became the microphone";
        EXPECT_EQ("No microphone", combo->currentText());
        EXPECT_EQ(controller.Settings()->GetUserAudioDeviceUids(), QStringList{"zv_panel_mic"});

        mic.reset(new ZvTest::PulseModule(load));
        ASSERT_TRUE(mic->Loaded());
        QTRY_VERIFY_WITH_TIMEOUT(Names(combo).contains("PanelMicrophone"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(microphone(), std::string("PanelMicrophone"), 5000);
        EXPECT_EQ("PanelMicrophone", combo->currentText());
    }
}
