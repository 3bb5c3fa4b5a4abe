// The real Pindrel's countdown on a display without a compositing manager
// (the test's X server has none): the desktop stays in view around it.
#include "HeldProgram.h"
#include "RecorderProgramFixture.h"

#include <algorithm>
#include <memory>

class RecorderCountdown : public RecorderProgram
{
};

TEST_F(RecorderCountdown, WithoutACompositorTheCountdownLeavesTheScreenAroundItInView)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    ASSERT_FALSE(IdleWindows(recorder).empty());
    const std::vector<xcb_window_t> overlays = WindowsOf(recorder.Pid(), 0, true);

    // The user's desktop: one colour all over.
    const QRect screen = Geometry(client->Root());
    const QRgb blue = qRgb(0x30, 0x60, 0xc0);
    SolidWindow(*client, screen, 0x3060c0);
    client->MovePointer(QPoint(screen.right() - 5, screen.bottom() - 5));

    for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("show coundown window", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("show coundown window")) << recorder.Log().toStdString();
    const xcb_window_t countdown = NewCountdown(recorder.Pid(), overlays, 10000);
    ASSERT_NE(XCB_WINDOW_NONE, countdown) << "no countdown on the screen";
    ASSERT_TRUE(WaitUntilDrawn(countdown, 4000));
    // The countdown runs by the clock: the program is held from the moment
    // its window is drawn (it is logged before the window is mapped) while
    // the screen is looked at, however long that takes on a loaded machine.
    std::unique_ptr<Held> held(new Held(pid_t(recorder.Pid())));
    const QString log = recorder.HeldLog();
    const qint64 into = MsSinceLogged(log, "show coundown window");
    const std::vector<xcb_window_t> shown = WindowsOf(recorder.Pid(), 0, true);
    ASSERT_FALSE(log.contains("SetStateCapture") ||
                 std::find(shown.begin(), shown.end(), countdown) == shown.end())
        << "the countdown was over before the hold, " << into << " ms after it began\n"
        << recorder.Log().toStdString();
    const QImage shot = Screenshot("pindrel-countdown-without-compositor");

    const QRect window = Geometry(countdown);
    EXPECT_LT(window.width() * window.height(), screen.width() * screen.height() / 4)
        << "the countdown covers the screen: " << window.width() << "x" << window.height();
    EXPECT_TRUE(screen.contains(window.center()) && (window.center() - screen.center()).manhattanLength() < 40)
        << "in the middle of the screen";
    // Around it the desktop shows, not black (the frame around the area,
    // drawn by the recorder, aside).
    int around = 0, desktop = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (!window.contains(x, y)) {
                ++around;
                desktop += Near(shot.pixel(x, y), blue, 16) ? 1 : 0;
            }
    ASSERT_GT(around, 0) << "the countdown covers the screen";
    EXPECT_GT(desktop, around * 9 / 10) << desktop << " of " << around << " pixels around the countdown show the desktop";
    // It shows the count on a ground of its own.
    const QImage count = shot.copy(window);
    QRgb first = count.pixel(0, 0);
    int differ = 0, dark = 0;
    for (int y = 0; y < count.height(); ++y)
        for (int x = 0; x < count.width(); ++x) {
            differ += count.pixel(x, y) != first ? 1 : 0;
            dark += Near(count.pixel(x, y), qRgb(0, 0, 0), 40) ? 1 : 0;
        }
    EXPECT_GT(differ, 100) << "the count is drawn";
    EXPECT_GT(dark, count.width() * count.height() / 2) << "on an opaque dark ground";

    // Let go, the countdown runs its course and the recording starts.
    held.reset();
    ASSERT_TRUE(recorder.WaitForLog("SetStateCapture", 30000)) << recorder.Log().toStdString();
    QElapsedTimer gone;
    gone.start();
    auto stillThere = [&] {
        const std::vector<xcb_window_t> now = WindowsOf(recorder.Pid(), 0, true);
        return std::find(now.begin(), now.end(), countdown) != now.end();
    };
    while (stillThere() && gone.elapsed() < 10000)
        recorder.WaitForLog("\x01never", 50);
    EXPECT_FALSE(stillThere());
    recorder.Signal(SIGTERM);
    ASSERT_TRUE(recorder.WaitForExit(90000));
    EXPECT_EQ(0, recorder.ExitCode()) << recorder.Log().toStdString();
}
