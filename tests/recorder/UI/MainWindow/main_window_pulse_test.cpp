// The panel on the private sound server: a device that appears while the
// panel is open is offered at once.
#include "PulseTestSupport.h"

#include "settings_fixture.h"

#include "ApplicationController/IMainController.h"
#include "PanelTestSupport.h"
#include "UI/MainWindow/MainWindow.h"

#include <QComboBox>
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
