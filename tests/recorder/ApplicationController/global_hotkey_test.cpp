/*
 * Drives GlobalHotkeyManager against a private X server. XClient sends real key presses to that
 * server, and FakeMainController records each command, where it came from, and whether every
 * command arrived on the GUI thread. Each test builds the manager from freshly saved settings and
 * presses keys. WaitForCalls and Settle run the event loop long enough for grabbed keys to reach
 * the manager. Teardown destroys the manager first, then the client, then the controller. The
 * tests cover the defaults, the choice of command by recording state, changed and empty sequences,
 * releasing the grabs, and key combinations held by other programs.
 */
#include "settings_fixture.h"

#include "ApplicationController/GlobalHotkeyManager.h"
#include "ApplicationController/IMainController.h"
#include "../NullMainController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/UserSettingsController.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;

namespace {

const uint32_t kControlL = 0xffe3;
const uint32_t kAltL = 0xffe9;
const uint32_t kShiftL = 0xffe1;

// Records the recording commands it gets; the recording state is set by the test.
class FakeMainController : public ZvTest::NullMainController
{
public:
    // Owns its own user settings, which the manager under test reads its sequences from and writes
    // them to.
    FakeMainController() : user(new UserSettingsController()) {}
    boost::shared_ptr<IUserSettingsController> GetUserSettingsController() override { return user; }
    IGlobalHotkeyManager* GetGlobalHotkeyManager() override { return nullptr; }
    void ForceStopCaptureWithError(const QString&) override {}
    QString GetBundlePath() override { return QString(); }

    bool IsCapturing() const override { return capturing; }
    bool IsPaused() const override { return paused; }
    void StartCapture(ActionSender s) override { Record("start", s); }
    void PauseCapture(ActionSender s) override { Record("pause", s); }
    void ResumeCapture(ActionSender s) override { Record("resume", s); }
    void StopCapture(bool deleteProject, ActionSender s) override
    {
        Record(deleteProject ? "stop+delete" : "stop", s);
    }
    void TakeScreenshot(ActionSender s) override { Record("screenshot", s); }

    void Record(const std::string& what, ActionSender s)
    {
        calls.push_back(what);
        senders.push_back(s);
        // Stays false once any command arrives on another thread.
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

    boost::shared_ptr<IUserSettingsController> user;
    bool capturing = false;
    bool paused = false;
    std::vector<std::string> calls;
    std::vector<ActionSender> senders;
    bool onGuiThread = true;
};

class GlobalHotkeyTest : public SettingsTest::SettingsFixture
{
protected:
    void SetUp() override
    {
        // The server is checked before the settings fixture starts, so a failed server start skips
        // all setup.
        ASSERT_TRUE(server.Ok());
        SettingsFixture::SetUp();
        controller.reset(new FakeMainController);
        client.reset(new XClient);
        ASSERT_TRUE(client->Ok());
    }
    void TearDown() override
    {
        manager.reset();
        client.reset();
        controller.reset();
        SettingsFixture::TearDown();
    }

    boost::shared_ptr<IGeneralSettingsController> Settings()
    {
        return controller->user->GetGeneralSettingsController();
    }

    // Presses and releases the key with the modifier keys held, as a user would.
    void Press(const std::vector<uint32_t>& modifiers, uint32_t keysym)
    {
        // Modifiers go down in order and come up in reverse, and the final Sync makes sure the
        // server has received every event.
        for (uint32_t m : modifiers)
            client->Key(client->Keycode(m), true);
        client->Key(client->Keycode(keysym), true);
        client->Key(client->Keycode(keysym), false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            client->Key(client->Keycode(*it), false);
        client->Sync();
    }

    // Runs the event loop until the controller got `count` calls, or a
    // generous while passes; then a little longer so that extra calls show.
    void WaitForCalls(size_t count)
    {
        QElapsedTimer t;
        t.start();
        // Polls the event loop in 20 ms slices for up to 3000 ms, then lets it settle so that any
        // extra, unwanted call is still caught.
        while (controller->calls.size() < count && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }
    // For presses that must not arrive: a round trip through the server
    // guarantees a delivered event is already readable.
    void Settle()
    {
        // Ten short passes of about 15 ms give any press already read from the server time to
        // reach the controller.
        client->Sync();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

    PrivateXServer server{640, 480};
    std::unique_ptr<FakeMainController> controller;
    std::unique_ptr<XClient> client;
    std::unique_ptr<GlobalHotkeyManager> manager;
};

// The manager's constructor must throw std::logic_error whose message begins with "Invalid
// application controller"; rfind at position 0 tests only that prefix.
TEST_F(GlobalHotkeyTest, NullControllerIsRefused)
{
    try {
        GlobalHotkeyManager m(nullptr);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(0u, std::string(e.what()).rfind("Invalid application controller", 0));
    }
}

TEST_F(GlobalHotkeyTest, StartsFromTheSettingsAndEachKeyCallsItsCommandOnTheGuiThread)
{
    Settings()->SetGlobalHotkeyTakeScreenshot("Ctrl+Shift+F5");
    manager.reset(new GlobalHotkeyManager(controller.get()));
    EXPECT_EQ(QKeySequence("Ctrl+Alt+2"), manager->GetStartStopKeySequence());
    EXPECT_EQ(QKeySequence("Ctrl+Alt+1"), manager->GetPauseResumeKeySequence());
    EXPECT_EQ(QKeySequence("Ctrl+Shift+F5"), manager->GetTakeScreenshotKeySequence());

    // The controller reports idle, so the pause/resume key reaches no command, and only start and
    // screenshot are expected.
    Press({kControlL, kAltL}, '1'); // idle: pause does nothing
    Press({kControlL, kAltL}, '2');
    Press({kControlL, kShiftL}, 0xffc2 /* F5 */);
    WaitForCalls(2);
    EXPECT_EQ((std::vector<std::string>{"start", "screenshot"}), controller->calls);
    for (auto s : controller->senders)
        EXPECT_EQ(IMainController::Hotkey, s);
    EXPECT_TRUE(controller->onGuiThread);

    // Other modifiers, or none, do not fire; Caps Lock does not matter.
    controller->calls.clear();
    // A missing modifier, or none at all, must not fire the start key.
    Press({kControlL}, '2');
    Press({}, '2');
    Settle();
    EXPECT_TRUE(controller->calls.empty());
    // Pressing and releasing Caps Lock turns the lock on, and the start key must still fire with
    // it on.
    client->Key(client->Keycode(0xffe5 /* Caps_Lock */), true);
    client->Key(client->Keycode(0xffe5), false);
    Press({kControlL, kAltL}, '2');
    WaitForCalls(1);
    EXPECT_EQ((std::vector<std::string>{"start"}), controller->calls);
}

// The handlers by recording state, as the keys would call them.
TEST_F(GlobalHotkeyTest, HandlersFollowTheRecordingState)
{
    // The handlers are called directly here, with hotkey objects built from the manager's own
    // sequences, so no keys are pressed.
    manager.reset(new GlobalHotkeyManager(controller.get()));
    const Zolvex::App::GlobalHotkey startStop("captureStartStop", manager->GetStartStopKeySequence());
    const Zolvex::App::GlobalHotkey pauseResume("capturePauseResume", manager->GetPauseResumeKeySequence());
    const Zolvex::App::GlobalHotkey screenshot("takeScreenshot", manager->GetTakeScreenshotKeySequence());
    struct Case
    {
        bool capturing, paused;
        std::vector<std::string> expected; // start/stop, pause/resume, screenshot
    } cases[] = {
        {false, false, {"start", "screenshot"}},
        {true, false, {"stop", "pause", "screenshot"}},
        {true, true, {"stop", "resume", "screenshot"}},
    };
    for (const Case& c : cases) {
        controller->calls.clear();
        controller->capturing = c.capturing;
        controller->paused = c.paused;
        manager->TriggeredStartStopHandler(startStop);
        manager->TriggeredPauseResumeHandler(pauseResume);
        manager->TriggeredTakeScreenshotHandler(screenshot);
        // Another hotkey's press is not the handler's.
        manager->TriggeredStartStopHandler(screenshot);
        manager->TriggeredPauseResumeHandler(startStop);
        manager->TriggeredTakeScreenshotHandler(pauseResume);
        EXPECT_EQ(c.expected, controller->calls) << c.capturing << c.paused;
    }
}

TEST_F(GlobalHotkeyTest, NewSequenceIsStoredAndFiresAtOnceTheOldOneNoLonger)
{
    manager.reset(new GlobalHotkeyManager(controller.get()));
    // The new sequence is saved to the settings as text and takes effect at once: the old
    // Ctrl+Alt+2 no longer fires, and Ctrl+Alt+S starts the recording.
    manager->SetStartStopKeySequence(QKeySequence("Ctrl+Alt+S"));
    EXPECT_EQ("Ctrl+Alt+S", Settings()->GetGlobalHotkeyStartStopCapture());
    EXPECT_EQ(QKeySequence("Ctrl+Alt+S"), manager->GetStartStopKeySequence());

    Press({kControlL, kAltL}, '2');
    Settle();
    EXPECT_TRUE(controller->calls.empty());
    Press({kControlL, kAltL}, 's');
    WaitForCalls(1);
    EXPECT_EQ((std::vector<std::string>{"start"}), controller->calls);

    // An empty sequence is stored as "" and fires on nothing.
    manager->SetTakeScreenshotKeySequence(QKeySequence());
    EXPECT_EQ("", Settings()->GetGlobalHotkeyTakeScreenshot());
    Press({kControlL, kAltL}, '3');
    Settle();
    EXPECT_EQ(1u, controller->calls.size());
}

TEST_F(GlobalHotkeyTest, DisabledHotkeysLeaveTheKeysToOthersUntilEnabled)
{
    manager.reset(new GlobalHotkeyManager(controller.get()));
    // Once disabled, neither key may reach the controller.
    manager->DisableHotkeys();
    Press({kControlL, kAltL}, '2');
    Press({kControlL, kAltL}, '3');
    Settle();
    EXPECT_TRUE(controller->calls.empty());
    // Released: another program can take the combination now.
    {
        XClient other;
        const uint8_t key = other.Keycode('2');
        // The X server refuses a grab of a combination another client already holds, so a grab
        // with no error shows the manager has released Ctrl+Alt+2.
        xcb_generic_error_t* e = xcb_request_check(
            other.Connection(), xcb_grab_key_checked(other.Connection(), 0, other.Root(),
                                                     XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, key,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(nullptr, e);
        free(e);
    }
    // The other client's scope has ended, so enabling the hotkeys again makes both keys fire.
    manager->EnableHotkeys();
    Press({kControlL, kAltL}, '2');
    Press({kControlL, kAltL}, '3');
    WaitForCalls(2);
    EXPECT_EQ((std::vector<std::string>{"start", "screenshot"}), controller->calls);
}

TEST_F(GlobalHotkeyTest, CollisionsWithOursAndWithOtherPrograms)
{
    // Another program holds Ctrl+Alt+G.
    XClient other;
    // The grab stays in place for the whole test, since `other` lives until the end.
    xcb_generic_error_t* e = xcb_request_check(
        other.Connection(),
        xcb_grab_key_checked(other.Connection(), 0, other.Root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                             other.Keycode('g'), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(nullptr, e);

    manager.reset(new GlobalHotkeyManager(controller.get()));
    const QKeySequence s2("Ctrl+Alt+2"), s1("Ctrl+Alt+1"), s3("Ctrl+Alt+3");
    // The current hotkeys, even moved around, do not collide with themselves.
    EXPECT_TRUE(manager->CheckCollision(s2, s1, s3).empty());
    EXPECT_TRUE(manager->CheckCollision(s3, s2, s1).empty());
    EXPECT_TRUE(manager->CheckCollision().empty());

    const QKeySequence taken("Ctrl+Alt+G"), free1("Ctrl+Alt+F"), none;
    // The result is keyed by sequence. Ctrl+Alt+G is held by another program and counts as a
    // system collision. Giving s1 twice counts as an application collision, which makes two
    // entries.
    auto result = manager->CheckCollision(taken, s1, s1);
    EXPECT_EQ(2u, result.size());
    EXPECT_EQ(IGlobalHotkeyManager::CollisionSystem, result[taken]);
    EXPECT_EQ(IGlobalHotkeyManager::CollisionApplication, result[s1]);

    // Free keys and empty sequences collide with nothing, and checking
    // takes nothing away from the running hotkeys.
    EXPECT_TRUE(manager->CheckCollision(free1, none, none).empty());
    // Checking changed none of the manager's grabs, so the start key still fires.
    Press({kControlL, kAltL}, '2');
    WaitForCalls(1);
    EXPECT_EQ((std::vector<std::string>{"start"}), controller->calls);

    // A registered hotkey that another program holds is reported when a
    // recording starts.
    manager->SetPauseResumeKeySequence(taken);
    auto registered = manager->CheckCollision();
    ASSERT_EQ(1u, registered.size());
    EXPECT_EQ(IGlobalHotkeyManager::CollisionSystem, registered[taken]);
    free(e);
}

} // namespace
