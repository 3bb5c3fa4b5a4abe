// The screen video source against the X server of the test run.
#include "Core/CaptureSource/CaptureSourceStream.h"
#include "Core/PindrelException.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"

#include "XClient.h"

#include <Desktop/Desktop.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::SteadyTime;

namespace {

// Test clock in nanoseconds, starting at one second. Atomic because a source's reads may run on
// another thread.
std::atomic<long long> fakeNs{1000000000};
long long FakeNow()
{
    return fakeNs.load();
}

// Converts microseconds to the clock's nanoseconds: 33333 us adds 33,333,000.
void AdvanceMicroseconds(long long us)
{
    fakeNs += us * 1000;
}

class ScreenSourceTest : public ::testing::Test
{
protected:
    // The clock is installed before the source is made. Each pacing sleep is recorded and moves
    // the test clock forward by exactly the time asked, so stamps and sleeps are exact.
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok());
        SteadyTime::SetClock(&FakeNow);
        source.reset(new MacPindrelSource);
        // The pacing sleeps on the fake clock and says how long.
        source->SetSleepFunction([this](long long us) {
            sleeps.push_back(us);
            AdvanceMicroseconds(us);
        });
    }
    // Puts the real clock back so later tests do not read the frozen test time.
    void TearDown() override { SteadyTime::SetClock(nullptr); }

    // The display id defaults to the primary. The frame rate is a double so that 29.97 can be
    // passed through.
    void Configure(const QRect& rect, double frameRate, long long displayId = Desktop::PrimaryMonitorId())
    {
        CaptureSettings settings;
        settings.frameRate = frameRate;
        Provider provider;
        provider.type = DEVICE_TYPE_MONITOR;
        provider.id = displayId;
        provider.rect = rect;
        source->SetSettings(settings, provider);
    }

    XClient x;
    boost::intrusive_ptr<MacPindrelSource> source;
    std::vector<long long> sleeps;
};

TEST_F(ScreenSourceTest, FramesHoldTheRectanglesPixels)
{
    const QRect area(1100, 120, 57, 31);
    const QImage pattern = PatternImage(area.size());
    const xcb_window_t w = x.CreateWindow(area, true);
    x.Paint(w, pattern);

    // The rectangle is given by inclusive corners, so 1100 to 1156 and 120 to 150 make 57 by 31.
    Configure(QRect(QPoint(1100, 120), QPoint(1156, 150)), 30);
    EXPECT_EQ(source->GetCapturingRect(), QRect(1100, 120, 57, 31));
    source->StartCapture();
    const auto frame = source->Read();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPixelFormat(), AV_PIX_FMT_BGRA);
    EXPECT_EQ(frame->GetWidth(), 57);
    EXPECT_EQ(frame->GetHeight(), 31);
    const QImage got(frame->GetData(), 57, 31, frame->GetRowLength() * 4, QImage::Format_ARGB32);
    EXPECT_EQ(got, pattern.convertToFormat(QImage::Format_ARGB32));

    // The stream interface hands out the same kind of frame.
    const auto data = source->ReadStream();
    ASSERT_TRUE(data);
    EXPECT_NE(dynamic_cast<Zolvex::Proc::IDataVideo*>(data.get()), nullptr);
    x.Destroy(w);
}

// At 30 fps a period is 33333 us. The 40 ms late grab needs no sleep and is stamped 33333 + 40000.
// After 10 ms of work only 33333 - 10000 = 23333 is slept. The average counts 3 reads over 33333 +
// 40000 + 33333 = 106666 us.
TEST_F(ScreenSourceTest, GrabsArePacedAtTheFrameRateWithoutCatchingUp)
{
    Configure(QRect(0, 0, 16, 16), 30);
    source->StartCapture();
    const SteadyTime start = source->GetCaptureStartTime();
    ASSERT_TRUE(start);

    // The first frame comes one period (33,333.33 us) after the start.
    auto frame = source->Read();
    ASSERT_TRUE(frame);
    EXPECT_EQ(sleeps, std::vector<long long>{33333});
    EXPECT_EQ(frame->GetTimestamp(), 33333);
    EXPECT_EQ(source->GetPosition(), 33333);

    // A grab that took longer than a period: the next one follows at once.
    AdvanceMicroseconds(40000);
    frame = source->Read();
    EXPECT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(frame->GetTimestamp(), 73333);

    // Drawing took 10 ms: the rest of the period is slept.
    AdvanceMicroseconds(10000);
    frame = source->Read();
    EXPECT_EQ(sleeps.back(), 23333);
    EXPECT_EQ(frame->GetTimestamp(), 73333 + 10000 + 23333);

    // Three grabs in 0.106666 s of stream time.
    EXPECT_DOUBLE_EQ(source->GetAverageNumReadsPerSecond(), 3 / 0.106666);

    // Stamps count from an imposed start.
    AdvanceMicroseconds(5000000);
    // The read right after is already 5 s late, so it does not sleep and is stamped 0 from the new
    // start. The start moves by all the time passed so far.
    source->SetCaptureStartTime(SteadyTime::Now());
    frame = source->Read();
    EXPECT_EQ(frame->GetTimestamp(), 0);
    EXPECT_EQ(source->GetCaptureStartTime() - start, SteadyTime::Duration::FromMicroseconds(106666 + 5000000));
}

// The first sleep of 33333 ends 2 ms late, at 35333. Each next sleep takes those 2 ms off (31333),
// so stamps stay 33333 apart: 68666, 101999, 135332.
TEST_F(ScreenSourceTest, SleepsThatOverrunDoNotAddUpToLostFrames)
{
    // Every sleep ends 2 ms late, one ends 30 ms late.
    long long late = 2000;
    source->SetSleepFunction([&](long long us) {
        sleeps.push_back(us);
        AdvanceMicroseconds(us + late);
    });
    Configure(QRect(0, 0, 16, 16), 30);
    source->StartCapture();

    std::vector<long long> stamps;
    for (int i = 0; i < 4; ++i)
        stamps.push_back(source->Read()->GetTimestamp());
    // Grabs keep one period apart on average: each sleep gives back the
    // previous one's overrun.
    EXPECT_EQ(sleeps, (std::vector<long long>{33333, 31333, 31333, 31333}));
    EXPECT_EQ(stamps, (std::vector<long long>{35333, 68666, 101999, 135332}));

    // A long overrun is given back only up to half a period: no burst of grabs.
    late = 30000;
    stamps.push_back(source->Read()->GetTimestamp());
    late = 0;
    stamps.push_back(source->Read()->GetTimestamp());
    EXPECT_EQ(sleeps.back(), 16666);
    EXPECT_EQ(stamps[5] - stamps[4], 16666);

    // A grab later than a whole period still does not catch up.
    AdvanceMicroseconds(50000);
    const size_t slept = sleeps.size();
    const long long before = stamps.back();
    EXPECT_EQ(source->Read()->GetTimestamp(), before + 50000);
    EXPECT_EQ(sleeps.size(), slept);
    source->Read();
    EXPECT_EQ(sleeps.back(), 33333);
}

// Before any start, Read returns null, position and start time are empty, and -1 marks an average
// that has no reads yet. It is still -1 right after the start.
TEST_F(ScreenSourceTest, IdleSourceReadsNothing)
{
    EXPECT_FALSE(source->IsCapturing());
    EXPECT_FALSE(source->Read());
    EXPECT_EQ(source->GetPosition(), 0);
    EXPECT_FALSE(source->GetCaptureStartTime());
    // Nothing measured yet.
    EXPECT_EQ(source->GetAverageNumReadsPerSecond(), -1.0);

    Configure(QRect(0, 0, 8, 8), 25);
    source->StartCapture();
    EXPECT_TRUE(source->IsCapturing());
    EXPECT_EQ(source->GetAverageNumReadsPerSecond(), -1.0);
    ASSERT_TRUE(source->Read());
    source->PauseCapture(); // pauses are cut out by the stream, not here
    EXPECT_TRUE(source->IsCapturing());
    ASSERT_TRUE(source->Read());
    source->ResumeCapture();
    // Stopping clears the start time and position, and Read returns null again.
    source->StopCapture();
    EXPECT_FALSE(source->IsCapturing());
    EXPECT_FALSE(source->GetCaptureStartTime());
    EXPECT_FALSE(source->Read());
    EXPECT_EQ(source->GetPosition(), 0);
}

TEST_F(ScreenSourceTest, StreamFacts)
{
    // Inclusive corners 1279 and 719 give 1280 by 720.
    Configure(QRect(QPoint(0, 0), QPoint(1279, 719)), 25);
    auto format = source->GetFormatCodec();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetWidth(), 1280);
    EXPECT_EQ(format->GetHeight(), 720);
    EXPECT_EQ(format->GetPixelAspectNum(), 1);
    EXPECT_EQ(format->GetPixelAspectDen(), 1);
    EXPECT_EQ(format->GetFrameRateNum(), 25);
    EXPECT_EQ(format->GetFrameRateDen(), 1);
    EXPECT_EQ(format->GetPixelFormat(), AV_PIX_FMT_BGRA);
    EXPECT_TRUE(source->GetFormatCodecBase());

    Configure(QRect(0, 0, 640, 480), 29.97);
    // 29.97 comes out with a numerator of 29: the fraction is dropped.
    EXPECT_EQ(source->GetFormatCodec()->GetFrameRateNum(), 29);

    EXPECT_EQ(source->GetDeviceType(), DEVICE_TYPE_MONITOR);
    EXPECT_EQ(source->GetDuration(), 0);
    EXPECT_FALSE(source->IsTerminated());
    EXPECT_FALSE(source->GetSeekResult());
    const Zolvex::Core::Property statistic = source->GetStatistic();
    ASSERT_EQ(statistic.Count(), 1u);
    EXPECT_EQ(statistic[0].GetName(), "GetStatistic");
}

// An unknown display id and a window id with a null rectangle each make the first Read throw
// PindrelException. It carries the same description under both the recorder's tag and the SDK's
// tag, plus the throwing function. The stop after each try lets the next Configure start from
// idle.
TEST_F(ScreenSourceTest, GrabsThatCannotBeMadeEndTheRecording)
{
    auto expectFailure = [this](long long displayId, const QRect& rect) {
        Configure(rect, 30, displayId);
        source->StartCapture();
        try {
            source->Read();
            ADD_FAILURE() << "no exception for display " << displayId;
        } catch (const PindrelException& e) {
            const std::string* description = boost::get_error_info<ErrDescription>(e);
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(*description, "Failed to make screenshot");
            const std::string* sdkDescription = boost::get_error_info<Zolvex::TagDescription>(e);
            ASSERT_NE(sdkDescription, nullptr);
            EXPECT_EQ(*sdkDescription, "Failed to make screenshot");
            EXPECT_NE(boost::get_error_info<boost::throw_function>(e), nullptr);
        }
        source->StopCapture();
    };
    // A display id that names no display.
    expectFailure(Desktop::PrimaryMonitorId() + 777, QRect(0, 0, 10, 10));
    // A window entry handed over as it was listed: window number, null rectangle.
    const xcb_window_t w = x.CreateWindow(QRect(10, 10, 30, 30));
    expectFailure(w, QRect());
    x.Destroy(w);
}

TEST_F(ScreenSourceTest, StopWhileReadingEndsTheReads)
{
    // Real clock and a cleared sleep function, so the reader thread paces in real time at 200 fps.
    SteadyTime::SetClock(nullptr);
    source->SetSleepFunction(nullptr);
    Configure(QRect(0, 0, 64, 64), 200);
    source->StartCapture();
    std::atomic<int> frames{0};
    // The reader runs until Read returns null. StopCapture from this thread must end a Read in
    // progress, or join never returns.
    std::thread reader([&] {
        while (source->Read())
            ++frames;
    });
    while (frames < 3)
        std::this_thread::yield();
    source->StopCapture();
    reader.join();
    EXPECT_FALSE(source->IsCapturing());
}

TEST_F(ScreenSourceTest, MonitorsAreListed)
{
    // The list must mirror Desktop::Monitors one for one, with the primary first and at the
    // origin.
    const auto monitors = Desktop::Monitors();
    const Provider::List list = MacPindrelSource::GetAvaliableMonitors();
    ASSERT_EQ(list.size(), monitors.size());
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].type, DEVICE_TYPE_MONITOR);
    EXPECT_EQ(list[0].id, Desktop::PrimaryMonitorId());
    EXPECT_EQ(list[0].id, MacPindrelSource::GetCurrentDisplayID());
    EXPECT_EQ(list[0].name, monitors[0].name);
    EXPECT_EQ(list[0].rect, monitors[0].bounds);
    EXPECT_EQ(list[0].rect.topLeft(), QPoint(0, 0));
    EXPECT_EQ(list[0].screenType, 0);
    EXPECT_EQ(list[0].scale, 1.0);
    EXPECT_FALSE(list[0].windowServerWindow);
    EXPECT_TRUE(list[0].uid.empty());
    EXPECT_TRUE(list[0].audioDevices.empty());
}

// Five windows: a titled and an untitled one of another process, a "Finder"-class one, a dock-type
// one and one with this process's pid. Only the first two are expected in the list.
TEST_F(ScreenSourceTest, WindowsOfOtherApplicationsAreListed)
{
    // A pid different from this process's, so the windows are not filtered out as the recorder's
    // own.
    const uint32_t other = QCoreApplication::applicationPid() + 1;
    const xcb_window_t titled = x.CreateWindow(QRect(20, 700, 100, 50));
    x.SetTitle(titled, "Notes", "");
    x.SetClass(titled, "notes", "Notes App");
    x.SetPid(titled, other);
    const xcb_window_t untitled = x.CreateWindow(QRect(20, 760, 100, 50));
    x.SetClass(untitled, "term", "Terminal");
    x.SetPid(untitled, other);
    const xcb_window_t desktop = x.CreateWindow(QRect(20, 820, 100, 50));
    x.SetClass(desktop, "finder", "Finder");
    x.SetPid(desktop, other);
    const xcb_window_t dock = x.CreateWindow(QRect(20, 880, 100, 50));
    x.SetClass(dock, "panel", "Panel");
    x.SetPid(dock, other);
    x.SetAtomList(dock, "_NET_WM_WINDOW_TYPE", "ATOM", {x.Atom("_NET_WM_WINDOW_TYPE_DOCK")});
    const xcb_window_t own = x.CreateWindow(QRect(20, 940, 100, 50));
    x.SetTitle(own, "Recorder", "");
    x.SetPid(own, QCoreApplication::applicationPid());

    const Provider::List list = MacPindrelSource::GetAvaliableWindows();
    auto find = [&list](xcb_window_t w) -> const Provider* {
        for (const Provider& p : list)
            if (p.id == int64_t(w))
                return &p;
        return nullptr;
    };
    const Provider* t = find(titled);
    const Provider* u = find(untitled);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(t->type, DEVICE_TYPE_WINDOW);
    // A titled window is named "class - [title]". An untitled one has its class alone.
    EXPECT_EQ(t->name, "Notes App - [Notes]");
    EXPECT_EQ(u->name, "Terminal");
    EXPECT_TRUE(t->rect.isNull());
    EXPECT_EQ(t->rect, QRect());
    EXPECT_EQ(t->scale, 1.0);
    EXPECT_FALSE(t->windowServerWindow);
    // Front to back: the later window first.
    EXPECT_LT(u - list.data(), t - list.data());
    EXPECT_EQ(find(desktop), nullptr);
    EXPECT_EQ(find(dock), nullptr);
    EXPECT_EQ(find(own), nullptr);

    for (xcb_window_t w : {titled, untitled, desktop, dock, own})
        x.Destroy(w);
}

struct WindowTypeCase
{
    const char* owner;
    const char* window;
    int expected;
};

// Rows are tried in order and names match exactly and case-sensitively. "Cursor" gives 2 but
// "Cursors" gives 1, and "finder" in lower case falls through to 0.
TEST(WindowType, FirstMatchingRowWins)
{
    const WindowTypeCase cases[] = {
        {"SystemUIServer", "", 2},
        {"SystemUIServer", "Clock", 2},
        {"Window Server", "Menubar", 2},
        {"Window Server", "Main Menubar Item", 2},
        {"Window Server", "Cursor", 2},
        {"Window Server", "Cursors", 1},
        {"Window Server", "Desktop", 1},
        {"Window Server", "", 1},
        {"Dock", "Anything", 2},
        {"Finder", "", 2},
        {"Finder", "Documents", 0},
        {"finder", "", 0},
        {"Editor", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacPindrelSource::GetWindowType(c.owner, c.window), c.expected) << c.owner << " / " << c.window;
}

// A capture stream with its own thread drives the source at 60 fps, a period of 16666.67 us. 16665
// per grab allows the rounding, and 8333 is half a period.
TEST(ScreenSourceInStream, CaptureThreadQueuesPacedFrames)
{
    boost::intrusive_ptr<MacPindrelSource> source(new MacPindrelSource);
    CaptureSettings settings;
    settings.frameRate = 60;
    Provider provider;
    provider.type = DEVICE_TYPE_MONITOR;
    provider.id = MacPindrelSource::GetCurrentDisplayID();
    provider.rect = QRect(0, 0, 32, 32);
    source->SetSettings(settings, provider);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(source, 0, false, false));

    stream->StartCapture();
    std::vector<long long> stamps;
    for (int i = 0; i < 3; ++i) {
        const auto frame = stream->Read();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetWidth(), 32);
        stamps.push_back(frame->GetTimestamp());
    }
    // Grabs keep the frame rate (the k-th not before k periods, give or take
    // a microsecond of rounding per grab) and never follow one another
    // sooner than half a period.
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(stamps[k], (k + 1) * 16665);
        if (k > 0)
            EXPECT_GE(stamps[k] - stamps[k - 1], 8333);
    }

    // Stopping interrupts the pacing sleep; what is queued drains, then the end.
    stream->StopCapture();
    EXPECT_FALSE(source->IsCapturing());
    int drained = 0;
    // The cap of 1000 keeps a stream that never ends from looping forever.
    while (stream->Read())
        ASSERT_LT(++drained, 1000);
}

// The grab fails on the stream's capture thread. The stream's Read rethrows it as
// ICaptureSource::Exception whose description contains the source's message.
TEST(ScreenSourceInStream, FailedGrabReachesTheStreamsReader)
{
    boost::intrusive_ptr<MacPindrelSource> source(new MacPindrelSource);
    CaptureSettings settings;
    settings.frameRate = 60;
    Provider provider;
    provider.type = DEVICE_TYPE_MONITOR;
    provider.id = MacPindrelSource::GetCurrentDisplayID() + 777; // no such display
    provider.rect = QRect(0, 0, 32, 32);
    source->SetSettings(settings, provider);
    boost::intrusive_ptr<CaptureSourceStreamVideo> stream(new CaptureSourceStreamVideo(source, 0, false, false));

    stream->StartCapture();
    try {
        stream->Read();
        ADD_FAILURE() << "the failed grab went unnoticed";
    } catch (const ICaptureSource::Exception& e) {
        const std::string* description = boost::get_error_info<Zolvex::TagDescription>(e);
        ASSERT_NE(description, nullptr);
        EXPECT_NE(description->find("Failed to make screenshot"), std::string::npos) << *description;
    }
    stream->StopCapture();
}

// AddRef and Release return the new count. A count of 0 deletes the object, so raw is not touched
// afterwards.
TEST(ScreenSourceCounting, LastReleaseDestroysTheSource)
{
    MacPindrelSource* raw = new MacPindrelSource;
    EXPECT_EQ(raw->AddRef(), 1);
    EXPECT_EQ(raw->AddRef(), 2);
    EXPECT_EQ(raw->Release(), 1);
    EXPECT_EQ(raw->Release(), 0); // deleted: the sanitizers see any later use
}

} // namespace
