// The platform utilities of the capture engine.
#include "Platforms/X11/Utils/PlatformUtils.h"
#include "Settings/Capture/CaptureWindowRectProvider.h"

#include "XClient.h"

#include <Desktop/Desktop.h>

#include <gtest/gtest.h>
#include <sys/utsname.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace Zolvex::Pindrel;

namespace {

// A point, the screens it is clamped onto, and the point expected back.
struct ClampCase
{
    QPoint point;
    std::vector<QRect> screens;
    QPoint expected;
};

TEST(ClampToScreens, MovesPointsOntoTheNearestScreen)
{
    const QRect left(0, 0, 1000, 800), right(1200, 0, 800, 600);
    // Each coordinate is clamped on its own. {3000, 3000} lands on the right screen's last pixel
    // (1999, 599), and {-20, -30} lands on the left screen's origin.
    const ClampCase cases[] = {
        {{500, 400}, {left, right}, {500, 400}},       // inside
        {{999, 799}, {left, right}, {999, 799}},       // last pixel is inside
        {{1000, 100}, {left, right}, {999, 100}},      // right edge is x + width - 1
        {{1150, 100}, {left, right}, {1200, 100}},     // in the gap, nearer the right screen
        {{1100, 100}, {left, right}, {999, 100}},      // a tie goes to the first screen
        {{1500, 700}, {left, right}, {1500, 599}},     // below the right screen
        {{-20, -30}, {left, right}, {0, 0}},
        {{3000, 3000}, {left, right}, {1999, 599}},
        {{50, 60}, {}, {50, 60}},                      // no screens: unchanged
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(ClampToScreens(c.point, c.screens), c.expected) << c.point.x() << "," << c.point.y();
}

// A 4 by 3 BGRA frame whose rows are padded past their 16 bytes of pixels. Every byte starts as
// 0xEE, so any byte a copy writes or skips can be told apart.
class CopyImageDataToAVFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = 4;
        frame->height = 3;
        // An alignment of 64 rounds linesize[0] up to a multiple of 64, so each row carries
        // padding after its 16 bytes.
        ASSERT_EQ(av_frame_get_buffer(frame, 64), 0);
        for (int y = 0; y < frame->height; ++y)
            std::fill(frame->data[0] + y * frame->linesize[0], frame->data[0] + (y + 1) * frame->linesize[0], 0xEE);
    }
    void TearDown() override { av_frame_free(&frame); }

    AVFrame* frame = nullptr;
};

// The arguments are the data, its size, the bytes per row, the width and the height. A null
// pointer or any zero gives std::invalid_argument. An image wider or taller than the 4 by 3 frame
// gives std::logic_error.
TEST_F(CopyImageDataToAVFrameTest, RejectsMissingAndOversizedImages)
{
    // 80 bytes, more than any size passed here, so only the checks decide the outcome.
    std::vector<uint8_t> image(5 * 4 * 4, 1);
    EXPECT_THROW(CopyImageDataToAVFrame(nullptr, 48, 16, 4, 3, *frame), std::invalid_argument);
    EXPECT_THROW(CopyImageDataToAVFrame(image.data(), 0, 16, 4, 3, *frame), std::invalid_argument);
    EXPECT_THROW(CopyImageDataToAVFrame(image.data(), 48, 0, 4, 3, *frame), std::invalid_argument);
    EXPECT_THROW(CopyImageDataToAVFrame(image.data(), 48, 16, 0, 3, *frame), std::invalid_argument);
    EXPECT_THROW(CopyImageDataToAVFrame(image.data(), 48, 16, 4, 0, *frame), std::invalid_argument);
    try {
        CopyImageDataToAVFrame(image.data(), 60, 20, 5, 3, *frame);
        FAIL() << "a wider image was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "width and height of sourceImage must be lesser or equal to destFrame!!!");
    }
    // Four rows of 16 bytes fit the size of 64 but exceed the frame's 3 rows.
    EXPECT_THROW(CopyImageDataToAVFrame(image.data(), 64, 16, 4, 4, *frame), std::logic_error);
}

// Byte i of the source holds i, so row y, byte i of the frame must read y * 16 + i. Byte 16
// keeping 0xEE shows that each row is copied separately and the copy stops at the source's row
// length.
TEST_F(CopyImageDataToAVFrameTest, CopiesRowsIntoTheFirstPlane)
{
    // Rows of 16 bytes into the frame's padded rows.
    std::vector<uint8_t> image(48);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i);
    ASSERT_NE(frame->linesize[0], 16);
    CopyImageDataToAVFrame(image.data(), image.size(), 16, 4, 3, *frame);
    for (int y = 0; y < 3; ++y) {
        const uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(row[i], y * 16 + i);
        EXPECT_EQ(row[16], 0xEE); // padding untouched
    }

    // Equal row lengths: one block.
    std::vector<uint8_t> padded(size_t(frame->linesize[0]) * 3, 0x42);
    // With the source row as long as linesize, the padding bytes are copied too, so the last byte
    // of every padded row turns 0x42.
    CopyImageDataToAVFrame(padded.data(), padded.size(), frame->linesize[0], 4, 3, *frame);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(frame->data[0][y * frame->linesize[0] + frame->linesize[0] - 1], 0x42);
}

// The release string is parsed as major.minor.fix. Parts that are missing stay 0, so "6.1.0-18"
// gives 6, 1, 0 and "6.1" gives 6, 1, 0.
TEST(PlatformSystemVersion, ComesFromTheKernelRelease)
{
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0, fix = 0;
    sscanf(u.release, "%u.%u.%u", &major, &minor, &fix);
    const SystemVersion v = GetSystemVersion();
    EXPECT_EQ(v.major, major);
    EXPECT_EQ(v.minor, minor);
    EXPECT_EQ(v.fixLevel, fix);

    // Starts at 12345 so the test can tell a real write from a value that happened to match. The
    // other two outputs are null and must simply be skipped.
    uint32_t onlyMinor = 12345;
    GetSystemVersion(nullptr, &onlyMinor, nullptr);
    EXPECT_EQ(onlyMinor, minor);
}

// Display id 0 and the primary id both report a scale of 1.
TEST(PlatformScreenScale, IsOneForEveryDisplay)
{
    EXPECT_EQ(GetScreenScale(0), 1.0);
    EXPECT_EQ(GetScreenScale(Desktop::PrimaryMonitorId()), 1.0);
}

class DesktopUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(x.Ok()); }
    XClient x;
};

// A QRect's right and bottom are x + width - 1 and y + height - 1: 140 + 320 - 1 = 459 and 150 +
// 240 - 1 = 389. The provider reads the window again on each call, so it follows the move.
TEST_F(DesktopUtilsTest, WindowRectFollowsTheWindow)
{
    const xcb_window_t w = x.CreateWindow(QRect(140, 150, 320, 240));
    const CaptureWindowRectProvider provider(w);
    EXPECT_TRUE(WindowIDIsValid(w));
    EXPECT_EQ(GetWindowRect(w), QRectF(140, 150, 320, 240));
    EXPECT_EQ(provider.GetCaptureRect(), QRect(QPoint(140, 150), QPoint(459, 389)));

    x.Move(w, QPoint(700, 500));
    EXPECT_EQ(GetWindowRect(w), QRectF(700, 500, 320, 240));
    EXPECT_EQ(provider.GetCaptureRect(), QRect(QPoint(700, 500), QPoint(1019, 739)));

    x.Destroy(w);
    EXPECT_FALSE(WindowIDIsValid(w));
    EXPECT_EQ(GetWindowRect(w), QRectF(0, 0, 0, 0));
    // Once the window is gone the provider gives an empty rectangle at the origin (right and
    // bottom of -1). A negative id gives a null QRect.
    const QRect gone = provider.GetCaptureRect();
    EXPECT_EQ(gone.left(), 0);
    EXPECT_EQ(gone.top(), 0);
    EXPECT_EQ(gone.right(), -1);
    EXPECT_EQ(gone.bottom(), -1);
    EXPECT_EQ(CaptureWindowRectProvider(-5).GetCaptureRect(), QRect());
}

TEST_F(DesktopUtilsTest, CursorPositionFollowsXTestMotion)
{
    for (const QPoint& target : {QPoint(321, 654), QPoint(0, 0)}) {
        // Other clients of the shared server may move the pointer too: retry.
        QPoint seen;
        // Up to three tries per target. The loop stops at the first read that matches.
        for (int attempt = 0; attempt < 3 && seen != target; ++attempt) {
            x.MovePointer(target);
            seen = MacCursorPosition();
        }
        EXPECT_EQ(seen, target);
    }
}

// A window painted with a known pattern is read back two ways: as a QImage screenshot and as a
// grabber frame.
TEST_F(DesktopUtilsTest, ScreenshotsAndFramesHoldTheScreensPixels)
{
    const QRect area(720, 420, 37, 23);
    const QImage pattern = PatternImage(area.size());
    const xcb_window_t w = x.CreateWindow(area, true);
    x.Paint(w, pattern);

    const QImage shot = MacTakeScreenshot(area);
    EXPECT_EQ(shot.format(), QImage::Format_ARGB32);
    EXPECT_EQ(shot, pattern.convertToFormat(QImage::Format_ARGB32));
    // A null rectangle gives a null image, and a zero-width rectangle gives no frame.
    EXPECT_TRUE(MacTakeScreenshot(QRect()).isNull());

    Desktop::ScreenGrabber grabber;
    auto frame = CreateIDataVideoFromScreen(grabber, area);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_BGRA);
    EXPECT_EQ(frame->GetWidth(), area.width());
    EXPECT_EQ(frame->GetHeight(), area.height());
    // GetRowLength counts pixels, so times 4 bytes of BGRA it is the stride QImage needs.
    const QImage got(frame->GetData(), frame->GetWidth(), frame->GetHeight(), frame->GetRowLength() * 4,
                     QImage::Format_ARGB32);
    EXPECT_EQ(got, pattern.convertToFormat(QImage::Format_ARGB32));
    EXPECT_FALSE(CreateIDataVideoFromScreen(grabber, QRect(5, 5, 0, 10)));

    // An encoder's reference keeps the pixels after the frame is gone.
    AVFrame* kept = av_frame_alloc();
    // av_frame_ref shares the frame's reference-counted buffer, so the pixels stay readable
    // through kept after frame.reset() until av_frame_free.
    ASSERT_EQ(av_frame_ref(kept, frame->GetFrame()), 0);
    const QImage expected = got.copy();
    frame.reset();
    EXPECT_EQ(QImage(kept->data[0], kept->width, kept->height, kept->linesize[0], QImage::Format_ARGB32), expected);
    av_frame_free(&kept);
    x.Destroy(w);
}

} // namespace
