// The desktop layer against the X server of the test run.
#include "Desktop/Desktop.h"
#include "XClient.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <fstream>

namespace {

// Fixture for every desktop test. It holds the test's own X connection and the root window's size,
// and has helpers that look up a window id in a list returned by Desktop::Windows().
class DesktopTest : public ::testing::Test
{
protected:
    // The connection is asserted first, because a failed assertion in SetUp ends the test before
    // any case touches the server. The root geometry then becomes root as (0, 0, width, height),
    // so tests can compare monitor bounds with it and place rectangles at the screen's edges. The
    // xcb reply is allocated with malloc, which is why it is released with std::free.
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "no X server at DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "") << ", error " << x.Error();
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x.Connection(), xcb_get_geometry(x.Connection(), x.Root()), nullptr);
        ASSERT_NE(g, nullptr);
        root = QRect(0, 0, g->width, g->height);
        std::free(g);
    }

    // Returns a pointer into list, so it is only valid while that vector lives and is unchanged.
    // Returns nullptr when no entry has the id.
    const Desktop::Window* Find(const std::vector<Desktop::Window>& list, xcb_window_t id)
    {
        auto it = std::find_if(list.begin(), list.end(), [id](const Desktop::Window& w) { return w.id == id; });
        return it == list.end() ? nullptr : &*it;
    }

    // Position of id in list, or -1 when it is absent. Tests compare two positions to check
    // stacking order, because the list runs front to back.
    int IndexOf(const std::vector<Desktop::Window>& list, xcb_window_t id)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return int(i);
        return -1;
    }

    // The test's own client of the server. It creates, paints, moves, raises and destroys the
    // windows that the desktop layer is then expected to report.
    XClient x;
    QRect root;
};

TEST_F(DesktopTest, OneMonitorCoversTheScreen)
{
    const auto monitors = Desktop::Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].bounds, root);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_FALSE(monitors[0].name.empty());
    EXPECT_NE(monitors[0].id, 0u);
    EXPECT_EQ(Desktop::PrimaryMonitorId(), monitors[0].id);
    EXPECT_TRUE(Desktop::MonitorExists(monitors[0].id));
    EXPECT_FALSE(Desktop::MonitorExists(monitors[0].id + 1000));
    EXPECT_FALSE(Desktop::MonitorExists(0));
}

class DesktopGrabTest : public DesktopTest, public ::testing::WithParamInterface<Desktop::ScreenGrabber::Transport>
{
};

TEST_P(DesktopGrabTest, GrabbedRectangleMatchesThePaintedWindow)
{
    // Each case paints its own spot: the cases run side by side.
    const QRect area(GetParam() == Desktop::ScreenGrabber::Transport::Auto ? QRect(401, 233, 67, 45)
                                                                          : QRect(501, 233, 67, 45));
    const QImage pattern = PatternImage(area.size());
    const xcb_window_t w = x.CreateWindow(area, true);
    x.Paint(w, pattern);

    Desktop::ScreenGrabber grabber(GetParam());
    // Auto must end up on shared memory and GetImage must not, so each parameter really exercises
    // a different transport.
    EXPECT_EQ(grabber.UsesSharedMemory(), GetParam() == Desktop::ScreenGrabber::Transport::Auto);
    // Rows wider than the image: the padding must stay untouched.
    const int stride = area.width() * 4 + 12;
    // Every byte starts as 0xAB, so a grab that writes into the 12 padding bytes of a row is
    // caught. With a width of 67, a row holds 268 bytes of pixels and the stride is 280.
    std::vector<uint8_t> buffer(size_t(stride) * area.height(), 0xAB);
    for (int round = 0; round < 2; ++round) { // the second grab reuses the segment
        ASSERT_TRUE(grabber.Grab(area, buffer.data(), stride));
        for (int y = 0; y < area.height(); ++y) {
            const uint8_t* row = buffer.data() + y * stride;
            for (int px = 0; px < area.width(); ++px) {
                const QRgb want = pattern.pixel(px, y);
                // Each pixel is 4 bytes in the order blue, green, red, alpha, which is ARGB32 in
                // memory on a little-endian host. Alpha must always come back as 255.
                const uint8_t* p = row + px * 4;
                ASSERT_EQ(p[0], qBlue(want)) << px << "," << y;
                ASSERT_EQ(p[1], qGreen(want)) << px << "," << y;
                ASSERT_EQ(p[2], qRed(want)) << px << "," << y;
                ASSERT_EQ(p[3], 255) << px << "," << y;
            }
            for (int pad = area.width() * 4; pad < stride; ++pad)
                ASSERT_EQ(row[pad], 0xAB);
        }
    }

    // A smaller rectangle inside the window.
    const QRect inner(area.x() + 5, area.y() + 7, 9, 4);
    // Packed rows: the stride equals width * 4, which is 36 bytes for the 9-pixel-wide rectangle.
    std::vector<uint8_t> small(inner.width() * 4 * inner.height());
    ASSERT_TRUE(grabber.Grab(inner, small.data(), inner.width() * 4));
    // Wraps the bytes as ARGB32 without copying. It is compared with the 9x4 part of the pattern
    // at offset (5, 7), converted to the same format so QImage equality can hold.
    const QImage got(small.data(), inner.width(), inner.height(), QImage::Format_ARGB32);
    EXPECT_EQ(got, pattern.copy(5, 7, 9, 4).convertToFormat(QImage::Format_ARGB32));
    x.Destroy(w);
}

// An image returned by Grab(area) as a shared_ptr must keep valid pixels after its grabber is gone
// and after the painted window is destroyed.
TEST_P(DesktopGrabTest, GrabbedImagesOutliveTheGrabber)
{
    const QRect area(GetParam() == Desktop::ScreenGrabber::Transport::Auto ? QRect(401, 290, 40, 20)
                                                                          : QRect(501, 290, 40, 20));
    const QImage pattern = PatternImage(area.size());
    const xcb_window_t w = x.CreateWindow(area, true);
    x.Paint(w, pattern);
    const QImage expected = pattern.convertToFormat(QImage::Format_ARGB32);
    // Copies the grabbed pixels into a QImage it owns, so the comparison does not depend on the
    // grabber's buffer afterwards.
    auto asImage = [](const Desktop::GrabbedImage& i) {
        return QImage(i.Data(), i.Size().width(), i.Size().height(), i.Stride(), QImage::Format_ARGB32).copy();
    };

    std::vector<std::shared_ptr<Desktop::GrabbedImage>> held;
    {
        Desktop::ScreenGrabber grabber(GetParam());
        // Memory given back serves the next grab.
        auto first = grabber.Grab(area);
        ASSERT_TRUE(first);
        // Remembers where the first image's pixels live. Once that image is released, a
        // shared-memory grabber is expected to put the next grab at the same address.
        uint8_t* const reused = first->Data();
        first.reset();
        const auto again = grabber.Grab(area);
        ASSERT_TRUE(again);
        if (grabber.UsesSharedMemory())
            EXPECT_EQ(again->Data(), reused);
        EXPECT_EQ(asImage(*again), expected);

        // More than the grabber keeps in shared memory at once.
        for (int i = 0; i < 10; ++i) {
            // Ten images held at the same time. Every one must still be non-null, even past the
            // number the grabber keeps in shared memory.
            held.push_back(grabber.Grab(area));
            ASSERT_TRUE(held.back());
        }
        // A rectangle with zero width yields no image.
        EXPECT_FALSE(grabber.Grab(QRect(0, 0, 0, 4)));
    }
    x.Destroy(w);
    // This runs after the grabber's scope has ended and the window is destroyed. Each held image
    // must still report the area's size, a packed stride of width * 4, and the painted pattern.
    for (const auto& image : held) {
        EXPECT_EQ(image->Size(), area.size());
        EXPECT_EQ(image->Stride(), area.width() * 4);
        EXPECT_EQ(asImage(*image), expected);
    }
}

// Names the two instances SharedMemory and GetImage after their parameter.
INSTANTIATE_TEST_SUITE_P(Transports, DesktopGrabTest,
                         ::testing::Values(Desktop::ScreenGrabber::Transport::Auto,
                                           Desktop::ScreenGrabber::Transport::GetImage),
                         [](const auto& info) {
                             return info.param == Desktop::ScreenGrabber::Transport::Auto ? "SharedMemory" : "GetImage";
                         });

TEST_F(DesktopTest, AreaOutsideTheScreenIsBlack)
{
    // The 20x10 window ends on the screen's last pixel: root.right() is width - 1, so x starts at
    // width - 20.
    const QRect area(root.right() - 19, root.bottom() - 9, 20, 10);
    const QImage pattern = PatternImage(area.size());
    const xcb_window_t w = x.CreateWindow(area, true);
    x.Paint(w, pattern);

    Desktop::ScreenGrabber grabber;
    // The 40x30 rectangle reaches 20 columns past the right edge and 20 rows past the bottom. Only
    // its top-left 20x10 lies on the screen.
    const QRect wanted(area.x(), area.y(), 40, 30);
    QImage got(wanted.size(), QImage::Format_ARGB32);
    // White is a colour the grab never produces here. Any pixel the grab leaves untouched
    // therefore fails the check for black.
    got.fill(Qt::white);
    ASSERT_TRUE(grabber.Grab(wanted, got.bits(), got.bytesPerLine()));
    for (int y = 0; y < wanted.height(); ++y)
        for (int px = 0; px < wanted.width(); ++px) {
            // Inside the window's 20x10 corner the pattern is expected. Everywhere off the screen
            // the pixel must be opaque black.
            const QRgb want = (px < 20 && y < 10) ? pattern.pixel(px, y) : qRgb(0, 0, 0);
            ASSERT_EQ(got.pixel(px, y), want) << px << "," << y;
        }

    // The same as an image of its own.
    const auto image = grabber.Grab(wanted);
    ASSERT_TRUE(image);
    // The variant that returns its own image must match pixel for pixel, read through the stride
    // it reports.
    EXPECT_EQ(QImage(image->Data(), 40, 30, image->Stride(), QImage::Format_ARGB32), got);

    // Wholly outside: black, still a frame.
    got.fill(Qt::white);
    // Starts 100 pixels beyond the right edge, so nothing overlaps the screen. The grab still
    // succeeds and fills the frame with black.
    ASSERT_TRUE(grabber.Grab(QRect(root.right() + 100, 0, 40, 30), got.bits(), got.bytesPerLine()));
    EXPECT_EQ(got.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(got.pixel(39, 29), qRgb(0, 0, 0));

    // Nothing to grab.
    EXPECT_FALSE(grabber.Grab(QRect(10, 10, 0, 5), got.bits(), got.bytesPerLine()));
    // A default QRect is empty and is refused just like a zero width.
    EXPECT_FALSE(grabber.Grab(QRect(), got.bits(), got.bytesPerLine()));
    x.Destroy(w);
}

// Screenshot must return ARGB32 pixels equal to the painted pattern. An empty rectangle must give
// a null image.
TEST_F(DesktopTest, ScreenshotIsAnOpaqueArgbImage)
{
    const QRect area(600, 300, 31, 17);
    const QImage pattern = PatternImage(area.size());
    const xcb_window_t w = x.CreateWindow(area, true);
    x.Paint(w, pattern);

    const QImage shot = Desktop::Screenshot(area);
    EXPECT_EQ(shot.format(), QImage::Format_ARGB32);
    EXPECT_EQ(shot, pattern.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(Desktop::Screenshot(QRect(5, 5, 0, 0)).isNull());
    x.Destroy(w);
}

TEST_F(DesktopTest, WindowsAreListedWithOwnerNameAndBounds)
{
    const xcb_window_t a = x.CreateWindow(QRect(50, 60, 300, 200));
    // The first title is given as UTF-8 bytes and the second as an older title. The listed name
    // must be the first one.
    x.SetTitle(a, "Report \xE2\x80\x93 t\xC3\xA4st", "Report - old title");
    // The owner name must come from the second of the two class strings.
    x.SetClass(a, "zvreport", "ZvReport");
    // The pid does not have to belong to a running process. It must be reported exactly as it was
    // set.
    x.SetPid(a, 4242);
    // Only a Latin-1 title, no class: the process name stands in for the owner.
    const xcb_window_t b = x.CreateWindow(QRect(70, 90, 120, 80));
    x.SetTitle(b, "", "caf\xE9");
    x.SetPid(b, getpid());
    // The window made with the second argument true must be missing from the list.
    const xcb_window_t menu = x.CreateWindow(QRect(10, 10, 20, 20), true);

    auto list = Desktop::Windows();
    const Desktop::Window* wa = Find(list, a);
    const Desktop::Window* wb = Find(list, b);
    ASSERT_NE(wa, nullptr);
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(Find(list, menu), nullptr);

    EXPECT_EQ(wa->name, "Report \xE2\x80\x93 t\xC3\xA4st");
    EXPECT_EQ(wa->ownerName, "ZvReport");
    EXPECT_EQ(wa->ownerPid, 4242);
    EXPECT_EQ(wa->bounds, QRect(50, 60, 300, 200));
    EXPECT_EQ(wa->role, Desktop::WindowRole::Normal);

    std::string comm;
    // /proc/self/comm holds this process's name. Window b has no class, so its owner name must
    // equal that name.
    std::getline(std::ifstream("/proc/self/comm"), comm);
    // The title was set as the Latin-1 byte 0xE9. It must come back as the UTF-8 bytes C3 A9.
    EXPECT_EQ(wb->name, "caf\xC3\xA9");
    EXPECT_EQ(wb->ownerName, comm);
    EXPECT_EQ(wb->ownerPid, getpid());

    // Front to back: b was mapped last, until a is raised.
    EXPECT_LT(IndexOf(list, b), IndexOf(list, a));
    // After raising a, the freshly read list must put a ahead of b.
    x.Raise(a);
    list = Desktop::Windows();
    EXPECT_LT(IndexOf(list, a), IndexOf(list, b));

    // Unmapping alone, without destroying the window, must take b off the list.
    xcb_unmap_window(x.Connection(), b);
    x.Sync();
    EXPECT_EQ(Find(Desktop::Windows(), b), nullptr);

    x.Destroy(a);
    x.Destroy(b);
    x.Destroy(menu);
}

TEST_F(DesktopTest, WindowRectFollowsTheWindowUntilItVanishes)
{
    const xcb_window_t w = x.CreateWindow(QRect(100, 120, 200, 150));
    EXPECT_TRUE(Desktop::WindowExists(w));
    EXPECT_EQ(Desktop::WindowRect(w), QRect(100, 120, 200, 150));

    // The new rectangle must be seen both by WindowRect and in the bounds reported by Windows().
    x.Move(w, QPoint(333, 644));
    EXPECT_EQ(Desktop::WindowRect(w), QRect(333, 644, 200, 150));
    const auto windows = Desktop::Windows();
    const Desktop::Window* listed = Find(windows, w);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->bounds, QRect(333, 644, 200, 150));

    x.Destroy(w);
    EXPECT_FALSE(Desktop::WindowExists(w));
    // Once the window is destroyed, WindowRect returns a default QRect, which is null rather than
    // merely empty.
    EXPECT_EQ(Desktop::WindowRect(w), QRect());
    EXPECT_TRUE(Desktop::WindowRect(w).isNull());
    EXPECT_EQ(Find(Desktop::Windows(), w), nullptr);
    EXPECT_EQ(Desktop::WindowRect(0), QRect());
    // An id of 2^32 lies outside the 32-bit range of X window ids and must also give an empty
    // rect.
    EXPECT_EQ(Desktop::WindowRect(0x1'0000'0000ull), QRect());
}

TEST_F(DesktopTest, PointerFollowsXTestMotion)
{
    // Covers an inner point, the origin, and the screen's bottom-right pixel.
    for (const QPoint& target : {QPoint(123, 456), QPoint(0, 0), root.bottomRight()}) {
        // Other clients of the shared server may move the pointer too: retry.
        QPoint seen;
        // Stops at the first attempt whose reported position matches the target, and makes at most
        // three attempts.
        for (int attempt = 0; attempt < 3 && seen != target; ++attempt) {
            x.MovePointer(target);
            seen = Desktop::PointerPosition();
        }
        EXPECT_EQ(seen, target);
    }
}

TEST_F(DesktopTest, ThreadsShareTheConnection)
{
    // Capture threads grab and ask for the pointer while the GUI thread lists.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&failures, t] {
            // Each thread uses its own grabber. Thread t grabs the 64x48 strip at x = t * 64, so
            // the four strips cover x 0 to 255 at y 700 without overlapping.
            Desktop::ScreenGrabber grabber;
            std::vector<uint8_t> pixels(64 * 48 * 4);
            for (int i = 0; i < 40; ++i) {
                if (!grabber.Grab(QRect(t * 64, 700, 64, 48), pixels.data(), 64 * 4))
                    ++failures;
                Desktop::PointerPosition();
                // The monitor list must never come back empty while other threads use the
                // connection.
                if (Desktop::Monitors().empty())
                    ++failures;
            }
        });
    // The test thread lists windows at the same time as the capture threads run.
    for (int i = 0; i < 20; ++i)
        Desktop::Windows();
    for (auto& t : threads)
        t.join();
    // failures is atomic because all four threads add to it.
    EXPECT_EQ(failures, 0);
}

TEST_F(DesktopTest, SystemVersionComesFromTheKernel)
{
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0, patch = 0;
    // Reads up to three numbers. Any number sscanf cannot match stays 0, so "6.1-x" gives 6, 1, 0,
    // and GetSystemVersion must arrive at the same values.
    sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    const Desktop::SystemVersion v = Desktop::GetSystemVersion();
    EXPECT_EQ(v.name, u.sysname);
    EXPECT_EQ(v.release, u.release);
    EXPECT_EQ(v.major, major);
    EXPECT_EQ(v.minor, minor);
    EXPECT_EQ(v.patch, patch);
    // A major above 0 shows that the release string was actually parsed, not only that both sides
    // failed in the same way.
    EXPECT_GT(v.major, 0u);
}

} // namespace
