// The desktop layer against an X server of the test's own: several monitors,
// a window manager's lists, a cursor of the test's making.
#include "Desktop/Desktop.h"
#include "PrivateXServer.h"
#include "XClient.h"

#include <gtest/gtest.h>
#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<PrivateXServer> server;

class DesktopPrivateServerTest : public ::testing::Test
{
protected:
    // Every process gets its own server before its first desktop call.
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(2560, 1080); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server && server->Ok()) << "Xvfb did not start";
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
    }

    std::unique_ptr<XClient> x;
};

std::vector<uint64_t> Ids(const std::vector<Desktop::Window>& list)
{
    std::vector<uint64_t> ids;
    for (const auto& w : list)
        ids.push_back(w.id);
    return ids;
}

TEST_F(DesktopPrivateServerTest, CoordinatesStartAtThePrimaryMonitor)
{
    // Left: 1000 pixels; primary on its right.
    ASSERT_TRUE(x->SetMonitor("LEFT", QRect(0, 0, 1000, 1080), false, true));
    ASSERT_TRUE(x->SetMonitor("RIGHT", QRect(1000, 0, 1560, 1080), true, false));

    const auto monitors = Desktop::Monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].name, "RIGHT");
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].bounds, QRect(0, 0, 1560, 1080));
    EXPECT_EQ(monitors[1].name, "LEFT");
    EXPECT_FALSE(monitors[1].primary);
    EXPECT_EQ(monitors[1].bounds, QRect(-1000, 0, 1000, 1080));
    EXPECT_EQ(Desktop::PrimaryMonitorId(), monitors[0].id);
    EXPECT_NE(monitors[0].id, monitors[1].id);

    x->MovePointer(QPoint(500, 300));
    EXPECT_EQ(Desktop::PointerPosition(), QPoint(-500, 300));

    // A window across the two monitors.
    const QRect rootArea(900, 100, 200, 100);
    const QImage pattern = PatternImage(rootArea.size());
    const xcb_window_t w = x->CreateWindow(rootArea);
    x->Paint(w, pattern);
    const QRect global(-100, 100, 200, 100);
    EXPECT_EQ(Desktop::WindowRect(w), global);
    const auto windows = Desktop::Windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].bounds, global);
    EXPECT_EQ(Desktop::Screenshot(global), pattern.convertToFormat(QImage::Format_ARGB32));

    // A monitor that goes away is no longer there.
    const uint32_t left = monitors[1].id;
    EXPECT_TRUE(Desktop::MonitorExists(left));
    ASSERT_TRUE(x->DeleteMonitor(left));
    EXPECT_FALSE(Desktop::MonitorExists(left));
    for (const auto& m : Desktop::Monitors())
        EXPECT_NE(m.id, left);
}

TEST_F(DesktopPrivateServerTest, MonitorNameComesFromEdid)
{
    const auto before = Desktop::Monitors();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].name, "screen"); // the server's own name for its output

    // A base block whose second descriptor names the product.
    uint8_t edid[128] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    const uint8_t name[18] = {0, 0, 0, 0xFC, 0, 'Z', 'V', ' ', 'S', 't', 'u', 'd', 'i', 'o', '\n', ' ', ' ', ' '};
    std::memcpy(edid + 72, name, sizeof(name));
    xcb_connection_t* c = x->Connection();
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_randr_change_output_property_checked(c, x->FirstOutput(), x->Atom("EDID"), XCB_ATOM_INTEGER, 8,
                                                    XCB_PROP_MODE_REPLACE, sizeof(edid), edid));
    ASSERT_EQ(error, nullptr);

    const auto after = Desktop::Monitors();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, "ZV Studio");
    EXPECT_EQ(after[0].id, before[0].id);
}

TEST_F(DesktopPrivateServerTest, WindowManagerListsDecideWhichWindowsShow)
{
    const xcb_window_t c1 = x->CreateWindow(QRect(10, 10, 100, 100));
    const xcb_window_t c2 = x->CreateWindow(QRect(20, 20, 100, 100));
    const xcb_window_t unmanaged = x->CreateWindow(QRect(30, 30, 100, 100));
    const xcb_window_t dock = x->CreateWindow(QRect(0, 1040, 2560, 40));
    x->SetAtomList(dock, "_NET_WM_WINDOW_TYPE", "ATOM", {x->Atom("_NET_WM_WINDOW_TYPE_DOCK")});
    const xcb_window_t check = x->CreateWindow(QRect(-10, -10, 1, 1), true);
    x->SetAtomList(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    x->SetAtomList(x->Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    // Bottom to top: c1 over c2 over the dock.
    x->SetAtomList(x->Root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", {dock, c2, c1});

    auto list = Desktop::Windows();
    EXPECT_EQ(Ids(list), (std::vector<uint64_t>{c1, c2, dock}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].role, Desktop::WindowRole::Dock);
    EXPECT_EQ(list[0].role, Desktop::WindowRole::Normal);

    // The manager is gone, its property stays: the window tree counts again.
    x->Destroy(check);
    list = Desktop::Windows();
    EXPECT_EQ(Ids(list), (std::vector<uint64_t>{dock, unmanaged, c2, c1}));
}

TEST_F(DesktopPrivateServerTest, CursorImageHasStraightAlpha)
{
    const xcb_window_t w = x->CreateWindow(QRect(0, 0, 200, 200));
    QImage premultiplied(4, 3, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(0);
    premultiplied.setPixel(0, 0, qRgba(64, 32, 0, 128)); // half-covered (128, 64, 0)
    premultiplied.setPixel(1, 0, qRgba(10, 20, 30, 255));
    premultiplied.setPixel(3, 2, qRgba(2, 1, 0, 2));
    x->SetArgbCursor(w, premultiplied, QPoint(1, 2));
    x->MovePointer(QPoint(50, 60));

    const Desktop::CursorImage cursor = Desktop::CurrentCursor();
    ASSERT_FALSE(cursor.image.isNull());
    EXPECT_EQ(cursor.image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(cursor.image.size(), QSize(4, 3));
    EXPECT_EQ(cursor.hotSpot, QPoint(1, 2));
    EXPECT_EQ(cursor.position, QPoint(50, 60));
    EXPECT_EQ(cursor.image.pixel(0, 0), qRgba(128, 64, 0, 128));
    EXPECT_EQ(cursor.image.pixel(1, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(cursor.image.pixel(3, 2), qRgba(255, 128, 0, 2));
    EXPECT_EQ(qAlpha(cursor.image.pixel(2, 1)), 0);
}

// Grabbing asks the server for the layout only after it reported a change,
// and a change made while grabbing still moves the coordinates.
TEST_F(DesktopPrivateServerTest, GrabsReadTheLayoutOnlyAfterAChange)
{
    const QRect rootArea(100, 100, 64, 48);
    const QImage pattern = PatternImage(rootArea.size()).convertToFormat(QImage::Format_ARGB32);
    const xcb_window_t w = x->CreateWindow(rootArea, true);
    x->Paint(w, pattern);
    x->Sync();

    Desktop::ScreenGrabber grabber;
    QImage frame(rootArea.size(), QImage::Format_ARGB32);
    auto grab = [&](const QRect& r) { return grabber.Grab(r, frame.bits(), frame.bytesPerLine()); };
    ASSERT_TRUE(grab(rootArea));
    const uint64_t readsBefore = Desktop::LayoutReadCount();
    const int kFrames = 60;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(grab(rootArea));
        ASSERT_EQ(frame, pattern) << "frame " << i;
    }
    EXPECT_EQ(Desktop::LayoutReadCount(), readsBefore);

    // Another client makes a monitor starting 50 pixels right the primary one:
    // the window's global position moves 50 pixels left.
    const uint32_t id = x->Atom("ZVMAIN");
    ASSERT_FALSE(grabber.MonitorActive(id));
    ASSERT_TRUE(x->SetMonitor("ZVMAIN", QRect(50, 0, 1000, 1080), true, true));
    x->Sync();
    const QRect moved = rootArea.translated(-50, 0);
    bool seen = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !seen && std::chrono::steady_clock::now() < deadline;)
        seen = grab(moved) && frame == pattern && grabber.MonitorActive(id);
    ASSERT_TRUE(seen) << "the new layout never reached the grabber";
    const uint64_t readsAfterChange = Desktop::LayoutReadCount();
    EXPECT_GT(readsAfterChange, readsBefore);
    // One change may come as a few notices, each read once at most.
    EXPECT_LE(readsAfterChange - readsBefore, 4u);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(grab(moved));
    EXPECT_EQ(frame, pattern);
    EXPECT_EQ(Desktop::LayoutReadCount(), readsAfterChange);

    // A monitor taken away is no longer active for the grabber either.
    ASSERT_TRUE(x->DeleteMonitor(id));
    x->Sync();
    bool gone = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !gone && std::chrono::steady_clock::now() < deadline;) {
        grab(rootArea);
        gone = !grabber.MonitorActive(id);
    }
    EXPECT_TRUE(gone);
}

// A server without RENDER: grabs still come from shared memory, opaque (the
// root's own pixels carry no alpha) and showing the windows on the root.
TEST(DesktopServerWithoutRender, SharedMemoryGrabsAreOpaque)
{
    PrivateXServer own(640, 480, {"-extension", "RENDER"});
    ASSERT_TRUE(own.Ok()) << "Xvfb did not start";
    XClient x;
    ASSERT_TRUE(x.Ok());
    const QRect window(30, 40, 64, 48);
    const QImage pattern = PatternImage(window.size()).convertToFormat(QImage::Format_ARGB32);
    const xcb_window_t w = x.CreateWindow(window, true);
    x.Paint(w, pattern);
    x.Sync();

    Desktop::ScreenGrabber grabber;
    EXPECT_TRUE(grabber.UsesSharedMemory());
    const QRect area = window.adjusted(-10, -10, 10, 10);
    const auto image = grabber.Grab(area);
    ASSERT_TRUE(image);
    const QImage got(image->Data(), area.width(), area.height(), image->Stride(), QImage::Format_ARGB32);
    EXPECT_EQ(got.copy(QRect(10, 10, window.width(), window.height())), pattern);
    for (int y = 0; y < got.height(); ++y)
        for (int px = 0; px < got.width(); ++px)
            ASSERT_EQ(qAlpha(got.pixel(px, y)), 255) << px << "," << y;
}

TEST(DesktopWithoutServer, QueriesComeBackEmpty)
{
    // Before the first desktop call of this process.
    setenv("DISPLAY", ":65000", 1);
    EXPECT_TRUE(Desktop::Monitors().empty());
    EXPECT_EQ(Desktop::PrimaryMonitorId(), 0u);
    EXPECT_FALSE(Desktop::MonitorExists(1));
    EXPECT_TRUE(Desktop::Windows().empty());
    EXPECT_EQ(Desktop::WindowRect(12345), QRect());
    EXPECT_FALSE(Desktop::WindowExists(12345));
    EXPECT_EQ(Desktop::PointerPosition(), QPoint());
    EXPECT_TRUE(Desktop::CurrentCursor().image.isNull());
    EXPECT_TRUE(Desktop::Screenshot(QRect(0, 0, 10, 10)).isNull());
    Desktop::ScreenGrabber grabber;
    std::vector<uint8_t> pixels(10 * 10 * 4);
    EXPECT_FALSE(grabber.Grab(QRect(0, 0, 10, 10), pixels.data(), 40));
    EXPECT_FALSE(grabber.UsesSharedMemory());
}

} // namespace
