/*
 * Checks MainWindow's non-audio behaviour: the idle and recording faces, the duration display and
 * limit, the pause, stop and cancel buttons, geometry, option-button looks and the pop-up
 * placement helper. The fixture installs a fake device source and a fake controller whose calls,
 * tray texts and volumes are logged, and MakePanel builds each panel with a fresh provider. Looks
 * are compared through the "SubStyle" widget style, where an empty string is the plain look.
 * Anything driven by the panel's timers is awaited with QTRY_ macros, which keep the event loop
 * running until the check passes or times out.
 */
#include "PanelTestSupport.h"

#include "UI/MainWindow/CursorOptionsWidget.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/MainWindow/TimerOptionsWidget.h"
#include "Utils/WidgetStyle.h"

#include <Zolvex/App/AlertBox.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;
using PanelTest::FakeAudioDevices;
using PanelTest::FakeController;

namespace {

// Fixture with the same ownership as the audio tests: the panel holds raw pointers to the
// controller, so it must be destroyed first.
class MainWindowTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        devices = boost::make_shared<FakeAudioDevices>();
        // Installed before any panel exists, so panels built here enumerate the fake devices.
        AudioDeviceSource::SetCurrent(devices);
        controller.reset(new FakeController);
    }
    // Destroys the panel before the controller and the device source it uses, and clears the alert
    // answerer so a captured lambda cannot outlive its test.
    void TearDown() override
    {
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        panel.reset();
        controller.reset();
        AudioDeviceSource::SetCurrent(nullptr);
        SettingsFixture::TearDown();
    }
    // A new provider on each call, so a rebuilt panel starts with no slots left over from the
    // previous one.
    void MakePanel()
    {
        provider = boost::make_shared<CaptureSourceSettingsProvider>();
        panel.reset(new MainWindow(provider, controller.get(), nullptr));
    }
    // Looks a child up by object name; the result is null when there is no such child.
    template <class T> T* Child(const char* name) { return panel->findChild<T*>(name); }
    // The child's SubStyle value, for example "Enabled", "Recording", "Pause" or "".
    QString Look(const char* name) { return Zolvex::Util::GetWidgetStyle(Child<QWidget>(name), "SubStyle"); }

    boost::shared_ptr<FakeAudioDevices> devices;
    std::unique_ptr<FakeController> controller;
    boost::shared_ptr<CaptureSourceSettingsProvider> provider;
    std::unique_ptr<MainWindow> panel;
};

} // namespace

TEST_F(MainWindowTest, ConstructionShowsTheIdleFaceAndTheOptionLooksOfTheSettings)
{
    struct Row { bool cursor; bool keystrokes; const char* cursorLook; const char* keystrokesLook; };
    // Both settings on gives "Enabled" on the cursor and keystroke buttons; both off gives the
    // plain look. The timer button is plain in both rows.
    const Row rows[] = {{true, true, "Enabled", "Enabled"}, {false, false, "", ""}};
    for (const Row& row : rows) {
        controller->Settings()->SetShowCursor(row.cursor);
        controller->Settings()->SetRecordKeystrokes(row.keystrokes);
        MakePanel();
        // Shown first, because isVisible is false for every child of a window that was never
        // shown.
        panel->show();
        EXPECT_TRUE(Child<QWidget>("defaultMainWidget")->isVisible());
        EXPECT_FALSE(Child<QWidget>("capturingMainWidget")->isVisible());
        EXPECT_EQ(Zolvex::Util::GetWidgetStyle(panel.get(), "SubStyle"), "");
        EXPECT_EQ(Look("timerOptionsToolButton"), "");
        EXPECT_EQ(Look("cursorOptionsToolButton"), row.cursorLook);
        EXPECT_EQ(Look("recordKeystrokesToolButton"), row.keystrokesLook);
        EXPECT_EQ(panel->objectName(), "MainWindow");
        EXPECT_EQ(panel->metaObject()->className(), std::string("Zolvex::Pindrel::MainWindow"));
        panel.reset();
    }
}

TEST_F(MainWindowTest, ModesSwitchFacesAndLooks)
{
    MakePanel();
    panel->show();
    struct Row { MainWindowMode mode; bool idleFace; bool recordingFace; const char* look; };
    const Row rows[] = {
        {Starting, false, true, "Recording"},
        {Recording, false, true, "Recording"},
        {Idle, true, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.mode));
        // Rows run in order on one panel: Starting, then Recording, then back to Idle.
        panel->SetMainWindowMode(row.mode);
        EXPECT_EQ(panel->GetMainWindowMode(), row.mode);
        EXPECT_EQ(Child<QWidget>("defaultMainWidget")->isVisible(), row.idleFace);
        EXPECT_EQ(Child<QWidget>("capturingMainWidget")->isVisible(), row.recordingFace);
        EXPECT_EQ(Zolvex::Util::GetWidgetStyle(panel.get(), "SubStyle"), row.look);
        // Starting shows the recording face disabled, resets the duration to 00:00:00 and puts the
        // pause button in its Pause look.
        if (row.mode == Starting) {
            EXPECT_FALSE(Child<QWidget>("capturingMainWidget")->isEnabled());
            EXPECT_EQ(Child<QLabel>("durationValue")->text(), "00:00:00");
            EXPECT_EQ(Look("pauseCapturingPushButton"), "Pause");
            EXPECT_EQ(Child<QToolButton>("pauseCapturingPushButton")->text(), "Pause");
        }
        if (row.mode == Recording) {
            // The recording face wakes up a second later, without blocking the loop.
            EXPECT_FALSE(Child<QWidget>("capturingMainWidget")->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(Child<QWidget>("capturingMainWidget")->isEnabled(), 3000);
        }
    }
}

TEST_F(MainWindowTest, DurationLimitStopsAtTheFirstTickAtOrPastTheLimit)
{
    MakePanel();
    // Example: a limit of 1 with durations of 59999 and 60000 ms shows that the unit is minutes
    // and that reaching the limit exactly is enough to stop.
    panel->m_timerOptionsWidget->SetDurationLimit(1);
    panel->m_timerOptionsWidget->SetDurationLimitEnabled(true);
    controller->capturing = true;
    controller->durationMs = 59999;
    panel->SetMainWindowMode(Recording);
    // Waiting for two duration reads makes sure at least one full tick passed below the limit.
    QTRY_VERIFY_WITH_TIMEOUT(controller->durationReads >= 2, 3000);
    // 59999 ms is shown truncated as 00:00:59, and nothing is stopped.
    EXPECT_EQ(Child<QLabel>("durationValue")->text(), "00:00:59");
    EXPECT_TRUE(controller->calls.empty());

    controller->durationMs = 60000;
    // At 60000 ms exactly one stop call is made, and the display shows 00:01:00.
    QTRY_COMPARE_WITH_TIMEOUT(controller->calls.size(), size_t(1), 3000);
    EXPECT_EQ(controller->calls[0], "stop@6");
    EXPECT_EQ(Child<QLabel>("durationValue")->text(), "00:01:00");
}

TEST_F(MainWindowTest, StatusBarItemShowsTheRecordingTime)
{
    MakePanel();
    panel->SetMainWindowMode(Starting);
    // Entering Starting already pushes 00:00:00 to the status-bar item.
    ASSERT_FALSE(controller->tray.texts.empty());
    EXPECT_EQ(controller->tray.texts.back(), "00:00:00");
    controller->capturing = true;
    // 83000 ms is one minute 23 seconds, so both the tray item and the label should read 00:01:23.
    controller->durationMs = 83000;
    panel->SetMainWindowMode(Recording);
    QTRY_VERIFY_WITH_TIMEOUT(controller->tray.texts.back() == "00:01:23", 3000);
    EXPECT_EQ(Child<QLabel>("durationValue")->text(), "00:01:23");
}

TEST_F(MainWindowTest, RecordGivesExactlyOneVolumeCallAtFullVolume)
{
    MakePanel();
    // Set above 100 so the reset done by the record button is visible.
    Child<QSlider>("capturingVolumeSlider")->setValue(150);
    // Cleared so that only the calls caused by the click are counted.
    controller->volumes.clear();
    QTest::mouseClick(Child<QToolButton>("startRecordingPushButton"), Qt::LeftButton);
    // Starting a recording sets the volume to 100 with one call, moves the slider there and makes
    // one start call.
    EXPECT_EQ(controller->volumes, std::vector<int>{100});
    EXPECT_EQ(controller->calls, std::vector<std::string>{"start@1"});
    EXPECT_EQ(Child<QSlider>("capturingVolumeSlider")->value(), 100);
}

TEST_F(MainWindowTest, PauseButtonFollowsTheRecordingState)
{
    // Not capturing: a click does nothing. Capturing: the click pauses or resumes depending on the
    // controller's paused flag.
    struct Row { bool capturing; bool paused; std::vector<std::string> calls; };
    const Row rows[] = {
        {false, false, {}},
        {true, false, {"pause@1"}},
        {true, true, {"resume@1"}},
    };
    MakePanel();
    panel->SetMainWindowMode(Starting);
    // Enabled by hand, because Starting leaves the recording face disabled.
    Child<QWidget>("capturingMainWidget")->setEnabled(true);
    for (const Row& row : rows) {
        controller->calls.clear();
        controller->capturing = row.capturing;
        controller->paused = row.paused;
        QTest::mouseClick(Child<QToolButton>("pauseCapturingPushButton"), Qt::LeftButton);
        EXPECT_EQ(controller->calls, row.calls);
    }
    // OnPause and OnResume switch the button's look, text and tooltip between Pause and Resume.
    panel->OnPause();
    EXPECT_EQ(Look("pauseCapturingPushButton"), "Resume");
    EXPECT_EQ(Child<QToolButton>("pauseCapturingPushButton")->text(), "Resume");
    panel->OnResume();
    EXPECT_EQ(Look("pauseCapturingPushButton"), "Pause");
    EXPECT_EQ(Child<QToolButton>("pauseCapturingPushButton")->toolTip(), "Pause recording");
}

TEST_F(MainWindowTest, CancelAsksAndDeletesOnlyWhenConfirmed)
{
    struct Row { QMessageBox::StandardButton answer; std::vector<std::string> calls; };
    // The pause call comes first in both rows; only the Ok answer adds the stop-and-delete call.
    const Row rows[] = {
        {QMessageBox::Ok, {"pause@0", "stop+delete@1"}},
        {QMessageBox::Cancel, {"pause@0"}},
    };
    MakePanel();
    panel->SetMainWindowMode(Starting);
    Child<QWidget>("capturingMainWidget")->setEnabled(true);
    for (const Row& row : rows) {
        controller->calls.clear();
        QString text;
        QString okText;
        // Records the question and its Ok button text, then presses the row's answer.
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            text = box.text();
            okText = box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok)->text() : QString();
            return box.button(row.answer);
        });
        QTest::mouseClick(Child<QToolButton>("deleteVideoPushButton"), Qt::LeftButton);
        EXPECT_EQ(controller->calls, row.calls);
        EXPECT_EQ(text, "The recording will be permanently deleted.");
        EXPECT_EQ(okText, "Delete");
    }
}

TEST_F(MainWindowTest, StopAndCloseReachTheController)
{
    MakePanel();
    panel->show();
    panel->SetMainWindowMode(Starting);
    Child<QWidget>("capturingMainWidget")->setEnabled(true);
    // Stop, then closing the window; the calls are logged in that order as "stop@1" and "quit".
    QTest::mouseClick(Child<QToolButton>("stopCapturingPushButton"), Qt::LeftButton);
    panel->close();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"stop@1", "quit"}));
}

TEST_F(MainWindowTest, GeometryIsSavedAndRestored)
{
    MakePanel();
    panel->show();
    panel->setGeometry(120, 80, 700, 160);
    // Writes the geometry to the settings, which must then hold a non-empty value.
    panel->SaveGeometry();
    EXPECT_FALSE(controller->Settings()->GetMainWindowGeometry().geometry.isEmpty());
    // The first panel is destroyed, so the restored size can only come from the settings.
    panel.reset();

    MakePanel();
    panel->RestoreGeometry();
    panel->show();
    EXPECT_EQ(panel->size(), QSize(700, 160));
}

// Recording takes the window to its face's size and back; a panel placed at
// the screen's corner while recording is whole on the screen again when idle,
// whether it stayed shown (a cancelled recording) or was hidden behind the
// review window and shown later.
TEST_F(MainWindowTest, RecordingFaceTakesItsOwnSizeAndIdleGivesTheUsersBack)
{
    // Both cases: the window stays shown at the stop, or is hidden and shown again afterwards.
    for (const bool hiddenAtStop : {false, true}) {
        SCOPED_TRACE(hiddenAtStop ? "hidden at the stop" : "shown at the stop");
        MakePanel();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        // 60 by 30 larger than the size hint, so the recording face's own size is clearly smaller
        // than the idle size.
        panel->setGeometry(QRect(free.topLeft() + QPoint(20, 20), panel->sizeHint() + QSize(60, 30)));
        const QSize idle = panel->size();
        controller->capturing = true;
        for (auto mode : {Starting, Recording}) {
            panel->SetMainWindowMode(mode);
            // Each recording mode resizes the window to its size hint.
            QTRY_COMPARE(panel->size(), panel->sizeHint());
            EXPECT_LT(panel->width(), idle.width());
        }
        const QSize frame = panel->frameGeometry().size();
        // Puts the frame flush against the bottom-right corner of the free area. Example: free
        // area 1920x1040 at 0,0 with a 400x100 frame moves it to 1520,940, which is still inside;
        // at the larger idle size it would overflow.
        panel->move(free.bottomRight() - QPoint(frame.width(), frame.height()) + QPoint(1, 1));
        if (hiddenAtStop)
            panel->hide();
        controller->capturing = false;
        panel->SetMainWindowMode(Idle);
        panel->show();
        // The idle size returns, and the window is moved so that its frame is back inside the free
        // area.
        QTRY_COMPARE(panel->size(), idle);
        QTRY_VERIFY(free.contains(panel->frameGeometry()));
        panel.reset();
    }
}

TEST_F(MainWindowTest, OptionButtonLooksFollowTheSettings)
{
    MakePanel();
    controller->Settings()->SetShowCursor(true);
    controller->Settings()->SetRecordKeystrokes(false);
    // The timer pop-up's switch goes to the settings, whose observer sets the look.
    panel->m_timerOptionsWidget->SetDurationLimitEnabled(true);
    EXPECT_EQ(Look("timerOptionsToolButton"), "Enabled");
    controller->Settings()->SetShowCursor(false);
    EXPECT_EQ(Look("cursorOptionsToolButton"), "");
    // Another key leaves the three alone.
    controller->Settings()->SetHighlightClicks(true);
    EXPECT_EQ(Look("timerOptionsToolButton"), "Enabled");
    EXPECT_EQ(Look("cursorOptionsToolButton"), "");
    EXPECT_EQ(Look("recordKeystrokesToolButton"), "");

    // The keystroke button asks the controller for the opposite of the setting.
    QTest::mouseClick(Child<QToolButton>("recordKeystrokesToolButton"), Qt::LeftButton);
    // Keystrokes were off, so the click asks the controller to turn them on, and the look then
    // follows.
    EXPECT_EQ(controller->calls, std::vector<std::string>{"keystrokes:on"});
    EXPECT_EQ(Look("recordKeystrokesToolButton"), "Enabled");
}

TEST_F(MainWindowTest, CursorPopupLoadsTheSettingsAndWritesAllTenBack)
{
    MakePanel();
    panel->show();
    auto s = controller->Settings();
    s->SetShowCursor(true);
    s->SetHighlightCursor(true);
    s->SetHighlightCursorSize(44);
    s->SetHighlightClicksColorLeft(QColor(1, 2, 3, 255));
    // The click opens the cursor pop-up as a child of the panel, loaded from the current settings.
    QTest::mouseClick(Child<QToolButton>("cursorOptionsToolButton"), Qt::LeftButton);
    auto* popup = panel->findChild<CursorOptionsWidget*>();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->IsCursorHighlightEnabled());
    EXPECT_EQ(popup->GetCursorHighlightSize(), 44);
    EXPECT_EQ(popup->GetLeftClicksHighlightColor(), QColor(1, 2, 3, 255));

    // One user change writes every value, the unchanged ones as they are.
    struct Log : Zolvex::App::ISettingsManagerObserver
    {
        std::vector<std::string> keys;
        // Logs the key of every setting change of each kind, so the test can see which values one
        // click writes.
        void SettingChangedBool(const std::string& k, bool, const boost::optional<bool>&) override { keys.push_back(k); }
        void SettingChangedInt(const std::string& k, int, const boost::optional<int>&) override { keys.push_back(k); }
        void SettingChangedString(const std::string& k, const std::string&,
                                  const boost::optional<std::string>&) override { keys.push_back(k); }
    } log;
    // Observes the user settings only around the single click, so earlier writes are not logged.
    user->AddObserver(&log);
    popup->findChild<QCheckBox*>("clicksHighlightCheckBox")->click();
    user->RemoveObserver(&log);
    EXPECT_TRUE(s->IsHighlightClicks());
    EXPECT_EQ(s->GetHighlightCursorSize(), 44);
    // A set, so keys written more than once count once; the unchanged values, such as show-cursor,
    // must be among the keys written.
    std::set<std::string> written(log.keys.begin(), log.keys.end());
    for (const std::string& key : {IGeneralSettingsController::keyShowCursor, IGeneralSettingsController::keyHighlightCursor,
                                   IGeneralSettingsController::keyHighlightClicks,
                                   IGeneralSettingsController::keyUseClickSounds})
        EXPECT_TRUE(written.count(key)) << key;
}

// A 300x200 pop-up goes to the right of and below the pointer when it fits; otherwise it flips
// left and/or above. Example: a pointer at y 1000 gives 1000 + 200 > 1080, so the top becomes 1000
// - 200 = 800. At x 1620, 1620 + 300 = 1920 touches the edge and counts as not fitting, while 1619
// fits.
TEST_F(MainWindowTest, PopupPlacementBesideThePointer)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    const QSize size(300, 200);
    struct Row { QRect screen; QPoint pointer; bool fits; QPoint corner; };
    const Row rows[] = {
        {screen, QPoint(100, 100), true, QPoint(100, 100)},     // right-below
        {screen, QPoint(100, 1000), true, QPoint(100, 800)},    // right-above
        {screen, QPoint(1800, 100), true, QPoint(1500, 100)},   // left-below
        {screen, QPoint(1900, 1070), true, QPoint(1600, 870)},  // left-above
        {screen, QPoint(1620, 100), true, QPoint(1320, 100)},   // exactly as wide as the room: not right
        {screen, QPoint(1619, 100), true, QPoint(1619, 100)},
        {second, QPoint(2000, 50), true, QPoint(2000, 50)},
        {QRect(0, 0, 200, 100), QPoint(50, 50), false, QPoint()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pointer.x());
        QPoint corner;
        // The return value says whether any placement fits; corner is only checked when it does,
        // as with the 200x100 screen, which fits none.
        EXPECT_EQ(MainWindow::PopupPosition(row.screen, row.pointer, size, &corner), row.fits);
        if (row.fits)
            EXPECT_EQ(corner, row.corner);
    }
}
