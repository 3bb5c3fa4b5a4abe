// A Matroska recording (H.264 + AAC, made here with the recorder's
// converter) in the review window: first frame on screen, playback with
// sound on the speakers, the end reported once, the pause barrier at the
// right cut, and an unload that does not hang on a stuck engine.
#include "PulseTestSupport.h"
#include "recording_graph.h"
#include "synthetic_streams.h"

#include "../../NullMainController.h"

#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerControlWidget.h"
#include "UI/ProjectEditor/PlayerControlWidgetUi.h"
#include "UI/ProjectEditor/PlayerWidget.h"

#include <ZSliderThumb.h>

#include <QSignalSpy>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;

// libxkbcommon-x11 strndup()s a fixed-size field of a server reply that
// is not zero-terminated; the copy is bounded, but the address sanitizer's
// strndup check reads on to a terminator. The xcb platform needs it.
extern "C" const char* __asan_default_options()
{
    return "intercept_strndup=0";
}

namespace {

class NoEvents : public Zolvex::Proc::IConverterEvents
{
public:
    void OnException(Zolvex::Proc::IConverter&, boost::exception_ptr) override { failed = true; }
    void OnProgress(Zolvex::Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Zolvex::Proc::IConverter&) override {}
    void OnPause(Zolvex::Proc::IConverter&) override {}
    void OnResume(Zolvex::Proc::IConverter&) override {}
    void OnStop(Zolvex::Proc::IConverter&) override {}
    bool failed = false;
};

// A 2 s recording: the synthetic pattern (a cyan square top left over a
// grey-ish gradient in the first frame) and a 440 Hz tone.
class ClipTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-review-%%%%%%");
        boost::filesystem::create_directories(s_dir);
        RecordingGraph::Setup setup;
        setup.path = (s_dir / "recording.zrec").string();
        boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(320, 240, setup.fps, 60, 0));
        boost::intrusive_ptr<Synthetic::Audio> tone(new Synthetic::Audio(44100, 2, video->InputDuration(), 4411));
        tone->amplitude = 16000;
        NoEvents events;
        RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {tone}, &events);
        g.converter->Start();
        g.converter->Stop();
        ASSERT_FALSE(events.failed);
        s_path = setup.path;
    }
    static void TearDownTestSuite() { boost::filesystem::remove_all(s_dir); }

    void SetUp() override
    {
        window.resize(640, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // What the window does for a project's recording.
        window.GetPlayerWidget()->LoadFile(s_path);
        window.GetPlayerControlWidget()->UpdateUiFromGuiThreadSlot();
        window.GetPlayerControlWidget()->ResetCutThumb();
        window.GetPlayerWidget()->PreviewFrame(0);
    }

    PlayerWidget& Player() { return *window.GetPlayerWidget(); }

    static boost::filesystem::path s_dir;
    static std::string s_path;
    ZvTest::NullMainController controller;
    EditorWindow window{controller};
};

boost::filesystem::path ClipTest::s_dir;
std::string ClipTest::s_path;

bool Near(const QColor& c, int r, int g, int b, int tolerance = 24)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

} // namespace

TEST_F(ClipTest, ShowsTheFirstFrameStoppedAtZero)
{
    EXPECT_EQ(Player().GetState(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(Player().GetCurrentPlayTime(), qint64(0), 3000);
    EXPECT_NEAR(Player().GetTotalTime(), 2000000, 100000);
    Zolvex::Player::VideoPlaybackOpenglWidget* video = Player().GetVideoWidget();
    QTRY_VERIFY(!video->GetCurrentPicture().isNull());
    // The picture is fitted (4:3) and centred; find it in what is on screen.
    const QImage shot = video->grab().toImage();
    const QSize picture = QSize(320, 240).scaled(video->size(), Qt::KeepAspectRatio);
    const QPoint origin((video->width() - picture.width()) / 2, (video->height() - picture.height()) / 2);
    auto at = [&](double fx, double fy) {
        return shot.pixelColor(origin.x() + int(fx * picture.width()), origin.y() + int(fy * picture.height()));
    };
    // Top left: the square (B 255, G 255, R 0); middle: R 128, G and B about half.
    EXPECT_TRUE(Near(at(0.05, 0.05), 0, 255, 255)) << at(0.05, 0.05).name().toStdString();
    EXPECT_TRUE(Near(at(0.5, 0.5), 128, 128, 128)) << at(0.5, 0.5).name().toStdString();
    EXPECT_TRUE(Near(at(0.9, 0.5), 128, 128, 229)) << at(0.9, 0.5).name().toStdString();

    if (const char* shotPath = std::getenv("ZV_REVIEW_SCREENSHOT"))
        window.grab().save(shotPath);
}

TEST_F(ClipTest, PlaysWithSoundToTheEndAndTellsTheWindowOnce)
{
    ZvTest::PulseLock lock;
    Zolvex::Platform::Audio::StreamFormat format;
    std::mutex mutex;
    std::vector<double> left;
    Zolvex::Platform::Audio::InputStream input("zv_speakers", format, 4410, 3,
                                               [&](const void* data, unsigned frames, long long) {
                                                   std::lock_guard<std::mutex> guard(mutex);
                                                   const int16_t* s = static_cast<const int16_t*>(data);
                                                   for (unsigned i = 0; i < frames; ++i)
                                                       left.push_back(s[2 * i] / 32768.0);
                                               });
    ASSERT_EQ(input.Start(), Zolvex::Platform::Audio::kSuccess);
    auto heard = [&] {
        std::lock_guard<std::mutex> guard(mutex);
        return left.size();
    };
    // The sink is woken once the player's stream (opened on its own thread
    // when the clip was loaded) is on it, and the recording of the speakers
    // runs before the play starts: none of the sound falls before it.
    QTRY_VERIFY_WITH_TIMEOUT(!ZvTest::SinkInputs().empty(), 30000);
    ZvTest::WakeSink("zv_speakers");
    const std::size_t woken = heard();
    QTRY_VERIFY_WITH_TIMEOUT(heard() >= woken + 2 * 4410, 30000);

    QSignalSpy finished(&window, SIGNAL(PlaybackFinished()));
    QSignalSpy ends(&Player(), SIGNAL(PlaybackEndedOnEOS()));
    QSignalSpy states(&Player(), SIGNAL(StateChanged(int)));
    const std::size_t from = heard();
    window.GetPlayerControlWidget()->GetForm().playButton->click();
    // The play goes by the sound server's clock, which a loaded machine
    // slows down: its end is waited for, not a time.
    QTRY_COMPARE_WITH_TIMEOUT(Player().GetState(), 0, 30000);
    ASSERT_TRUE(finished.wait(120000));
    // What the server played before the end comes through its recording
    // of the speakers once more has followed it.
    const std::size_t ended = heard();
    QTRY_VERIFY_WITH_TIMEOUT(heard() >= ended + 2 * 4410, 30000);
    input.Stop();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(ends.count(), 1);
    EXPECT_EQ(Player().GetState(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(Player().GetCurrentPlayTime(), qint64(0), 3000);
    // Every frame was either shown or, on a slow machine, skipped for the clock.
    const Zolvex::Player::PlayerStatistics stats = Player().GetStatistics();
    EXPECT_GE(stats.framesShown + stats.framesDropped, 60);
    EXPECT_GT(stats.framesShown, 20);
    // The tone's level from the play's start on, whatever the wait before.
    std::lock_guard<std::mutex> guard(mutex);
    const std::vector<double> played(left.begin() + static_cast<std::ptrdiff_t>(from), left.end());
    EXPECT_GT(ZvTest::ToneLevel(played, 440.0, 44100.0), 0.02)
        << played.size() << " frames heard; strongest quarter second "
        << ZvTest::StrongestBlock(played, 11025, 440.0, 44100.0);
}

TEST_F(ClipTest, PausesAtTheRightCut)
{
    PlayerControlWidget& control = *window.GetPlayerControlWidget();
    control.GetRightCutThumb()->setValue(500); // 1 s of 2 s
    ASSERT_TRUE(control.HasPauseBarrier());
    QSignalSpy ends(&Player(), SIGNAL(PlaybackEndedOnEOS()));
    control.GetForm().playButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(Player().GetState(), 0, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(Player().GetState(), 1, 5000);
    EXPECT_GE(Player().GetCurrentPlayTime(), 1000000);
    EXPECT_LT(Player().GetCurrentPlayTime(), 1300000);
    EXPECT_EQ(ends.count(), 0);
}

TEST_F(ClipTest, FrameStepsAndSeeksMoveThePicture)
{
    PlayerWidget& player = Player();
    player.SeekToTime(1000000);
    EXPECT_EQ(player.GetCurrentPlayTime(), 1000000);
    QSignalSpy positions(&player, SIGNAL(PositionChanged(qint64)));
    player.NextFrame(false);
    QTRY_VERIFY(positions.count() >= 1);
    EXPECT_GT(player.GetCurrentPlayTime(), 1000000);
    EXPECT_LT(player.GetCurrentPlayTime(), 1070000);
    // A preview leaves the play time alone.
    QSignalSpy previews(&player, SIGNAL(PreviewPositionChanged(qint64)));
    const qint64 before = player.GetCurrentPlayTime();
    player.PreviewFrame(300000);
    QTRY_VERIFY(previews.count() >= 1);
    EXPECT_EQ(player.GetCurrentPlayTime(), before);
}

// The buttons under the picture, with the play thumb checked: Previous
// frame steps back one picture a press, as Next frame steps on.
TEST_F(ClipTest, PreviousFrameStepsBackAsNextFrameStepsOn)
{
    PlayerControlWidget& control = *window.GetPlayerControlWidget();
    PlayerWidget& player = Player();
    Zolvex::Player::VideoPlaybackOpenglWidget* video = player.GetVideoWidget();
    player.SeekToTime(1000000);
    QTRY_VERIFY(!video->GetCurrentPicture().isNull());
    const long long frame = 1000000 / 30;
    std::vector<qint64> times{player.GetCurrentPlayTime()};
    std::vector<QImage> pictures{video->GetCurrentPicture()};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(testing::Message() << "back " << i + 1);
        control.GetForm().prevFrameButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentPlayTime() < times.back(), 3000);
        times.push_back(player.GetCurrentPlayTime());
        QTRY_VERIFY(video->GetCurrentPicture() != pictures.back());
        pictures.push_back(video->GetCurrentPicture());
    }
    EXPECT_NEAR(1000000 - 20 * frame, times.back(), frame / 2);
    for (int i = 19; i >= 0; --i) {
        SCOPED_TRACE(testing::Message() << "on " << 20 - i);
        control.GetForm().nextFrameButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentPlayTime() > times[i + 1], 3000);
        EXPECT_NEAR(times[i], player.GetCurrentPlayTime(), frame / 2);
        QTRY_COMPARE(video->GetCurrentPicture(), pictures[i]);
    }
    EXPECT_EQ(player.GetState(), 1);
}

TEST_F(ClipTest, UnloadDoesNotHangOnAStreamHeldElsewhere)
{
    PlayerWidget& player = Player();
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> held = player.GetVideoDecoderStream();
    ASSERT_TRUE(held);
    player.SetUnloadTimeout(200);
    const auto started = std::chrono::steady_clock::now();
    player.UnloadFile();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(player.GetVideoDecoderStream());
    EXPECT_EQ(player.GetTotalTime(), 0);
    EXPECT_EQ(held->GetRefCount(), 1);
}
