/*
 * Checks the area part of MainWindow. This covers the preset combo box and the width and height
 * boxes, and how they stay in step with the SelectAreaManager, the monitor provider and the saved
 * user area. It also covers where the panel is placed beside the area, arrow-key moves, refilling
 * after a language change, and how the panel is shown. The fixture sets a single 1920x1080 screen
 * and installs fake audio devices. It then builds the controller, its ActionController and a
 * SelectAreaManager over it, then the panel, and finds the three widgets by object name. TearDown
 * releases them in reverse order.
 */
#include "PanelTestSupport.h"

#include "UI/Area/AreaScreens.h"
#include "UI/Area/ModifyAreaWindow.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/MainWindow/MainWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <tuple>

using namespace Zolvex::Pindrel;

namespace {

class AreaController : public PanelTest::FakeController
{
public:
    SelectAreaManager* GetSelectAreaManager() override { return manager.get(); }
    // Beside the program, so the standard areas are found in the bundle.
    QString GetBundlePath() override { return QCoreApplication::applicationDirPath().section('/', 0, -3); }

    std::unique_ptr<SelectAreaManager> manager;
};

class PanelAreaTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // One 1920x1080 screen at index 0; every expected position below is computed against it.
        AreaScreens::SetLayout({QRect(0, 0, 1920, 1080)}, 0);
        devices = boost::make_shared<PanelTest::FakeAudioDevices>();
        AudioDeviceSource::SetCurrent(devices);
        controller.reset(new AreaController);
        actions.reset(new ActionController(nullptr));
        controller->actions = actions.get();
        // The manager takes the controller by reference. It is therefore built after the
        // controller and its actions are wired, and TearDown releases it before the controller.
        controller->manager.reset(new SelectAreaManager(*controller));
        provider = boost::make_shared<CaptureSourceSettingsProvider>();
        panel.reset(new MainWindow(provider, controller.get(), nullptr));
        // findChild returns null if no child has that object name.
        presets = panel->findChild<QComboBox*>("presetComboBox");
        width = panel->findChild<QSpinBox*>("widthSpinBox");
        height = panel->findChild<QSpinBox*>("heightSpinBox");
    }
    void TearDown() override
    {
        panel.reset();
        controller->manager.reset();
        controller.reset();
        actions.reset();
        AudioDeviceSource::SetCurrent(nullptr);
        AreaScreens::ResetLayout();
        SettingsFixture::TearDown();
    }

    boost::shared_ptr<PanelTest::FakeAudioDevices> devices;
    std::unique_ptr<AreaController> controller;
    std::unique_ptr<ActionController> actions;
    boost::shared_ptr<CaptureSourceSettingsProvider> provider;
    std::unique_ptr<MainWindow> panel;
    QComboBox* presets = nullptr;
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
};

} // namespace

TEST_F(PanelAreaTest, StartsWithTheDefaultAreaCentredAndGroupsInOrder)
{
    // The default 640x480 area is centred on the 1920x1080 screen: x = (1920 - 640) / 2 = 640, y =
    // (1080 - 480) / 2 = 300.
    EXPECT_EQ(panel->GetSelectedArea(), QRect(640, 300, 640, 480));
    EXPECT_EQ(controller->manager->SelectedArea(), QRect(640, 300, 640, 480));
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MONITOR).rect, QRect(640, 300, 640, 480));
    EXPECT_EQ(presets->currentText(), "640x480");
    EXPECT_EQ(width->value(), 640);
    EXPECT_EQ(height->value(), 480);

    QStringList headers;
    // Only the four group titles are collected, keeping their order in the combo box.
    for (int i = 0; i < presets->count(); ++i) {
        const QString t = presets->itemText(i);
        if (t == "Fullscreen" || t == "YouTube" || t == "Standard" || t == "Widescreen")
            headers << t;
    }
    EXPECT_EQ(headers, QStringList({"Fullscreen", "YouTube", "Standard", "Widescreen"}));
    // Within the list, 1920x1080 comes before 1024x768, which comes before 1680x1050.
    EXPECT_GT(presets->findText("1680x1050"), presets->findText("1024x768"));
    EXPECT_GT(presets->findText("1024x768"), presets->findText("1920x1080"));
}

TEST_F(PanelAreaTest, CustomRowExistsExactlyWhileNoPresetMatches)
{
    const struct
    {
        QRect area;
        QString current;
        bool custom;
    } steps[] = {
        {QRect(10, 20, 333, 222), "Custom", true},
        {QRect(10, 20, 334, 222), "Custom", true},
        {QRect(50, 60, 800, 600), "800x600", false}, // a preset size anywhere
        {QRect(560, 240, 800, 600), "800x600", false},
    };
    // Each step sets the area through the manager and expects the panel, combo box, size boxes and
    // saved user area to follow. Custom is present only while the size matches no preset, whatever
    // the position.
    for (const auto& s : steps) {
        controller->manager->SetSelectedArea(s.area);
        EXPECT_EQ(panel->GetSelectedArea(), s.area);
        EXPECT_EQ(presets->currentText(), s.current);
        EXPECT_EQ(presets->findText("Custom") >= 0, s.custom);
        EXPECT_EQ(width->value(), s.area.width());
        EXPECT_EQ(height->value(), s.area.height());
        EXPECT_EQ(controller->Settings()->GetUserCaptureSelectedArea(), s.area);
    }
    EXPECT_EQ(presets->count(), presets->findText("1680x1050") + 1) << "the separator went with the Custom row";
}

TEST_F(PanelAreaTest, SizeBoxesAndPresetsResizeTheArea)
{
    // A width change keeps the position and the height: 640x480 at (640, 300) becomes 1000x480 at
    // the same point.
    width->setValue(1000);
    EXPECT_EQ(controller->manager->SelectedArea(), QRect(640, 300, 1000, 480));
    EXPECT_EQ(panel->GetSelectedArea(), QRect(640, 300, 1000, 480));
    presets->setCurrentIndex(presets->findText("320x240"));
    EXPECT_EQ(controller->manager->SelectedArea().size(), QSize(320, 240));
    EXPECT_EQ(width->value(), 320);
}

TEST_F(PanelAreaTest, PanelGoesBesideTheArea)
{
    panel->setMinimumSize(0, 0);
    // The frame margins are subtracted so that the outer frame is exactly 400x120, the size the
    // expected points assume.
    const QSize margins = panel->frameGeometry().size() - panel->size();
    panel->setFixedSize(QSize(400, 120) - margins);
    ASSERT_EQ(panel->frameGeometry().size(), QSize(400, 120));
    const struct
    {
        QRect area;
        QPoint expected;
    } cases[] = {
        {QRect(QPoint(100, 100), QPoint(739, 579)), QPoint(340, 587)},  // below
        {QRect(QPoint(100, 600), QPoint(739, 1079)), QPoint(747, 960)}, // right
        {QRect(QPoint(1500, 600), QPoint(1919, 1079)), QPoint(1093, 960)}, // left
        {QRect(QPoint(0, 0), QPoint(1919, 1079)), QPoint(1513, 953)},   // inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel->CalculateWindowPosition(c.area), c.expected) << c.area.x() << "," << c.area.y();
}

TEST_F(PanelAreaTest, CancelledSelectionRestoresThePreviousTarget)
{
    const Provider before = provider->providerByType(DEVICE_TYPE_MONITOR);
    controller->manager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Select);
    // An empty Provider is how a cancelled selection arrives. The mode goes from Select back to
    // Modify, and the target and area keep their earlier values.
    panel->OnAreaDidSelected(Provider());
    EXPECT_EQ(controller->manager->CurrentAreaMode(), SelectAreaManager::AreaMode::Modify);
    EXPECT_EQ(provider->providerByType(DEVICE_TYPE_MONITOR).rect, before.rect);
    EXPECT_EQ(controller->manager->SelectedArea(), before.rect);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(PanelAreaTest, GroupTitlesAreNoAreas)
{
    const QRect before = panel->GetSelectedArea();
    // A title other than the full screen's leaves the area as it was.
    presets->setCurrentIndex(presets->findText("YouTube"));
    EXPECT_EQ(panel->GetSelectedArea(), before);
    EXPECT_EQ(presets->currentText(), "640x480");
    EXPECT_EQ(presets->findText("Custom"), -1);
    // The full screen's title stands for the full screen.
    presets->setCurrentIndex(presets->findText("Fullscreen"));
    // The full screen's title moves the selection one row down and sets the whole 1920x1080
    // screen.
    EXPECT_EQ(presets->currentIndex(), presets->findText("Fullscreen") + 1);
    EXPECT_EQ(controller->manager->SelectedArea(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(width->value(), 1920);
    EXPECT_EQ(height->value(), 1080);
    EXPECT_EQ(std::get<0>(panel->GetScreenTypeIdAndWindowSize()), 0) << "a full-screen area";
}

TEST_F(PanelAreaTest, ArrowKeysMoveTheAreaOnlyWhileItIsModified)
{
    const QRect start = controller->manager->SelectedArea();
    const struct
    {
        Qt::Key key;
        QPoint by;
    } keys[] = {{Qt::Key_Left, {-1, 0}}, {Qt::Key_Up, {0, -1}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Down, {0, 1}}};
    // Each arrow moves the area by one pixel. Left, Up, Right and Down together cancel out, so the
    // area ends where it started.
    for (const auto& k : keys) {
        const QRect before = controller->manager->SelectedArea();
        QTest::keyClick(panel.get(), k.key);
        EXPECT_EQ(controller->manager->SelectedArea(), before.translated(k.by)) << k.key;
    }
    EXPECT_EQ(controller->manager->SelectedArea(), start);
    controller->manager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Paused);
    // The area is read after returning to Modify. It must still be at start, so the Left press in
    // Paused mode moved nothing.
    QTest::keyClick(panel.get(), Qt::Key_Left);
    controller->manager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
    EXPECT_EQ(controller->manager->SelectedArea(), start);
}

TEST_F(PanelAreaTest, PresetsAreFilledAgainWhenTheLanguageChanges)
{
    const int rows = presets->count();
    // The rows are cleared first, so the count can match only if the language change refilled
    // them; the selection and area must also come back.
    presets->clear();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(panel.get(), &change);
    EXPECT_EQ(presets->count(), rows);
    EXPECT_EQ(presets->currentText(), "640x480");
    EXPECT_EQ(panel->GetSelectedArea(), QRect(640, 300, 640, 480));
}

TEST_F(PanelAreaTest, FirstShowPlacesThePanelBesideTheArea)
{
    // Precondition: no saved geometry, so the first show computes the place.
    ASSERT_TRUE(controller->Settings()->GetMainWindowGeometry().geometry.isEmpty());
    panel->show();
    EXPECT_EQ(panel->pos(), panel->CalculateWindowPosition(panel->GetSelectedArea()));
    // Placed once: the user's own place stays on the next show.
    panel->hide();
    panel->move(20, 30);
    panel->show();
    // A hidden panel moved by hand keeps that place when shown again in the normal state.
    EXPECT_EQ(panel->pos(), QPoint(20, 30));
}

// Whatever state the panel was left in while hidden (a restored state, a
// window command), it is shown at its normal size, placed beside the area.
TEST_F(PanelAreaTest, ShowingThePanelMakesItNormal)
{
    const Qt::WindowStates unusual = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    // Unlike a plain hide and show, a panel left minimized, maximized or full screen while hidden
    // is reset to normal and placed beside the area again.
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized, Qt::WindowFullScreen}) {
        SCOPED_TRACE(state);
        panel->hide();
        panel->setWindowState(state);
        panel->show();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->windowState() & unusual, Qt::WindowNoState);
        EXPECT_EQ(panel->pos(), panel->CalculateWindowPosition(panel->GetSelectedArea()));
    }
}
