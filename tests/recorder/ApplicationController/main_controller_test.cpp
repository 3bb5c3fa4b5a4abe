/*
 * Tests MainController against the settings stores the SettingsFixture provides: the parts it owns
 * from construction, reference counting, when an update check runs, the modal preferences dialog
 * blocking actions and hotkeys, the feedback prompts, file-open events, and the area frame. The
 * fixture's alert answerer records each alert's text and presses Ok, so tests count and read
 * messages without a user. Dialogs that run their own event loop are inspected and closed from
 * zero-delay timers, which fire inside that loop. The hotkey test starts a private X server and a
 * second X client to see whether a key combination is free.
 */
#include "settings_fixture.h"

#include "Application/CustomizationManager.h"

#include "../NullMainController.h"
#include "Application/ApplicationEventFilter.h"
#include "ApplicationController/ActionController.h"
#include "ApplicationController/FeedbackHandler.h"
#include "ApplicationController/MainController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/Area/ModifyAreaWindow.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/SettingsDialog/SettingsDialog.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/PromptManager.h>

#include <QTabWidget>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QFileOpenEvent>
#include <QTabWidget>
#include <QTimer>
#include <boost/weak_ptr.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;

namespace {

// SetUp installs the answerer only after the base fixture is set up, and TearDown removes it
// before the base is torn down; alerts keeps the texts in the order they were shown.
class MainControllerTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Zolvex::App::AlertBox::SetTestAnswerer([this](QMessageBox& box) {
            alerts.push_back(box.text());
            return box.button(QMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        SettingsFixture::TearDown();
    }

    std::vector<QString> alerts;
};

// Runs the call and returns the what() text of any std::logic_error it throws, or "no exception";
// exceptions of other types propagate to the test.
std::string TextOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST_F(MainControllerTest, OwnsItsPartsFromTheStart)
{
    MainController controller;
    EXPECT_TRUE(controller.GetUserSettingsController());
    EXPECT_TRUE(controller.GetFeedbackHandler());
    EXPECT_NE(nullptr, controller.GetLinksManager());
    EXPECT_NE(nullptr, controller.GetGlobalHotkeyManager());
    EXPECT_TRUE(controller.GetActionController().IsStartCaptureEnabled()) << "the actions start idle";
    EXPECT_FALSE(controller.GetDorunCommun()) << "main hands the editor link over later";
    EXPECT_EQ(nullptr, controller.GetActiveWindow());
    ASSERT_NE(nullptr, controller.GetMainWindow());
    // Two calls return the same address, so the controller keeps one menu bar rather than making a
    // new one per call.
    EXPECT_EQ(&controller.GetMainMenuBar(), &controller.GetMainMenuBar());
    EXPECT_NO_THROW(controller.GetStatisticsHandler().TrackCapturePaused(IMainController::Bar))
        << "the statistics know the settings from the start";

    SettingsDialog* dialog = controller.GetSettingsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(nullptr, dialog->parent());

    const QString bundle = controller.GetBundlePath();
    // section('/', 0, -3) drops the last two path parts: "/a/b/c/d" becomes "/a/b".
    EXPECT_EQ(QCoreApplication::applicationDirPath().section('/', 0, -3), bundle);
}

TEST_F(MainControllerTest, TrayMenuIsThereFromTheStart)
{
    MainController controller;
    EXPECT_EQ("no exception", TextOf([&] { controller.GetCaptureTrayMenu(); }));
}

TEST_F(MainControllerTest, ReleaseDeletesAtZeroOnly)
{
    auto* controller = new MainController();
    // A weak pointer watches the feedback handler without owning it, so its expiry shows when the
    // controller has been deleted.
    boost::weak_ptr<FeedbackHandler> feedback = controller->GetFeedbackHandler();
    // AddRef returns the new count starting from zero, so the first call gives 1.
    EXPECT_EQ(1, controller->AddRef());
    EXPECT_EQ(2, controller->AddRef());
    EXPECT_EQ(2, controller->GetRefCount());
    EXPECT_EQ(1, controller->Release());
    EXPECT_FALSE(feedback.expired()) << "still referenced";
    EXPECT_EQ(0, controller->Release());
    EXPECT_TRUE(feedback.expired()) << "the last release deletes the controller and what it owns";
}

// Switched on, and only with an update feed to ask.
TEST_F(MainControllerTest, AutomaticUpdateCheckOnlyWhenSwitchedOnAndThereIsAFeed)
{
    // The rows cover all four combinations of having a feed and having the switch on.
    const struct { bool feed; bool on; } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.feed ? "feed" : "no feed") + (row.on ? ", on" : ", off"));
        // Each row starts again from MakeStores before its own feed and switch are set.
        MakeStores(false);
        // A feed that is not there: a check ends at once, unanswered.
        if (row.feed)
            GiveUpdateFeed(QUrl::fromLocalFile(dir.filePath("no-feed")).toEncoded());
        user->SetBool("auto_update_check_enabled", row.on);
        MainController controller;
        ASSERT_EQ(row.on, controller.GetUserSettingsController()->GetGeneralSettingsController()->IsAutoUpdateCheckEnabled());
        // The capture panel owns the handler.
        const bool handler = controller.GetMainWindow()->findChild<QObject*>("CheckForUpdatesHandler") != nullptr;
        // The handler exists only when the switch is on and a feed is given.
        EXPECT_EQ(row.on && row.feed, handler);
        // Going, it checks; the check's reader goes once it has its answer.
        delete controller.GetMainWindow()->findChild<QObject*>("CheckForUpdatesHandler");
        // Waits at most 500 rounds of up to 20 ms each and stops early once no network manager is
        // left under the application.
        for (int i = 0; i < 500 && app->findChild<QNetworkAccessManager*>(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(nullptr, app->findChild<QNetworkAccessManager*>());
    }
}

TEST_F(MainControllerTest, PreferencesRunModallyWithEveryActionBlocked)
{
    MainController controller;
    ActionController& actions = controller.GetActionController();
    bool seen = false;
    bool blockedWhileOpen = false;
    int page = -2;
    // ShowSettingsDialog blocks in the dialog's modal loop, so this zero-delay timer fires inside
    // it; it records what it sees, then rejects the dialog so the call returns. The page starts at
    // -2 so a timer that never ran shows as a mismatch.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        seen = modal == controller.GetSettingsDialog();
        blockedWhileOpen = !actions.IsStartCaptureEnabled() && !actions.IsPropertyDialogEnabled() &&
            !actions.IsOpenProjectEnabled();
        if (auto* tabs = controller.GetSettingsDialog()->findChild<QTabWidget*>())
            page = tabs->currentIndex();
        if (modal)
            static_cast<QDialog*>(modal)->reject();
    });
    controller.ShowSettingsDialog(SettingsDialog::KeyboardShortcutsPage);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(blockedWhileOpen);
    EXPECT_EQ(int(SettingsDialog::KeyboardShortcutsPage), page);
    // Once the dialog is closed, start capture is allowed again.
    EXPECT_TRUE(actions.IsStartCaptureEnabled()) << "the previous state is back";

    // While a recording runs the dialog is not available: nothing opens.
    actions.SetStateCapture();
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            static_cast<QDialog*>(modal)->reject();
        }
    });
    // Here no modal loop runs, so the timer fires only in the processEvents below; if no modal
    // widget exists by then, nothing was opened.
    controller.ShowSettingsDialog(-1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(MainControllerTest, KeystrokeSwitchStoresWhatWasAllowed)
{
    MainController controller;
    // Switching keystroke recording off returns false, stores off, and shows no alert.
    EXPECT_FALSE(controller.SetEnabledRecordKeystrokes(false));
    EXPECT_FALSE(controller.IsEnabledRecordKeystrokes());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(MainControllerTest, QuitAsksForTheOneFeedbackPromptOfTheRunOnce)
{
    MainController controller;
    const boost::shared_ptr<FeedbackHandler> feedback = controller.GetFeedbackHandler();
    // Mode 1 is the schedule whose prompt comes on quit.
    ASSERT_EQ(1, feedback->GetMode()) << "a first run prompts on quit";
    controller.Quit();
    EXPECT_TRUE(feedback->IsShown());
    EXPECT_EQ(1u, alerts.size());
    controller.Quit(); // a second quit asks nothing
    EXPECT_EQ(1u, alerts.size());
    // Pending events are handled while the controller still exists.
    QCoreApplication::processEvents();
}

// The file-open filter over a controller that records what it is asked.
namespace {

// Records each call it gets in order, and when failure is set, LoadProject throws a logic_error
// with that text after recording the call.
class OpeningController : public ZvTest::NullMainController
{
public:
    OpeningController() : actions(nullptr) {}
    ActionController& GetActionController() override { return actions; }
    void NotifyBeforeCloseProject() override { calls.push_back("notify"); }
    void LoadProject(const std::string& path) override
    {
        calls.push_back("load " + path);
        if (failure)
            throw std::logic_error(failure);
    }
    ActionController actions;
    std::vector<std::string> calls;
    const char* failure = nullptr;
};

} // namespace

TEST_F(MainControllerTest, FileOpenEventsLoadProjectsUnlessBlocked)
{
    boost::shared_ptr<OpeningController> controller(new OpeningController);
    // The filter is given the shared controller and handles events through the application-wide
    // filter installed below.
    ApplicationEventFilter filter(controller, nullptr);
    qApp->installEventFilter(&filter);

    QCoreApplication::postEvent(qApp, new QFileOpenEvent(QString("/projects/PindrelProject1.zpnproj")));
    QCoreApplication::processEvents();
    // The controller is told before the project is loaded, and the load gets the event's path
    // unchanged.
    EXPECT_EQ((std::vector<std::string>{"notify", "load /projects/PindrelProject1.zpnproj"}), controller->calls);

    // Under a modal guard the event is swallowed.
    controller->calls.clear();
    {
        // The event is posted and processed while the guard is held; calls stay empty after the
        // guard is released, so the event was dropped, not held back.
        boost::shared_ptr<ActionController::StateGuard> guard = controller->actions.CreateModalBlockGuard();
        QCoreApplication::postEvent(qApp, new QFileOpenEvent(QString("/projects/PindrelProject2.zpnproj")));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(controller->calls.empty());

    // Other events pass; a failed load stays in the filter and is shown.
    QEvent other(QEvent::User);
    // Calling eventFilter directly: false lets any other event pass on.
    EXPECT_FALSE(filter.eventFilter(qApp, &other));
    controller->failure = "Project file /gone/ doesn't exists!";
    QFileOpenEvent open(QString("/gone"));
    // True means the filter took the event; the exception text is shown as an alert word for word.
    EXPECT_TRUE(filter.eventFilter(qApp, &open));
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(QString("Project file /gone/ doesn't exists!"), alerts.front());
    qApp->removeEventFilter(&filter);
}

TEST_F(MainControllerTest, OpeningAMissingProjectTellsJustWhatIsMissing)
{
    MainController controller;
    // The no-op deleter stops the shared pointer from deleting a controller that lives on the
    // stack.
    ApplicationEventFilter filter(boost::shared_ptr<IMainController>(&controller, [](IMainController*) {}), nullptr);
    const QString missing = dir.filePath("PindrelProject9.zpnproj");
    QFileOpenEvent open(missing);
    EXPECT_TRUE(filter.eventFilter(qApp, &open));
    ASSERT_EQ(1u, alerts.size());
    // The expected text is the path with "/ doesn't exists!" added after it.
    EXPECT_EQ("Project file " + missing + "/ doesn't exists!", alerts.front());
}

// Feedback prompts: one schedule per run, alternating, one prompt per run.
TEST_F(MainControllerTest, FeedbackSchedulesAlternateRunToRun)
{
    struct Run { int storedBefore; int mode; int storedAfter; };
    // Rows are stored before, mode read, stored after; 0 before means the key is removed. Traced:
    // none gives mode 1 and stores 2; 2 gives 2 and stores 1; 1 gives 1 and stores 2; 7 gives 7
    // and stores 1.
    const Run runs[] = {{0, 1, 2}, {2, 2, 1}, {1, 1, 2}, {7, 7, 1}};
    for (const Run& r : runs) {
        if (r.storedBefore)
            user->SetInt(FeedbackHandler::FEEDBACK_DISPLAY_MODE, r.storedBefore);
        else
            user->Remove(FeedbackHandler::FEEDBACK_DISPLAY_MODE);
        {
            FeedbackHandler handler;
            EXPECT_EQ(r.mode, handler.GetMode());
            EXPECT_EQ(r.storedAfter, user->GetInt(FeedbackHandler::FEEDBACK_DISPLAY_MODE, 0));
        }
        // The stored value is written at construction and left as it is when the handler is
        // destroyed.
        EXPECT_EQ(r.storedAfter, user->GetInt(FeedbackHandler::FEEDBACK_DISPLAY_MODE, 0)) << "and again at the end";
    }
}

TEST_F(MainControllerTest, AtMostOneFeedbackPromptPerRun)
{
    // Each case gives a mode, the events in order, and a phrase of the one prompt expected, or
    // null for none.
    struct Case { int mode; std::vector<std::string> events; const char* prompt; };
    // The prompts by a phrase of their texts.
    const Case cases[] = {
        {1, {"quit"}, "Thank you for using"},
        {1, {"playback", "playback", "quit"}, "watched your recording"},
        {1, {"conversion"}, nullptr},
        {2, {"quit", "playback"}, nullptr},
        {2, {"conversion", "conversion", "quit"}, "being converted"},
        {5, {"quit", "playback", "conversion"}, nullptr},
    };
    for (const Case& c : cases) {
        alerts.clear();
        user->SetInt(FeedbackHandler::FEEDBACK_DISPLAY_MODE, c.mode);
        FeedbackHandler handler;
        for (const std::string& e : c.events) {
            if (e == "quit")
                handler.OnQuit();
            else if (e == "playback")
                handler.OnPlaybackFinished();
            else
                handler.OnConversion();
        }
        // In mode 1, quit or a finished playback prompts and a conversion does not; in mode 2 only
        // a conversion prompts; in mode 5 nothing does. Repeated events never add a second prompt.
        EXPECT_EQ(c.prompt != nullptr, handler.IsShown()) << c.mode;
        ASSERT_EQ(c.prompt ? 1u : 0u, alerts.size()) << c.mode;
        if (c.prompt)
            EXPECT_TRUE(alerts.front().contains(c.prompt)) << alerts.front().toStdString();
    }
}

// Every "Menu > Item" a message names is an item of the panel's menu bar.
TEST_F(MainControllerTest, MessagesNameMenuItemsThatExist)
{
    // As at the program's start: the shipped links are known before the menus are made.
    app->SetCustomizationManager(boost::shared_ptr<CustomizationManager>(new CustomizationManager("Pindrel")));
    MainController controller;
    // Each row gives a fresh handler its mode and then the one event that prompts in that mode,
    // giving three alerts; the editor's autosave notice adds the fourth.
    const struct
    {
        int mode;
        void (FeedbackHandler::*moment)();
    } prompts[] = {{1, &FeedbackHandler::OnQuit}, {1, &FeedbackHandler::OnPlaybackFinished},
                   {2, &FeedbackHandler::OnConversion}};
    for (const auto& p : prompts) {
        user->SetInt(FeedbackHandler::FEEDBACK_DISPLAY_MODE, p.mode);
        FeedbackHandler handler;
        (handler.*p.moment)();
    }
    EditorWindow review(controller);
    review.ShowAutoSaveNotification();
    ASSERT_EQ(4u, alerts.size());

    const QList<QAction*> menus = controller.GetMainWindow()->GetQMenuBar()->actions();
    int named = 0;
    for (const QString& text : alerts) {
        // For each " > " in a message, the text before it must end with a space and a menu's
        // title, and the text after it must start with the trimmed text of an enabled item of that
        // menu.
        for (int at = text.indexOf(" > "); at >= 0; at = text.indexOf(" > ", at + 3)) {
            ++named;
            const QString before = text.left(at);
            const QString after = text.mid(at + 3);
            bool found = false;
            for (QAction* menu : menus) {
                if (!menu->menu() || !before.endsWith(" " + menu->text()))
                    continue;
                // The item must lead somewhere, too.
                for (QAction* item : menu->menu()->actions())
                    found = found || (!item->text().trimmed().isEmpty() && after.startsWith(item->text().trimmed()) &&
                                      item->isEnabled());
            }
            EXPECT_TRUE(found) << text.toStdString();
        }
    }
    // Across the four messages, exactly four menu paths are named.
    EXPECT_EQ(4, named);
}

TEST_F(MainControllerTest, AboutBoxAndUpdateChecksTellTheUser)
{
    MainController controller;
    controller.ShowAboutDialog();
    ASSERT_EQ(1u, alerts.size());
    // The about box is shown as one alert that contains the full application name.
    EXPECT_TRUE(alerts.back().contains(app->GetFullApplicationName())) << alerts.back().toStdString();

    // An automatic check with automatic checks off asks nothing at all.
    controller.GetUserSettingsController()->GetGeneralSettingsController()->SetAutoUpdateCheckEnabled(false);
    // True asks for an automatic check; with automatic checks off, it shows nothing.
    controller.CheckForUpdates(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(1u, alerts.size());
    // Asked for by the user, a check without an update feed says so.
    controller.CheckForUpdates(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(2u, alerts.size());
}

TEST_F(MainControllerTest, WindowCommandsShowThePanel)
{
    MainController controller;
    controller.ShowMainWindow();
    EXPECT_EQ(static_cast<QWidget*>(controller.GetMainWindow()), controller.GetActiveWindow());
    EXPECT_TRUE(controller.GetMainWindow()->isVisible());
    // After minimizing and showing again, the panel is visible and start capture is still allowed.
    controller.ShowMinimizedActiveWindow();
    controller.ShowActiveWindow();
    EXPECT_TRUE(controller.GetMainWindow()->isVisible());
    EXPECT_TRUE(controller.GetActionController().IsStartCaptureEnabled());
}

TEST_F(MainControllerTest, AreaFrameComesWithThePanelAndGoesOnQuit)
{
    MainController controller;
    SelectAreaManager* areas = controller.GetSelectAreaManager();
    ASSERT_NE(nullptr, areas);
    // The area manager starts in Modify mode, and showing the panel shows the modify frame with
    // the panel's selected area.
    EXPECT_EQ(SelectAreaManager::AreaMode::Modify, areas->CurrentAreaMode());
    controller.ShowMainWindow();
    EXPECT_TRUE(areas->GetModifyWindow()->isVisible());
    EXPECT_EQ(controller.GetMainWindow()->GetSelectedArea(), areas->SelectedArea());

    areas->SetCurrentAreaMode(SelectAreaManager::AreaMode::Select);
    EXPECT_FALSE(controller.GetActionController().IsStartCaptureEnabled()) << "selecting blocks every action";
    // Quit returns the manager to Modify, hides the frame, and frees the actions that selecting
    // had blocked.
    controller.Quit();
    EXPECT_EQ(SelectAreaManager::AreaMode::Modify, areas->CurrentAreaMode());
    EXPECT_FALSE(areas->IsVisible());
    EXPECT_TRUE(controller.GetActionController().IsStartCaptureEnabled());
    QCoreApplication::processEvents();
}

TEST_F(MainControllerTest, ASelectionInProgressEndsWithTheController)
{
    auto controller = std::make_unique<MainController>();
    controller->GetSelectAreaManager()->SetCurrentAreaMode(SelectAreaManager::AreaMode::Select);
    // The test passes if the controller is destroyed without a crash while a selection is in
    // Select mode.
    controller.reset(); // the selection's guard must not outlive the action controller
}

// Whether another X client may take Ctrl+Alt+<key> (no one else holds it).
static bool OthersMayGrab(XClient& client, uint32_t keysym)
{
    const uint8_t keycode = client.Keycode(keysym);
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_generic_error_t* error = xcb_request_check(
        client.Connection(), xcb_grab_key_checked(client.Connection(), 0, client.Root(), modifiers, keycode,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool free = error == nullptr;
    std::free(error);
    if (free)
        xcb_ungrab_key(client.Connection(), keycode, client.Root(), modifiers);
    // Sync makes the server handle the ungrab before the result is used.
    client.Sync();
    return free;
}

TEST_F(MainControllerTest, HotkeysAreOffWhileThePreferencesAreOpen)
{
    // An X server of this test's own: other tests' recorders grab the same keys.
    PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    XClient client;
    ASSERT_TRUE(client.Ok());
    const uint32_t key2 = 0x32; // Ctrl+Alt+2 starts and stops a recording
    MainController controller;
    // With the controller built, another client's grab must fail.
    ASSERT_FALSE(OthersMayGrab(client, key2)) << "the recorder holds its hotkey";

    bool freeWhileOpen = false;
    // This timer fires inside the dialog's modal loop, checks the key while the dialog is open,
    // and then closes the dialog so ShowSettingsDialog returns.
    QTimer::singleShot(0, [&] {
        freeWhileOpen = OthersMayGrab(client, key2);
        if (QWidget* modal = QApplication::activeModalWidget())
            static_cast<QDialog*>(modal)->reject();
    });
    controller.ShowSettingsDialog(-1);
    EXPECT_TRUE(freeWhileOpen);
    // After the dialog closes, the key is held again, so another client's grab fails.
    EXPECT_FALSE(OthersMayGrab(client, key2)) << "and takes it back afterwards";
}
