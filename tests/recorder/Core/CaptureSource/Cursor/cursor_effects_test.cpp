// The video source with cursor effects: rings, the highlight disc and key
// captions painted into frames, on a clock the test drives. Each case runs
// against an X server of its own.
#include "Core/CaptureSource/Cursor/BlitImage.h"
#include "Core/CaptureSource/Cursor/CircleCoordFrames.h"
#include "Core/CaptureSource/Cursor/VideoCaptureSourceWithCursor.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/ImageGenerator.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <Desktop/Desktop.h>
#include <Zolvex/Core/Statistics>
#include <Zolvex/Proc/DataFF>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::SteadyTime;

namespace {

// One millisecond in nanoseconds, the unit the fake clock counts in; every time in these cases is
// a multiple of it.
const long long kMs = 1000000;

// The fake clock's current time, which starts at 10 s so that times a few milliseconds before a
// capture's start, such as the click 5 ms early below, stay positive. It is atomic so that reads
// and writes from different threads don't race: the screen source's sleep function in the last
// case also advances it.
std::atomic<long long> fakeNs{10000 * kMs};
// Installed through SteadyTime::SetClock in SetUp. It returns whatever a case last stored, so time
// moves only when a case sets it or a sleep function advances it.
long long FakeNow()
{
    return fakeNs.load();
}

// Four bytes in BGRA order, the layout Read produces with AV_PIX_FMT_BGRA.
typedef std::array<uint8_t, 4> Pixel;

// Frames of one colour from a rectangle of the screen.
class FakeSource : public IVideoCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    long long GetDuration() const override { return 0; }
    // A live source: it has no length and no position, and seeking does nothing. These stubs only
    // satisfy the interface.
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::GetRootItem(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> Read() override
    {
        // Gives null until StartCapture and again after StopCapture.
        if (!capturing)
            return nullptr;
        const int w = rect.width(), h = rect.height();
        // The size is computed in size_t so that width × height × 4 can't overflow int. With the
        // default rectangle it is 400 × 300 × 4 = 480000 bytes.
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::copy(fill.begin(), fill.end(), pixels.begin() + i);
        // One packed plane whose rows are w × 4 bytes with no padding; the other three planes are
        // empty.
        const uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
        const int linesizes[4] = {w * 4, 0, 0, 0};
        return Zolvex::Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, w, h, 1, 1, planes, linesizes);
    }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override { return nullptr; }
    QRect GetCapturingRect() override { return rect; }
    void StartCapture() override
    {
        capturing = true;
        // The start time is read through SteadyTime, so it is the fake clock's value at Start.
        start = SteadyTime::Now();
    }
    void PauseCapture() override {}
    void ResumeCapture() override {}
    void StopCapture() override { capturing = false; }
    bool IsCapturing() const override { return capturing; }
    SteadyTime GetCaptureStartTime() const override { return start; }
    void SetCaptureStartTime(const SteadyTime& t) override { start = t; }
    DeviceTypeId GetDeviceType() const override { return DEVICE_TYPE_MONITOR; }
    // Only the settings are kept; the provider is ignored.
    void SetSettings(const CaptureSettings& s, const Provider&) override { settings = s; }

    // QRect's corner form is inclusive, so this is 400 × 300 pixels at (100, 50). A screen point
    // maps to the frame by subtracting (100, 50): screen (300, 200) becomes frame (200, 150).
    QRect rect = QRect(QPoint(100, 50), QPoint(499, 349));
    // Opaque BGRA 40, 50, 60. Changed and Plain treat any other value as drawn by an effect.
    Pixel fill = {{40, 50, 60, 255}};
    bool capturing = false;
    SteadyTime start;
    CaptureSettings settings;
};

// A frame's pixels as rows of width pixels.
std::vector<Pixel> Pixels(const boost::intrusive_ptr<Zolvex::Proc::IDataVideo>& frame)
{
    std::vector<Pixel> out;
    for (int y = 0; y < frame->GetHeight(); ++y)
        for (int x = 0; x < frame->GetWidth(); ++x) {
            // GetRowLength is counted in pixels here, since it is multiplied by 4 with x, so any
            // padding at the end of a row is skipped.
            const uint8_t* p = frame->GetData() + (size_t(y) * frame->GetRowLength() + x) * 4;
            out.push_back({{p[0], p[1], p[2], p[3]}});
        }
    return out;
}

// Polls the condition for up to 3000 ms of real time, not fake time, and pumps Qt events 10 ms at
// a time so that work queued on this thread's event loop can run. It returns false on timeout.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 3000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The caption blended into a copy of the pixels, as the source must draw it.
std::vector<Pixel> WithCaption(std::vector<Pixel> pixels, int width, int height, const QImage& caption, int fade)
{
    // The caption's top-left corner sits 20 pixels from the left and from the bottom edge. For
    // example, a 40-pixel-high caption in a 300-pixel frame starts at row 240. A fade of 256
    // blends it fully and 128 at half strength.
    Zolvex::Util::BlitImage<4>(Zolvex::Util::BlendBGRAPremultFade(fade), pixels.front().data(),
                               QSize(width, height), width * 4,
                               QRect(20, height - caption.height() - 20, caption.width(), caption.height()),
                               caption.constBits(), caption.size(), caption.bytesPerLine(), caption.rect());
    return pixels;
}

// Created once in SetUpTestSuite and shared by every case in the fixture; SetUp fails a case when
// it isn't running.
std::unique_ptr<PrivateXServer> server;

class CursorEffectsTest : public ::testing::Test
{
protected:
    // A 1280 × 800 screen, large enough that the pointer can be parked at (1250, 780), outside the
    // fake frame's 100..499 × 50..349.
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(1280, 800); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server && server->Ok()) << "Xvfb did not start";
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
        // The clock is a file-level static, so each case resets it before routing SteadyTime to it
        // and before any source reads a time.
        fakeNs = 10000 * kMs;
        SteadyTime::SetClock(&FakeNow);
        // Far from the frames, so that the cursor is clipped away.
        x->MovePointer(QPoint(1250, 780));
        // A fresh fake and a fresh wrapper for each case, so no click or keystroke carries over.
        fake.reset(new FakeSource);
        source.reset(new VideoCaptureSourceWithCursor(fake));
        // Every effect is on by default. Cases change `settings` before calling Start, which is
        // when the settings reach the source.
        settings.showCursor = true;
        settings.highlightClicks = true;
        settings.recordKeystrokes = true;
    }
    void TearDown() override
    {
        source.reset();
        SteadyTime::SetClock(nullptr);
    }

    void Start()
    {
        // The settings must reach the source before StartCapture; cases adjust `settings` between
        // SetUp and this call.
        source->SetSettings(settings, Provider());
        source->StartCapture();
    }

    // Sets the clock and then hands a synthetic press straight to the listener, bypassing X. Its
    // time is therefore exactly atNs, and the screen point serves as the local, window and screen
    // positions alike.
    void Click(Qt::MouseButton button, const QPoint& screen, long long atNs,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        fakeNs = atNs;
        QMouseEvent e(QEvent::MouseButtonPress, screen, screen, screen, button, button, modifiers);
        source->GetEventListener()->OnMousePressed(&e, SteadyTime::Now());
    }

    void KeyEvent(bool press, int key, Qt::KeyboardModifiers modifiers, long long atNs)
    {
        fakeNs = atNs;
        // The event carries no text; only the key code and the modifiers reach the listener.
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, QString());
        if (press)
            source->GetEventListener()->OnKeyPressed(&e, SteadyTime::Now());
        else
            source->GetEventListener()->OnKeyReleased(&e, SteadyTime::Now());
    }

    // Reads one frame at fake time ns. On null it returns an empty vector, so later comparisons
    // fail instead of indexing out of range.
    std::vector<Pixel> FrameAt(long long ns)
    {
        fakeNs = ns;
        auto frame = source->Read();
        EXPECT_TRUE(frame);
        if (!frame)
            return {};
        EXPECT_EQ(frame->GetWidth(), 400);
        EXPECT_EQ(frame->GetHeight(), 300);
        return Pixels(frame);
    }

    // The frame the fake gives with no effect drawn.
    std::vector<Pixel> Plain() const { return std::vector<Pixel>(400 * 300, fake->fill); }

    // Frame positions whose pixel is not the fill colour.
    std::set<std::pair<int, int>> Changed(const std::vector<Pixel>& pixels) const
    {
        std::set<std::pair<int, int>> out;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != fake->fill)
                out.insert({int(i % 400), int(i / 400)});
        return out;
    }

    std::unique_ptr<XClient> x;
    boost::intrusive_ptr<FakeSource> fake;
    boost::intrusive_ptr<VideoCaptureSourceWithCursor> source;
    CaptureSettings settings;
};

TEST_F(CursorEffectsTest, RingsGrowWithTheClicksAge)
{
    Start();
    // The click is 10 ms after the capture's start, so it is never earlier than the start.
    const long long click = fakeNs + 10 * kMs;
    // Screen (300, 200) is frame (200, 150).
    Click(Qt::LeftButton, QPoint(300, 200), click);
    // A table of ring outlines, indexed by ring number, with offsets from the click point.
    const auto& rings = CircleCoordFrames();
    const struct
    {
        long long ageMs;
        int ring; // -1: none
    } cases[] = {{0, 0}, {100, 24}, {230, 55}, {249, 59}, {250, -1}, {251, -1}, {5000, -1}};
    for (const auto& c : cases) {
        const auto pixels = FrameAt(click + c.ageMs * kMs);
        std::set<std::pair<int, int>> expected;
        // Only the ring's pixels may differ from the fill: the pointer is parked off the frame, so
        // no cursor is drawn.
        if (c.ring >= 0)
            for (const QPoint& p : rings[c.ring])
                expected.insert({200 + p.x(), 150 + p.y()});
        EXPECT_EQ(Changed(pixels), expected) << "age " << c.ageMs;
        for (const auto& xy : expected)
            ASSERT_EQ(pixels[xy.second * 400 + xy.first], (Pixel{{0, 0, 255, 255}})) << "age " << c.ageMs;
    }
}

TEST_F(CursorEffectsTest, RingColoursFollowTheButtonAndTheSettings)
{
    // The colour is RGBA (1, 2, 3, 4), but the expected pixel is 3, 2, 1, 255. The channels are
    // swapped into BGR order and the colour's alpha of 4 is not used.
    settings.highlightClicksColorLeft = QColor(1, 2, 3, 4);
    Start();
    const long long t = fakeNs + 10 * kMs;
    const struct
    {
        Qt::MouseButton button;
        Pixel colour; // B, G, R; the frame's alpha stays
    } cases[] = {{Qt::LeftButton, {{3, 2, 1, 255}}},
                 {Qt::RightButton, {{255, 0, 0, 255}}},
                 {Qt::MiddleButton, {{0, 255, 0, 255}}}};
    for (const auto& c : cases) {
        // Every click uses the same time and point, and the frame is expected to show the latest
        // button's colour at ring 24's rightmost pixel.
        Click(c.button, QPoint(300, 200), t);
        const auto pixels = FrameAt(t + 100 * kMs);
        EXPECT_EQ(pixels[150 * 400 + 218], c.colour) << c.button; // ring 24 has radius 18
    }
    // A button with no colour draws no ring.
    Click(Qt::BackButton, QPoint(300, 200), t);
    // An empty result also means that this click replaced the middle click's ring.
    EXPECT_TRUE(Changed(FrameAt(t + 100 * kMs)).empty());
}

TEST_F(CursorEffectsTest, ClicksBeforeTheCaptureStartNeverShow)
{
    // The click is 5 ms before Start records the capture's start at 10000 ms. At the frame time
    // its age would be 55 ms, well within the 250 ms a ring lasts, so only its earliness keeps it
    // out.
    Click(Qt::LeftButton, QPoint(300, 200), fakeNs - 5 * kMs);
    Start();
    EXPECT_TRUE(Changed(FrameAt(fakeNs + 50 * kMs)).empty());
}

TEST_F(CursorEffectsTest, RingsAtTheEdgeAreClipped)
{
    Start();
    const long long t = fakeNs + 10 * kMs;
    // Frame (2, 297) is near the bottom-left corner, so ring 24, with radius 18, reaches past the
    // left and bottom edges.
    Click(Qt::LeftButton, QPoint(100 + 2, 50 + 297), t); // frame (2, 297)
    const auto changed = Changed(FrameAt(t + 100 * kMs));
    std::set<std::pair<int, int>> expected;
    for (const QPoint& p : CircleCoordFrames()[24]) {
        const int fx = 2 + p.x(), fy = 297 + p.y();
        // Only the offsets that land inside the 400 × 300 frame are kept. The next check makes
        // sure some remain, so the comparison can't pass with nothing to compare.
        if (fx >= 0 && fx < 400 && fy >= 0 && fy < 300)
            expected.insert({fx, fy});
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(changed, expected);
}

TEST_F(CursorEffectsTest, WithoutTheCursorOnlyKeysShow)
{
    settings.showCursor = false;
    settings.highlightCursor = true;
    settings.highlightCursorSize = 50;
    settings.highlightCursorColor = Qt::yellow;
    Start();
    // With showCursor off, only the key effect stays. The highlight asked for here and the click
    // rings turned on in SetUp are both dropped.
    EXPECT_EQ(source->GetEffects(), VideoCaptureSourceWithCursor::EffectShowKeys);
    const long long t = fakeNs + 10 * kMs;
    Click(Qt::LeftButton, QPoint(300, 200), t);
    KeyEvent(true, Qt::Key_B, Qt::NoModifier, t);
    // The caption the source is expected to draw: an empty first argument and the default style.
    const QImage caption =
        VideoCaptureSourceWithCursor::GetImageForKeySequence("", QKeySequence(Qt::Key_B),
                                                             VideoCaptureSourceWithCursor::EffectShowKeysData());
    // 100 ms after the press the caption is still at full strength, and there is neither a ring
    // nor a disc.
    EXPECT_EQ(FrameAt(t + 100 * kMs), WithCaption(Plain(), 400, 300, caption, 256));
}

TEST_F(CursorEffectsTest, CaptionsSitAtTheBottomLeftAndFadeOut)
{
    settings.showCursor = false;
    Start();
    const long long press = fakeNs + 10 * kMs;
    KeyEvent(true, Qt::Key_A, Qt::ControlModifier, press);
    const auto keys = source->GetEventListener()->GetKeyStroke().keys;
    EXPECT_EQ(keys.toString(QKeySequence::NativeText), "Ctrl+A");
    const QImage caption = VideoCaptureSourceWithCursor::GetImageForKeySequence(
        "", keys, VideoCaptureSourceWithCursor::EffectShowKeysData());
    ASSERT_FALSE(caption.isNull());
    // The caption must be larger than 36 pixels each way, so that its placement and border checks
    // below have room.
    EXPECT_GT(caption.width(), 36);
    EXPECT_GT(caption.height(), 36);

    const long long release = press + 50 * kMs;
    KeyEvent(false, Qt::Key_A, Qt::ControlModifier, release);
    const auto full = WithCaption(Plain(), 400, 300, caption, 256);
    // The caption stays at full strength until 1000 ms after the release and is half faded at 1050
    // ms. By 1101 ms it is gone: the schedule counts from the release, and a frame before the
    // release is also at full strength.
    EXPECT_EQ(FrameAt(press + 20 * kMs), full);
    EXPECT_EQ(FrameAt(release + 1000 * kMs), full);
    EXPECT_EQ(FrameAt(release + 1050 * kMs), WithCaption(Plain(), 400, 300, caption, 128));
    EXPECT_EQ(FrameAt(release + 1101 * kMs), Plain());

    // The box's border lies 2 pixels inside the caption's rectangle.
    const auto changed = Changed(FrameAt(release + 500 * kMs));
    ASSERT_FALSE(changed.empty());
    // The caption's rectangle starts at column 20 and ends at row 279, since QRect's bottom is
    // inclusive. The first changed column is therefore expected at 21 and the last changed row at
    // 278.
    int left = 400, bottom = 0;
    for (const auto& xy : changed) {
        left = std::min(left, xy.first);
        bottom = std::max(bottom, xy.second);
    }
    EXPECT_EQ(left, 20 + 1);
    EXPECT_EQ(bottom, 300 - 20 - 1 - 1);
}

TEST_F(CursorEffectsTest, AKeyHeldPastTheFadeOutShowsNothingRatherThanGarbage)
{
    settings.showCursor = false;
    Start();
    const long long press = fakeNs + 10 * kMs;
    KeyEvent(true, Qt::Key_A, Qt::ControlModifier, press);
    const QImage caption = VideoCaptureSourceWithCursor::GetImageForKeySequence(
        "", source->GetEventListener()->GetKeyStroke().keys, VideoCaptureSourceWithCursor::EffectShowKeysData());
    // With no release, the same schedule runs from the press: half strength at 1050 ms, nothing at
    // 1100 ms, and nothing still at 5000 ms.
    EXPECT_EQ(FrameAt(press + 1050 * kMs), WithCaption(Plain(), 400, 300, caption, 128));
    EXPECT_EQ(FrameAt(press + 1100 * kMs), Plain());
    EXPECT_EQ(FrameAt(press + 5000 * kMs), Plain());
}

TEST(KeyStrokeFade, FollowsTheScheduleAndStaysWithinRange)
{
    const struct
    {
        long long elapsed;
        int visible, fadeOut, fade;
    } cases[] = {{0, 1000, 100, 256},    {1000, 1000, 100, 256}, {1050, 1000, 100, 128}, {1099, 1000, 100, 2},
                 {1100, 1000, 100, 0},   {1101, 1000, 100, 0},   {60000, 1000, 100, 0},  {1001, 1000, 0, 0},
                 {-5, 1000, 100, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoCaptureSourceWithCursor::KeyStrokeFade(c.elapsed, c.visible, c.fadeOut), c.fade)
            << c.elapsed << " " << c.fadeOut;
}

TEST_F(CursorEffectsTest, AClickWithModifiersShowsThemForTheVisibleAndFadeTime)
{
    Start();
    const long long t = fakeNs + 10 * kMs;
    // Far outside the frame: only the caption shows.
    Click(Qt::LeftButton, QPoint(5000, 5000), t, Qt::ShiftModifier);
    const auto stroke = source->GetEventListener()->GetKeyStroke();
    // The stroke counts as released and holds only the Shift modifier. It is shown for the visible
    // time plus the fade time from the click: full at 1000 ms and gone at 1101 ms.
    EXPECT_FALSE(stroke.pressed);
    EXPECT_EQ(stroke.keys, QKeySequence(int(Qt::ShiftModifier)));
    const QImage caption = VideoCaptureSourceWithCursor::GetImageForKeySequence(
        "", stroke.keys, VideoCaptureSourceWithCursor::EffectShowKeysData());
    EXPECT_EQ(FrameAt(t + 1000 * kMs), WithCaption(Plain(), 400, 300, caption, 256));
    EXPECT_EQ(FrameAt(t + 1101 * kMs), Plain());
}

TEST(KeyCaptionCache, RendersEachCombinationOnce)
{
    VideoCaptureSourceWithCursor::EffectShowKeysData style;
    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F7);
    const QImage first = VideoCaptureSourceWithCursor::GetImageForKeySequence("", keys, style);
    style.font.setPointSize(40);
    // The first argument and the font differ, yet the same image comes back. The cache is expected
    // to hold one image per key combination, whatever is passed with it.
    const QImage second = VideoCaptureSourceWithCursor::GetImageForKeySequence("x", keys, style);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
    // Corners outside the border stay transparent; the box inside is the translucent background.
    EXPECT_EQ(first.pixel(0, 0), 0u);
    // Pixel (0, 0) lies outside the rounded border and is fully transparent; (5, 5) lies inside
    // the box and has alpha 150.
    EXPECT_EQ(qAlpha(first.pixel(5, 5)), 150);
}

TEST_F(CursorEffectsTest, TheHighlightDiscIsCentredOnThePointer)
{
    settings.highlightCursor = true;
    settings.highlightCursorSize = 50;
    settings.highlightCursorColor = QColor(255, 255, 0, 200);
    // The pointer is moved before Start, so the first frame already has the disc centred on frame
    // (200, 150).
    x->MovePointer(QPoint(300, 200)); // frame (200, 150)
    Start();
    const auto pixels = FrameAt(fakeNs + 10 * kMs);

    std::vector<uint8_t> disc(50 * 50 * 4);
    // Yellow in BGRA with alpha 200, matching the QColor (255, 255, 0, 200) set above.
    const uint8_t colour[4] = {0, 255, 255, 200};
    Zolvex::Util::ImageGenerator::FillCircleWithAlphaGradientCubic(disc.data(), 50, 50, colour);
    // Away from the cursor image, which the disc covers.
    for (const QPoint& d : {QPoint(20, 0), QPoint(0, -20), QPoint(-23, 0), QPoint(-25, -25), QPoint(15, 15)}) {
        Pixel expected = fake->fill;
        // The disc's centre is its pixel (25, 25), so offset d reads from row 25 + d.y and column
        // 25 + d.x.
        const uint8_t* s = &disc[((25 + d.y()) * 50 + 25 + d.x()) * 4];
        // The expected pixel is the fill, blended with the disc only where the disc has some
        // alpha.
        if (s[3])
            Zolvex::Util::BlendBGRAPremult()(expected.data(), s);
        EXPECT_EQ(pixels[(150 + d.y()) * 400 + 200 + d.x()], expected) << d.x() << "," << d.y();
    }
    // The disc must show 20 pixels above the centre, so the check above can't pass on an undrawn
    // frame.
    EXPECT_NE(pixels[(150 - 20) * 400 + 200], fake->fill);
    // Nothing beyond the disc's square.
    EXPECT_EQ(pixels[150 * 400 + 200 + 26], fake->fill);
    // The cursor itself is drawn at the pointer.
    EXPECT_FALSE(Changed(pixels).empty());
}

TEST_F(CursorEffectsTest, AHighlightOfSizeZeroDrawsNothing)
{
    settings.highlightCursor = true;
    settings.highlightCursorSize = 0;
    settings.highlightCursorColor = Qt::red;
    Start();
    // Size 0 draws no disc, there is no click to draw a ring, and the parked pointer is off the
    // frame.
    EXPECT_TRUE(Changed(FrameAt(fakeNs + 10 * kMs)).empty());
}

TEST_F(CursorEffectsTest, MayBeReleasedLastOnAnotherThread)
{
    Start();
    auto frame = source->Read();
    ASSERT_TRUE(frame);
    // The only reference the case holds moves into the thread and is dropped there, while the
    // frame read above is still held here.
    std::thread([s = std::move(source)]() mutable { s.reset(); }).join();
    fake.reset();
    // The listener's X side is taken down on this thread.
    x->Button(1, true);
    x->Button(1, false);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(CursorEffectsTest, StopsAndNullFramesGiveNull)
{
    Start();
    source->StopCapture();
    // After StopCapture, the wrapper gives no frame and reports that it is not capturing.
    EXPECT_FALSE(source->Read());
    EXPECT_FALSE(source->IsCapturing());
}

// The whole path: the screen source, clicks and keys injected through XTest
// after the capture started, the listener on this thread's event loop.
TEST_F(CursorEffectsTest, InjectedClicksAndKeysAppearInCapturedFrames)
{
    const QRect area(0, 0, 640, 480);
    // A 640 × 480 black window at the origin, so the captured area is black under the effects and
    // anything not black was drawn by them.
    const xcb_window_t w = x->CreateWindow(area, true);
    QImage black(area.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    x->Paint(w, black);

    boost::intrusive_ptr<MacPindrelSource> screen(new MacPindrelSource);
    // Instead of sleeping, the screen source advances the fake clock by the requested microseconds
    // × 1000 ns, so frame pacing costs no real time.
    screen->SetSleepFunction([](long long us) { fakeNs += us * 1000; });
    source.reset(new VideoCaptureSourceWithCursor(screen));
    CaptureSettings s;
    s.frameRate = 30;
    s.showCursor = true;
    s.highlightClicks = true;
    s.recordKeystrokes = true;
    Provider provider;
    provider.type = DEVICE_TYPE_MONITOR;
    provider.id = Desktop::PrimaryMonitorId();
    // The inclusive corners give 640 × 480 at the origin, so frame coordinates equal screen
    // coordinates.
    provider.rect = QRect(QPoint(0, 0), QPoint(639, 479));
    source->SetSettings(s, provider);
    source->StartCapture();
    const long long start = fakeNs;

    // A left click at (300, 200).
    x->MovePointer(QPoint(300, 200));
    x->Button(1, true);
    x->Button(1, false);
    const long long clickAt = start + 100 * kMs;
    fakeNs = clickAt;
    auto* listener = source->GetEventListener();
    // XTest events arrive through the event loop, so the case pumps it until the listener has
    // recorded a click time.
    ASSERT_TRUE(WaitFor([&] { return bool(listener->GetLastClickData().time); }));
    EXPECT_EQ(listener->GetLastClickData().position, QPoint(300, 200));

    // 100 ms after the click, ring 24 is expected around (300, 200).
    fakeNs = clickAt + 100 * kMs;
    auto frame = source->Read();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->GetWidth(), 640);
    auto at = [&](int fx, int fy) {
        const uint8_t* p = frame->GetData() + (size_t(fy) * frame->GetRowLength() + fx) * 4;
        return Pixel{{p[0], p[1], p[2], p[3]}};
    };
    for (const QPoint& p : CircleCoordFrames()[24])
        ASSERT_EQ(at(300 + p.x(), 200 + p.y()), (Pixel{{0, 0, 255, 255}})) << p.x() << "," << p.y();
    // 40 pixels right of the click is beyond ring 24's radius of 18, so that pixel stays black.
    EXPECT_EQ(at(300 + 40, 200), (Pixel{{0, 0, 0, 255}}));

    // Ctrl+A, typed away from the caption's corner.
    const uint8_t control = x->Keycode(0xffe3), a = x->Keycode('a');
    // Both key codes must be nonzero before any key is sent.
    ASSERT_TRUE(control && a);
    x->Key(control, true);
    x->Key(a, true);
    x->Key(a, false);
    x->Key(control, false);
    const long long keysAt = clickAt + 400 * kMs;
    fakeNs = keysAt;
    // The case waits until the stroke has been recorded and also released.
    ASSERT_TRUE(WaitFor([&] {
        const auto k = listener->GetKeyStroke();
        return k.time && !k.pressed;
    }));
    const auto stroke = listener->GetKeyStroke();
    EXPECT_EQ(stroke.keys.toString(QKeySequence::NativeText), "Ctrl+A");
    const QImage caption = VideoCaptureSourceWithCursor::GetImageForKeySequence(
        "", stroke.keys, VideoCaptureSourceWithCursor::EffectShowKeysData());

    // The caption's rectangle in a black frame, as drawn with the given fade.
    auto captionArea = [&](const boost::intrusive_ptr<Zolvex::Proc::IDataVideo>& f) {
        std::vector<Pixel> out;
        // The caption's rectangle sits 20 pixels from the left and from the bottom of the 480-row
        // frame.
        const QRect r(20, 480 - caption.height() - 20, caption.width(), caption.height());
        for (int fy = r.top(); fy <= r.bottom(); ++fy)
            for (int fx = r.left(); fx <= r.right(); ++fx) {
                const uint8_t* p = f->GetData() + (size_t(fy) * f->GetRowLength() + fx) * 4;
                out.push_back({{p[0], p[1], p[2], p[3]}});
            }
        return out;
    };
    auto expectedArea = [&](int fade) {
        // The caption is blended over black of its own size, so the comparison covers only the
        // caption's rectangle.
        std::vector<Pixel> out(size_t(caption.width()) * caption.height(), Pixel{{0, 0, 0, 255}});
        Zolvex::Util::BlitImage<4>(Zolvex::Util::BlendBGRAPremultFade(fade), out.front().data(), caption.size(),
                                   caption.width() * 4, caption.rect(), caption.constBits(), caption.size(),
                                   caption.bytesPerLine(), caption.rect());
        return out;
    };
    const struct
    {
        long long afterMs;
        int fade;
    } schedule[] = {{500, 256}, {1050, 128}, {1101, 0}};
    for (const auto& step : schedule) {
        fakeNs = keysAt + step.afterMs * kMs;
        auto f = source->Read();
        ASSERT_TRUE(f);
        EXPECT_EQ(captionArea(f), expectedArea(step.fade)) << step.afterMs;
    }
    source->StopCapture();
}

} // namespace
