/*
 * Checks MainMenuBar on a MainWindow's menu bar: the order and names of its entries, the
 * FakeController command each entry sends, when entries are enabled or ticked, their shortcuts and
 * the Open Captured File flow. The fixture installs a fake audio source, then builds the
 * controller, panel, bar and an idle ActionController, and hands that ActionController back to the
 * controller so GetActionController works. The project dialog is replaced by ChooseProject, which
 * records its arguments in globals and returns g_chosen. TearDown takes everything down in reverse
 * order.
 */
#include "PanelTestSupport.h"

#include "ApplicationController/MainMenuBar.h"
#include "UI/MainWindow/MainWindow.h"

#include <Zolvex/App/CustomizationManager.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;
using PanelTest::FakeAudioDevices;
using PanelTest::FakeController;

namespace {

// ChooseProject is installed as a plain function, so it reports through these globals. Only
// g_asked is reset per test; the others keep their last values.
QString g_chosen;
QString g_caption;
QString g_folder;
QString g_filter;
int g_asked = 0;

QString ChooseProject(QWidget*, const QString& caption, const QString& folder, const QString& filter)
{
    ++g_asked;
    g_caption = caption;
    g_folder = folder;
    g_filter = filter;
    // Returning an empty g_chosen is how the tests model a cancelled dialog.
    return g_chosen;
}

class MainMenuBarTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The audio source is installed before the MainWindow is built, and cleared only in
        // TearDown after the panel is gone.
        AudioDeviceSource::SetCurrent(boost::make_shared<FakeAudioDevices>());
        controller.reset(new FakeController);
        panel.reset(new MainWindow(boost::make_shared<CaptureSourceSettingsProvider>(), controller.get(), nullptr));
        bar.reset(new MainMenuBar(panel->GetQMenuBar(), controller.get()));
        actions.reset(new ActionController(bar.get()));
        actions->SetStateIdle();
        controller->actions = actions.get();
        MainMenuBar::SetProjectChooser(&ChooseProject);
        g_asked = 0;
    }
    void TearDown() override
    {
        // The chooser is unset first. Objects go in reverse order of creation, the controller
        // last, since the panel, bar and actions were all given its pointer.
        MainMenuBar::SetProjectChooser(nullptr);
        actions.reset();
        bar.reset();
        panel.reset();
        controller.reset();
        AudioDeviceSource::SetCurrent(nullptr);
        SettingsFixture::TearDown();
    }
    // Index 0 is the application menu; 1 to 4 are Capture, Effects, Window and Help, as
    // EntriesInTheirOrder checks.
    QMenu* Menu(int index) { return panel->GetQMenuBar()->actions().at(index)->menu(); }
    QAction* Item(int menu, int item) { return Menu(menu)->actions().at(item); }

    std::unique_ptr<FakeController> controller;
    std::unique_ptr<MainWindow> panel;
    std::unique_ptr<MainMenuBar> bar;
    std::unique_ptr<ActionController> actions;
};

} // namespace

TEST_F(MainMenuBarTest, EntriesInTheirOrder)
{
    struct Row { int menu; std::vector<const char*> names; };
    // An empty name marks a separator. The check below compares its first character with the
    // terminator rather than the whole string.
    const Row rows[] = {
        {0, {"actionAbout_Zolvex_Pindrel", "actionPreferences", "actionFAQ_mac", "", "actionGet_More_Zolvex_Software_mac",
             "", "actionCheck_for_Updates", "", "actionHide_Zolvex_Pindrel", "actionHide_Others", "",
             "actionQuit_Zolvex_Pindrel"}},
        {1, {"actionSelect_an_area_to_capture", "", "actionStart_Recording", "actionStop_Recording",
             "actionTake_a_Screenshot", "", "actionOpen_Captured_File", "", "actionClose_Window"}},
        {2, {"actionRecord_keystrokes", "", "actionShow_cursor", "", "actionUse_mouse_click_sound",
             "actionHighlight_clicks", "actionHighligtht_cursor"}},
        {3, {"actionMinimize", "actionZoom", "", "actionBring_All_to_Front", ""}},
    };
    for (const Row& row : rows) {
        const QList<QAction*> items = Menu(row.menu)->actions();
        // ASSERT ends the test on a count mismatch, so row.names[i] below is never read past its
        // end.
        ASSERT_EQ(items.size(), int(row.names.size())) << row.menu;
        for (int i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->isSeparator(), *row.names[i] == '\0') << row.menu << "," << i;
            if (!items[i]->isSeparator())
                EXPECT_EQ(items[i]->objectName(), row.names[i]);
        }
    }
    const QStringList titles = {"Capture", "Effects", "Window", "Help"};
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(Menu(i + 1)->title(), titles[i]);
    // The bar stays inside the panel here.
    EXPECT_EQ(panel->GetQMenuBar()->parentWidget(), panel.get());
}

TEST_F(MainMenuBarTest, EachCommandReachesTheController)
{
    struct Row { int menu; int item; std::string call; };
    const Row rows[] = {
        {0, 0, "about"}, {0, 1, "settings:-1"}, {0, 6, "updates"}, {0, 11, "request quit"},
        {1, 0, "select"}, {1, 2, "start@2"}, {1, 3, "stop@2"}, {1, 4, "screenshot@2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        controller->calls.clear();
        // Each entry is force-enabled first, because some start greyed in the idle state, and this
        // test is about routing only.
        Item(row.menu, row.item)->setEnabled(true);
        Item(row.menu, row.item)->trigger();
        // Each trigger must yield exactly one call. "settings:-1" is the settings dialog asked for
        // page -1; "start@2" is StartCapture with sender 2.
        EXPECT_EQ(controller->calls, std::vector<std::string>{row.call});
    }
    controller->calls.clear();
    // Record keystrokes starts unticked, so one trigger reaches SetEnabledRecordKeystrokes(true).
    Item(2, 0)->trigger();
    EXPECT_EQ(controller->calls, std::vector<std::string>{"keystrokes:on"});
}

// Without an update feed the update check is offered disabled, as every
// entry without a target; with one it is offered.
TEST_F(MainMenuBarTest, TheUpdateCheckIsOfferedOnlyWithAnUpdateFeed)
{
    EXPECT_FALSE(Item(0, 6)->isEnabled());
    QFile custom(dir.filePath("Custom.ini"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
    // The customization file goes into the fixture's folder, and the manager is pointed at that
    // folder before it is installed on the application.
    custom.write("[General]\nUPDATE_FEED_URL=https://updates.example.invalid/feed\n");
    custom.close();
    auto customization = boost::make_shared<Zolvex::App::CustomizationManager>(Zolvex::App::QStringToPath(dir.path()));
    customization->InitSettings();
    app->SetCustomizationManager(customization);
    // A fresh panel and bar are built after the customization is in place, and the assertion reads
    // this new bar's update entry.
    MainWindow other(boost::make_shared<CaptureSourceSettingsProvider>(), controller.get(), nullptr);
    MainMenuBar withFeed(other.GetQMenuBar(), controller.get());
    EXPECT_TRUE(other.GetQMenuBar()->actions().at(0)->menu()->actions().at(6)->isEnabled());
}

TEST_F(MainMenuBarTest, EffectEntriesWriteTheSettingsAndTheCursorGreysItsDependents)
{
    auto s = controller->Settings();
    s->SetShowCursor(true);
    // These three start unticked, so one trigger each sets the matching setting to true.
    Item(2, 4)->trigger();
    Item(2, 5)->trigger();
    Item(2, 6)->trigger();
    EXPECT_TRUE(s->IsUseClickSounds());
    EXPECT_TRUE(s->IsHighlightClicks());
    EXPECT_TRUE(s->IsHighlightCursor());

    // Emitting aboutToShow makes the menu refresh its ticks and enabled states from the settings.
    // The last check shows this for a change made outside the menu.
    emit Menu(2)->aboutToShow();
    EXPECT_TRUE(Item(2, 2)->isChecked());
    Item(2, 2)->trigger(); // untick Show mouse cursor
    EXPECT_FALSE(s->IsShowCursor());
    // The greying follows the untick at once, without a new aboutToShow.
    for (int item : {4, 5, 6})
        EXPECT_FALSE(Item(2, item)->isEnabled()) << item;
    Item(2, 2)->trigger();
    emit Menu(2)->aboutToShow();
    for (int item : {4, 5, 6})
        EXPECT_TRUE(Item(2, item)->isEnabled()) << item;

    // The menu follows settings changed elsewhere.
    s->SetHighlightClicks(false);
    emit Menu(2)->aboutToShow();
    EXPECT_FALSE(Item(2, 5)->isChecked());
}

TEST_F(MainMenuBarTest, RecordingEntriesCarryTheHotkeysAndStopStartsGrey)
{
    // Stop is greyed in the idle state the fixture set. Start and Stop both carry the start/stop
    // hotkey.
    EXPECT_FALSE(Item(1, 3)->isEnabled());
    EXPECT_EQ(Item(1, 2)->shortcut(), QKeySequence("Ctrl+Alt+2"));
    EXPECT_EQ(Item(1, 3)->shortcut(), QKeySequence("Ctrl+Alt+2"));
    EXPECT_EQ(Item(1, 4)->shortcut(), QKeySequence("Ctrl+Alt+3"));
    controller->Settings()->SetGlobalHotkeyStartStopCapture("Ctrl+Shift+R");
    controller->Settings()->SetGlobalHotkeyTakeScreenshot("");
    // UpdateShortcuts applies the new hotkeys. An empty hotkey leaves Take a Screenshot with no
    // shortcut.
    bar->UpdateShortcuts(*controller->Settings());
    EXPECT_EQ(Item(1, 2)->shortcut(), QKeySequence("Ctrl+Shift+R"));
    EXPECT_EQ(Item(1, 3)->shortcut(), QKeySequence("Ctrl+Shift+R"));
    EXPECT_TRUE(Item(1, 4)->shortcut().isEmpty());
}

TEST_F(MainMenuBarTest, WindowEntriesOnlyForOurWindows)
{
    // Of these three, only the panel is accepted; a null pointer and an unrelated widget are
    // refused.
    EXPECT_TRUE(bar->canManipulateWithWidget(panel.get()));
    EXPECT_FALSE(bar->canManipulateWithWidget(nullptr));
    QWidget other;
    EXPECT_FALSE(bar->canManipulateWithWidget(&other));

    // No active window of ours: Exit, Minimize and Zoom grey, and Exit does nothing.
    emit Menu(3)->aboutToShow();
    EXPECT_FALSE(Item(3, 0)->isEnabled());
    EXPECT_FALSE(Item(3, 1)->isEnabled());
    EXPECT_FALSE(Item(1, 8)->isEnabled());

    panel->show();
    QApplication::setActiveWindow(panel.get());
    // Activation can arrive later than the call, so QTRY_COMPARE waits for it before the menu is
    // refreshed.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(panel.get()));
    emit Menu(3)->aboutToShow();
    EXPECT_TRUE(Item(3, 0)->isEnabled());
    EXPECT_FALSE(Item(3, 1)->isEnabled()); // Zoom is for the review window
    EXPECT_TRUE(Item(1, 8)->isEnabled());
}

TEST_F(MainMenuBarTest, OpenCapturedFileAsksForAProjectFolder)
{
    controller->Settings()->SetProjectsFolderPath(dir.filePath("projects"));
    g_chosen = dir.filePath("projects/PindrelProject1.zpnproj");
    // Expects one dialog with the caption and filter checked below, then the close notification,
    // then a load of the chosen path.
    Item(1, 6)->trigger();
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(g_caption, "Open Project");
    EXPECT_EQ(g_filter, "Zolvex Pindrel files (*.zpnproj)");
    EXPECT_EQ(controller->calls,
              (std::vector<std::string>{"before-close", "load:" + g_chosen.toStdString()}));

    // Cancelled: the notification went out, nothing is loaded.
    controller->calls.clear();
    g_chosen.clear();
    Item(1, 6)->trigger();
    EXPECT_EQ(controller->calls, std::vector<std::string>{"before-close"});

    // Blocked by the action states: no dialog, no notification.
    controller->calls.clear();
    actions->SetStateCapture();
    Item(1, 6)->setEnabled(true);
    Item(1, 6)->trigger();
    // g_asked stays at 2, the count from the two earlier triggers. In the capture state the entry
    // opened no dialog, even while force-enabled.
    EXPECT_EQ(g_asked, 2);
    EXPECT_TRUE(controller->calls.empty());
}
