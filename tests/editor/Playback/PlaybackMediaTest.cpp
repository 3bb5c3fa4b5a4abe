// A media file played through the editor's controllers as the player view
// drives them: the real task, media, device and playback controllers, the
// media SDK's player, its video widget in a window on the X server and its
// sound on the private sound server.
#include "../../support/media_fixtures.h"
#include "PlaybackSupport.h"
#include "PulseTestSupport.h"

#include "Connection/Synchronizer.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Device/Controller.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Playback/Engine.h"
#include "libraries/logic/Task/Controller.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Source>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = boost::filesystem;
using PlaybackTest::waitFor;

namespace {

// The frame whose flat grey is nearest to the colour (limited-range luma
// shown as full-range RGB).
int frameOf(const QColor& color)
{
    int best = -1;
    double distance = 1e9;
    for (int i = 0; i < 50; ++i) {
        const double grey = (MediaFixtures::LumaOf(i) - 16) * 255.0 / 219.0;
        const double d = std::abs(color.green() - grey);
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

// The start of each frame of the file's picture, as the media SDK decodes it.
std::vector<long long> frameStarts(const std::string& path)
{
    std::vector<long long> starts;
    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    boost::intrusive_ptr<Zolvex::Proc::ISource> source = Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(path));
    for (int i = 0; i < source->GetStreamCount(); ++i)
        if (source->GetStream(i)->GetMediaType() == Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO) {
            auto stream = core.GetFilterFactory()->CreateFilterVideoStream(
                core.GetCodecFactory()->CreateVideoDecoder(source->GetStream(i)));
            while (auto frame = stream->Read())
                starts.push_back(frame->GetTimestamp());
            break;
        }
    return starts;
}

class PlaybackMediaTest : public ::testing::Test
{
public:
    // The application on the X server, made once the tests run (listing
    // them makes none).
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "editor_playback_media_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

protected:
    PlaybackMediaTest()
        : dir(fs::temp_directory_path() / fs::unique_path("zv-playback-%%%%%%"))
        , media(&factory, &factory, &factory)
        , playback(&factory, &factory, &factory)
    {
        fs::create_directories(dir);
        MediaFixtures::Video v; // 2 s at 25 frames a second
        MediaFixtures::Audio a; // 2 s of 440 Hz
        MediaFixtures::Write((dir / "clip.mkv").string(), &v, &a);
        starts = frameStarts((dir / "clip.mkv").string());
        frame = new QFrame(&window);
        QVBoxLayout* layout = new QVBoxLayout(&window);
        layout->addWidget(frame);
        frame->setLayout(new QVBoxLayout());
        frame->layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(400, 300);
        window.show();
        QObject::connect(&playback, &Playback::Controller::isIdle, [this] { ++idleSignals; });
    }

    ~PlaybackMediaTest() override
    {
        outputs.reset();
        player.reset();
        waitFor([this] { return playback.liveEngines().empty() && !playback.isBusyNow(); });
        files.reset();
        waitFor([this] { return false; }, 50);
        fs::remove_all(dir);
    }

    // The frame on show at a position (milliseconds).
    int frameAt(long long position) const
    {
        int index = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] <= position * 1000 + 999)
                index = static_cast<int>(i);
        return index;
    }

    // The engine of p has settled in the state: no task, nothing waiting.
    bool settled(const Playback::Object* p, int state)
    {
        Playback::Controller::Engine* engine = playback.engineOf(p);
        return engine && engine->state == state && !p->isBusy && engine->updated;
    }

    int shownFrame()
    {
        Zolvex::Player::VideoPlaybackOpenglWidget* widget = devices.video().widgetOf(videoOutput);
        if (!widget)
            return -1;
        const QImage picture = widget->GetCurrentPicture();
        if (picture.isNull())
            return -1;
        return frameOf(picture.pixelColor(picture.width() / 2, picture.height() / 2));
    }

    fs::path dir;
    Connection::Synchronizer synchronizer;
    Core::ExecutorFactory factory;
    Task::Controller tasks;
    Device::Controller devices;
    Media::Controller media;
    Playback::Controller playback;
    QWidget window;
    QFrame* frame = nullptr;
    std::unique_ptr<PlaybackTest::Files> files{new PlaybackTest::Files()};
    std::unique_ptr<PlaybackTest::Player> player{new PlaybackTest::Player()};
    std::unique_ptr<PlaybackTest::Outputs> outputs{new PlaybackTest::Outputs()};
    const Device::VideoOutput* videoOutput = nullptr;
    int idleSignals = 0;
    std::vector<long long> starts;

private:
    static QApplication* app;
};

QApplication* PlaybackMediaTest::app = nullptr;

TEST_F(PlaybackMediaTest, ShowsTheFrameAtTheMarkerStepsPlaysWithSoundToTheEndAndWindsDown)
{
    ZvTest::PulseLock lock;
    const Media::File* file = files->open(QString::fromStdString((dir / "clip.mkv").string()));
    ASSERT_TRUE(waitFor([&] { return file->isOpened || file->isFailed; }));
    ASSERT_TRUE(file->isOpened);
    const Composition::Object* composition = file->composition;
    ASSERT_TRUE(composition && composition->range && composition->video && composition->audio);
    // The sound may run a little past the picture.
    const long long end = composition->range->to;
    ASSERT_GE(end, 2000);
    ASSERT_EQ(starts.size(), 50u);

    const Composition::Marker* marker = player->addMarker(composition, 1000);
    const Playback::Object* p =
        player->add(composition->video, composition->audio, marker, Playback::Object::stopped);
    videoOutput = outputs->addVideo(p, 0xff0000ff);
    outputs->addAudio(p, 1.0);
    outputs->connect(videoOutput, frame);
    ASSERT_NE(devices.video().widgetOf(videoOutput), nullptr);

    // Stopped: the frame at the marker.
    const int at = frameAt(1000);
    ASSERT_TRUE(waitFor([&] { return settled(p, Playback::Controller::Released); }));
    ASSERT_TRUE(waitFor([&] { return shownFrame() == at; })) << shownFrame() << " " << at;
    EXPECT_EQ(marker->position, 1000);
    EXPECT_EQ(p->state, Playback::Object::stopped);
    EXPECT_FALSE(p->isWaiting);
    // Painted on the X server's window as well.
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = frame->grab().toImage();
        return frameOf(shot.pixelColor(shot.width() / 2, shot.height() / 2)) == at;
    }));
    if (const char* shot = std::getenv("ZV_PLAYBACK_SHOT"))
        window.grab().save(shot);

    // One frame forward and back again.
    player->setState(p, Playback::Object::nextFrame);
    ASSERT_TRUE(waitFor([&] { return p->state == Playback::Object::stopped && settled(p, Playback::Controller::Released); }));
    EXPECT_EQ(marker->position, starts[at + 1] / 1000);
    EXPECT_TRUE(waitFor([&] { return shownFrame() == at + 1; })) << shownFrame();
    player->setState(p, Playback::Object::previousFrame);
    ASSERT_TRUE(waitFor([&] { return p->state == Playback::Object::stopped && settled(p, Playback::Controller::Released); }));
    EXPECT_EQ(marker->position, starts[at] / 1000);
    EXPECT_TRUE(waitFor([&] { return shownFrame() == at; })) << shownFrame();

    // Play to the end, listening on the speakers.
    std::mutex mutex;
    std::vector<double> heard;
    Zolvex::Platform::Audio::StreamFormat format; // s16 stereo 44100
    Zolvex::Platform::Audio::InputStream input(
        "zv_speakers", format, 4410, 3, [&](const void* data, unsigned frames, long long) {
            std::lock_guard<std::mutex> guard(mutex);
            const int16_t* s = static_cast<const int16_t*>(data);
            for (unsigned i = 0; i < frames; ++i)
                heard.push_back(s[2 * i] / 32768.0);
        });
    ASSERT_EQ(input.Start(), Zolvex::Platform::Audio::kSuccess);
    player->positions.clear();
    player->setState(p, Playback::Object::playing);
    ASSERT_TRUE(waitFor([&] { return playback.engineOf(p)->state == Playback::Controller::Running; }));
    ZvTest::WakeSink("zv_speakers");
    ASSERT_TRUE(waitFor([&] { return p->state == Playback::Object::stopped && settled(p, Playback::Controller::Released); }));
    input.Stop();
    EXPECT_EQ(marker->position, end);
    EXPECT_EQ(playback.engineOf(p)->reportedStatus(), Zolvex::Player::IPlayerControl::STATUS_END_OF_STREAM);
    // The marker went forward through the clip, never back.
    std::vector<long long> between;
    for (long long position : player->positions)
        if (position > 1000 && position < end)
            between.push_back(position);
    EXPECT_GE(between.size(), 5u);
    EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
    EXPECT_EQ(shownFrame(), 49);
    {
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_GT(ZvTest::ToneLevel(heard, 440.0, 44100.0), 0.02);
    }

    // Playing again from the end starts from the beginning.
    player->setState(p, Playback::Object::playing);
    ASSERT_TRUE(waitFor([&] { return playback.engineOf(p)->state == Playback::Controller::Running; }));
    EXPECT_LT(marker->position, 1000);

    // Removal winds the engine down.
    const int idleBefore = idleSignals;
    player->remove(p);
    ASSERT_TRUE(waitFor([&] { return playback.liveEngines().empty() && !playback.isBusyNow(); }));
    EXPECT_EQ(idleSignals, idleBefore + 1);
}

} // namespace
