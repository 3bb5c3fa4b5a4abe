/*
 * Tests the countdown window and the capture tray menu without a main controller. Tick calls the
 * countdown slot by name, so each second runs at once instead of waiting for the timer. Handler
 * counts the end-of-countdown notices and, when it is given a window, closes it and schedules its
 * deletion, as the main controller does. The tray test checks that the title, the pause icon and
 * the clicks survive hiding and showing the menu.
 */
#include "ApplicationController/ICountdownNotificationHandler.h"
#include "UI/CountdownWindow/CountdownWindow.h"
#include "UI/TrayMenu/CaptureTrayMenu.h"

#include <QApplication>
#include <QScreen>
#include <QMetaObject>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>
#include "../../support/qt_checks.h"

using namespace Zolvex::Pindrel;

namespace {

// Counts notices; disposes of the window as the main controller does.
struct Handler : ICountdownNotificationHandler
{
    // deleteLater defers deletion to the event loop, so the window can still finish the slot that
    // called this method.
    void ProcessCountdownNotification() override
    {
        ++notices;
        if (window) {
            window->close();
            window->deleteLater();
        }
    }
    int notices = 0;
    CountdownWindow* window = nullptr;
};

// A direct call on the same thread, standing in for one timer second.
void Tick(CountdownWindow& window)
{
    QMetaObject::invokeMethod(&window, "onCountdownTimeout");
}

} // namespace

// For 5, the ticks show 4, 3, 2, 1 and the fifth tick notifies. For 1, 0 and -2, the very first
// tick notifies. After the notice, the text goes back to the starting count.
TEST(CountdownWindow, ShowsEachSecondAndNotifiesAtTheEndOnly)
{
    struct Case
    {
        int seconds;
        QStringList shown; // after each tick before the last
        QString first;
    };
    const Case cases[] = {
        {5, {"4", "3", "2", "1"}, "5"},
        {1, {}, "1"},
        {0, {}, "0"},
        {-2, {}, "-2"},
    };
    // A new handler and window for each case, so the counts of notices do not carry over.
    for (const Case& c : cases) {
        Handler handler;
        CountdownWindow window(c.seconds, &handler);
        EXPECT_EQ(c.first, window.CountText());
        QStringList shown;
        for (int i = 0; i < c.shown.size(); ++i) {
            Tick(window);
            shown << window.CountText();
        }
        EXPECT_EQ(c.shown, shown) << c.seconds;
        EXPECT_EQ(0, handler.notices) << c.seconds;
        Tick(window);
        EXPECT_EQ(1, handler.notices) << c.seconds;
        EXPECT_EQ(c.first, window.CountText()) << "back at the start, zero never shown";
    }
}

// Uses the real timer. QPointer becomes null once deleteLater has run, and QTRY processes events
// while it waits.
TEST(CountdownWindow, CoversTheScreenWithoutFrameAndCountsInRealTime)
{
    Handler handler;
    QPointer<CountdownWindow> window(new CountdownWindow(1, &handler));
    handler.window = window;
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), window->geometry());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(QString("CountdownWindow"), window->objectName());
    window->show();
    window->StartCountdown();
    // The handler deletes it from inside the tick; deferred, so no crash.
    QTRY_COMPARE_WITH_TIMEOUT(handler.notices, 1, 5000);
    QTRY_VERIFY(window.isNull());
}

// With no handler, the last tick closes the window itself.
TEST(CountdownWindow, WithoutHandlerItClosesItself)
{
    CountdownWindow window(1, nullptr);
    window.show();
    Tick(window);
    EXPECT_FALSE(window.isVisible());
}

// The limit shows only while its text is not empty. Setting an empty QString hides it again.
TEST(CountdownWindow, DurationLimitShownOnlyWithText)
{
    CountdownWindow window(5, nullptr);
    EXPECT_FALSE(window.IsDurationLimitShown());
    window.SetDurationLimitText("3 m");
    EXPECT_TRUE(window.IsDurationLimitShown());
    EXPECT_EQ(QString("3 m"), window.DurationLimitText());
    window.SetDurationLimitText(QString());
    EXPECT_FALSE(window.IsDurationLimitShown());
}

// Clicks reach only the callback for the current state: pause while recording, resume while
// paused, stop in either state.
TEST(CaptureTrayMenu, KeepsTitleAndStateAcrossHideAndShow)
{
    CaptureTrayMenu menu;
    std::vector<std::string> clicks;
    menu.stopCallback = [&] { clicks.push_back("stop"); };
    menu.pauseCallback = [&] { clicks.push_back("pause"); };
    menu.resumeCallback = [&] { clicks.push_back("resume"); };

    // The menu has not been shown yet, so this click must not reach a callback.
    menu.ClickStop();
    EXPECT_TRUE(clicks.empty()) << "hidden items cannot be clicked";
    menu.SetText("00:00:05");
    menu.Show();
    menu.Show();
    // The shown title puts a space before the text that was set.
    EXPECT_EQ(QString(" 00:00:05"), menu.StopItemTitle());
    EXPECT_EQ(QString(":/TrayMenu/pause.png"), menu.PauseItemIconPath());
    menu.ClickPause();
    // In the paused state the same item shows the record icon, and a click calls resume.
    menu.SetCaptureState(AbstractCaptureTrayMenu::Paused);
    EXPECT_EQ(QString(":/TrayMenu/record.png"), menu.PauseItemIconPath());
    menu.ClickPause();
    menu.ClickStop();
    EXPECT_EQ((std::vector<std::string>{"pause", "resume", "stop"}), clicks);

    // Hiding twice is harmless. After showing again, the paused icon and the title set before
    // hiding are still there.
    menu.Hide();
    menu.Hide();
    EXPECT_FALSE(menu.IsShown());
    menu.Show();
    EXPECT_EQ(QString(":/TrayMenu/record.png"), menu.PauseItemIconPath());
    EXPECT_EQ(QString(" 00:00:05"), menu.StopItemTitle());

    // An empty callback is never called.
    menu.resumeCallback.clear();
    menu.ClickPause();
    EXPECT_EQ(3u, clicks.size());
}
