// The player view and its transport bar on a story of two generated clips,
// with the editor's real controllers underneath: the composed picture shows
// in a window on the X server and the sound plays on the private sound
// server's speakers.
#include "../../platform/audio/PulseTestSupport.h"
#include "../../support/decoded_frame.h"
#include "../../support/media_fixtures.h"
#include "../application/export/ExportSupport.h"
#include "../Story/StoryTestSupport.h"

#include "application/player/PlayerControlPanel.h"
#include "application/player/PlayerView.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Device/Controller.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Playback/Engine.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

namespace {

const int firstLuma = 50;
const int secondLuma = 210;

using StoryTest::waitFor;

// Limited-range luma as the full-range grey it shows as.
int greyOf(int luma) { return int((luma - 16) * 255.0 / 219.0 + 0.5); }

bool near(const QColor& color, int luma)
{
    const int grey = greyOf(luma);
    return std::abs(color.red() - grey) < 25 && std::abs(color.green() - grey) < 25 &&
           std::abs(color.blue() - grey) < 25;
}

class PlayerStoryPlaybackTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "editor_player_story_test";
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
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Two 2 s clips of a flat grey each, both with a 440 Hz tone.
        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        v.flatLuma = firstLuma;
        MediaFixtures::Write(path("one.mkv").toStdString(), &v, &a);
        v.flatLuma = secondLuma;
        MediaFixtures::Write(path("two.mkv").toStdString(), &v, &a);

        synchronizer.reset(new Connection::Synchronizer());
        factory.reset(new Core::ExecutorFactory());
        tasks.reset(new Task::Controller());
        devices.reset(new Device::Controller());
        media.reset(new Media::Controller(factory.get(), factory.get(), factory.get()));
        playbacks.reset(new Playback::Controller(factory.get(), factory.get(), factory.get()));
        compositions.reset(new Composition::Controller());
        stories.reset(new Story::Controller());
        document.reset(new StoryTest::Document());
        story = newStory(320, 240, false);
        document->addPart(story, Story::Part::storyboardPart, 0, path("one.mkv"));
        document->addPart(story, Story::Part::storyboardPart, 1, path("two.mkv"));
        ASSERT_TRUE(waitFor([&] {
            if (story->parts.size() != 2)
                return false;
            for (const Story::Part* p : story->parts)
                if (!p->duration || !p->storyRange)
                    return false;
            const Composition::Object* c = story->storyComposition;
            return c && c->range && c->video && c->audio && c->range->to - c->range->from >= 3900;
        }));

        window.reset(new QWidget());
        QVBoxLayout* layout = new QVBoxLayout(window.get());
        view = new PlayerView(window.get());
        panel = new PlayerControlPanel(window.get());
        layout->addWidget(view, 1);
        layout->addWidget(panel);
        window->resize(480, 420);
        panel->setVideoDevice(view->videoOutput());
        view->setPlayback(panel->playbackRecord());
        window->show();
    }

    void TearDown() override
    {
        if (panel)
            panel->setComposition(nullptr);
        window.reset();
        if (playbacks)
            waitFor([this] { return playbacks->liveEngines().empty() && !playbacks->isBusyNow(); });
        if (story)
            document->remove(story);
        document.reset();
        stories.reset();
        compositions.reset();
        playbacks.reset();
        media.reset();
        devices.reset();
        tasks.reset();
        factory.reset();
        synchronizer.reset();
    }

    // An empty story of 25 pictures a second; its transitions, when it has
    // them, are crossfades of up to a second.
    Story::Object* newStory(int width, int height, bool transitions)
    {
        Story::Object* made = document->create();
        auto chain = document->edit(made);
        chain->width = width;
        chain->height = height;
        chain->frameRateN = 25;
        chain->frameRateD = 1;
        chain->transitionsDescription.hasTransitions = transitions;
        chain->transitionsDescription.maxDuration = 1000;
        chain->transitionsDescription.permittedTransitions = {"Crossfade"};
        return made;
    }

    // A story of the given size with a 16:9 clip turned a quarter, then a
    // 4:3 clip, both a second long and as high as the story.
    Story::Object* turnedAndSquareStory(QSize size)
    {
        MediaFixtures::Video clip; // 16:9, a flat grey
        clip.width = size.width();
        clip.height = size.height();
        clip.frames = 25;
        clip.flatLuma = firstLuma;
        MediaFixtures::Write(path("turned.mkv").toStdString(), &clip, nullptr);
        clip.width = size.height() * 4 / 3;
        clip.flatLuma = secondLuma;
        MediaFixtures::Write(path("square.mkv").toStdString(), &clip, nullptr);
        Story::Object* made = newStory(size.width(), size.height(), false);
        document->addPart(made, Story::Part::storyboardPart, 0, path("turned.mkv"));
        document->addPart(made, Story::Part::storyboardPart, 1, path("square.mkv"));
        const bool laidOut = waitFor([&] {
            return made->parts.size() == 2 && made->parts[0]->storyRange && made->parts[1]->storyRange &&
                   made->parts[1]->storyRange->from > 0 && made->storyComposition;
        });
        document->editPart(made->parts[0], [](Story::Part& p) { p.angle = 90; });
        return laidOut && waitFor([&] { return made->parts[0]->angle == 90; }) ? made : nullptr;
    }

    // The shape of the story's frame (width over height) and where the clip
    // begins and ends across its middle row, as shares of the frame's width.
    struct Framing
    {
        double aspect = 0, left = 0, right = 0;
    };
    static Framing framingOf(const QImage& picture, QRect frame)
    {
        Framing f;
        if (frame.isEmpty())
            return f;
        f.aspect = double(frame.width()) / frame.height();
        const int y = frame.center().y();
        int first = -1, last = -1;
        for (int x = frame.left(); x <= frame.right(); ++x)
            if (picture.pixelColor(x, y).value() > 30) {
                if (first < 0)
                    first = x;
                last = x + 1;
            }
        f.left = double(first - frame.left()) / frame.width();
        f.right = double(last - frame.left()) / frame.width();
        return f;
    }
    // The part of a painted picture that is not the player's blue background.
    static QRect frameOf(const QImage& painted)
    {
        QRect frame;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QColor c = painted.pixelColor(x, y);
                if (!(c.blue() > 200 && c.red() < 60 && c.green() < 60))
                    frame |= QRect(x, y, 1, 1);
            }
        return frame;
    }

    // As the progress slider asks for it.
    void seek(qint64 time) { ASSERT_TRUE(QMetaObject::invokeMethod(panel, "seekTo", Q_ARG(qint64, time))); }

    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }

    // The middle of the picture in the view's player widget and in the
    // view's window on the X server.
    QColor shown() const
    {
        Zolvex::Player::VideoPlaybackOpenglWidget* widget = devices->video().widgetOf(view->videoOutput());
        if (!widget)
            return QColor();
        const QImage picture = widget->GetCurrentPicture();
        if (picture.isNull())
            return QColor();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }
    QColor painted() const
    {
        const QImage shot = view->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }
    bool showing(int luma) const { return near(shown(), luma) && near(painted(), luma); }

    // The playback has settled: stopped, nothing pending.
    bool settled() const
    {
        const Playback::Object* p = panel->playbackRecord();
        Playback::Controller::Engine* engine = playbacks->engineOf(p);
        return engine && p->state == Playback::Object::stopped && !p->isBusy && engine->updated &&
               engine->state == Playback::Controller::Released;
    }

    QTemporaryDir dir;
    std::unique_ptr<Connection::Synchronizer> synchronizer;
    std::unique_ptr<Core::ExecutorFactory> factory;
    std::unique_ptr<Task::Controller> tasks;
    std::unique_ptr<Device::Controller> devices;
    std::unique_ptr<Media::Controller> media;
    std::unique_ptr<Playback::Controller> playbacks;
    std::unique_ptr<Composition::Controller> compositions;
    std::unique_ptr<Story::Controller> stories;
    std::unique_ptr<StoryTest::Document> document;
    Story::Object* story = nullptr;
    std::unique_ptr<QWidget> window;
    PlayerView* view = nullptr;
    PlayerControlPanel* panel = nullptr;

private:
    static QApplication* app;
};

QApplication* PlayerStoryPlaybackTest::app = nullptr;

TEST_F(PlayerStoryPlaybackTest, ShowsEachClipOfTheStoryAndPlaysItsSound)
{
    ZvTest::PulseLock lock;
    const Composition::Object* composition = story->storyComposition;
    const long long end = composition->range->to;
    panel->setComposition(composition);
    ASSERT_TRUE(waitFor([&] { return panel->playbackRecord()->video && panel->playbackRecord()->audio; }));
    ASSERT_NE(devices->video().widgetOf(view->videoOutput()), nullptr);

    // Stopped at the start: the first clip.
    ASSERT_TRUE(waitFor([&] { return settled() && showing(firstLuma); }))
        << shown().name().toStdString() << " " << painted().name().toStdString();
    EXPECT_EQ(view->currentPage(), 2);

    // Seeking into the second clip shows it.
    seek(3000);
    ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position == 3000 && settled() && showing(secondLuma); }))
        << shown().name().toStdString() << " " << painted().name().toStdString();
    if (const char* shot = std::getenv("ZV_PLAYER_STORY_SHOT"))
        window->grab().save(shot);

    // And back into the first.
    seek(500);
    ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position == 500 && settled() && showing(firstLuma); }))
        << shown().name().toStdString() << " " << painted().name().toStdString();

    // Playing from there crosses into the second clip with the sound on the
    // speakers, to the end of the story.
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
    bool sawSecond = false;
    panel->start();
    ASSERT_TRUE(waitFor([&] {
        Playback::Controller::Engine* engine = playbacks->engineOf(panel->playbackRecord());
        return engine && engine->state == Playback::Controller::Running;
    }));
    ZvTest::WakeSink("zv_speakers");
    ASSERT_TRUE(waitFor([&] {
        const long long position = panel->positionMarker()->position;
        if (position > 2200 && position < end - 200 && showing(secondLuma))
            sawSecond = true;
        return position >= end - 100 && settled();
    }));
    input.Stop();
    EXPECT_TRUE(sawSecond);
    {
        // Judged by its strongest quarter second: on a busy machine the sink
        // may record a moment's silence while the player is on time.
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_GT(ZvTest::StrongestBlock(heard, 11025, 440.0, 44100.0), 0.02);
    }
}

// The sound stream is opened when the story is put in the player, before
// Play, and stays the same through play, stop and play again: a new one
// would hold the first pictures back until the sound device takes it.
TEST_F(PlayerStoryPlaybackTest, PlaysOnTheSoundStreamOpenedBeforePlay)
{
    ZvTest::PulseLock lock;
    const std::vector<std::string> before = ZvTest::SinkInputs();
    const auto added = [&] {
        std::vector<std::string> inputs;
        for (const std::string& input : ZvTest::SinkInputs())
            if (std::find(before.begin(), before.end(), input) == before.end())
                inputs.push_back(input);
        return inputs;
    };
    panel->setComposition(story->storyComposition);
    ASSERT_TRUE(waitFor([&] { return settled() && added().size() == 1; })) << added().size();
    const std::vector<std::string> prepared = added();
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        const long long from = panel->positionMarker()->position;
        panel->start();
        ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position > from + 100; }));
        EXPECT_EQ(added(), prepared);
        panel->stop();
        ASSERT_TRUE(waitFor([&] { return settled(); }));
        EXPECT_EQ(added(), prepared);
    }
}

// However the end of the story is reached, the last picture of the story
// stays on show, not an empty black one.
TEST_F(PlayerStoryPlaybackTest, KeepsTheLastPictureAtTheEndOfTheStory)
{
    ZvTest::PulseLock lock;
    const Composition::Object* composition = story->storyComposition;
    const long long end = composition->range->to - composition->range->from;
    const struct
    {
        const char* how;
        long long from;
        std::function<void()> reachEnd;
    } cases[] = {
        {"playing", 3000, [&] { panel->start(); }},
        {"stepping forward", end - 300, [&] { panel->stepForward(); }},
        {"seeking", 3000, [&] { seek(end); }},
    };
    panel->setComposition(composition);
    ASSERT_TRUE(waitFor([&] { return settled() && showing(firstLuma); }))
        << shown().name().toStdString() << " " << painted().name().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        seek(c.from);
        ASSERT_TRUE(waitFor([&] {
            return panel->positionMarker()->position == c.from && settled() && showing(secondLuma);
        })) << shown().name().toStdString() << " " << painted().name().toStdString();
        c.reachEnd();
        ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position == end && settled(); }))
            << panel->positionMarker()->position;
        EXPECT_TRUE(waitFor([&] { return showing(secondLuma); }))
            << shown().name().toStdString() << " " << painted().name().toStdString();
        EXPECT_EQ(view->currentPage(), 2);
    }
}

// The player frames a clip as the story's movie does: a clip turned a
// quarter and a clip of another shape keep their shape, with black bars on
// the free sides of the story's 16:9 frame, as the export letterboxes them;
// the clips are larger than the player's own picture.
TEST_F(PlayerStoryPlaybackTest, FramesTurnedAndOtherShapedClipsAsTheMovie)
{
    ZvTest::PulseLock lock;
    Story::Object* wide = turnedAndSquareStory(QSize(1280, 720));
    ASSERT_TRUE(wide);
    const struct
    {
        const char* what;
        int part;
        double across; // the picture's share of the frame's width
        int luma;
    } cases[] = {
        {"a 16:9 clip turned a quarter", 0, (720.0 * 720 / 1280) / 1280, firstLuma},
        {"a 4:3 clip", 1, (720.0 * 4 / 3) / 1280, secondLuma},
    };
    panel->setComposition(wide->storyComposition);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seek(wide->parts[c.part]->storyRange->from + 500);
        QImage picture;
        ASSERT_TRUE(waitFor([&] {
            Zolvex::Player::VideoPlaybackOpenglWidget* widget = devices->video().widgetOf(view->videoOutput());
            picture = widget ? widget->GetCurrentPicture() : QImage();
            return settled() && !picture.isNull() &&
                   near(picture.pixelColor(picture.width() / 2, picture.height() / 2), c.luma);
        }));
        const double w = picture.width(), h = picture.height();
        EXPECT_NEAR(w / h, 16.0 / 9.0, 0.05);
        // Inside the picture, a little in from its edge: the clip; outside it, a black bar.
        const int edge = int(w / 2 * (1 - c.across));
        EXPECT_TRUE(near(picture.pixelColor(edge + 4, int(h / 2)), c.luma))
            << edge << " " << picture.pixelColor(edge + 4, int(h / 2)).name().toStdString();
        const QColor bar = picture.pixelColor(edge / 2, int(h / 2));
        EXPECT_LT(bar.value(), 20) << bar.name().toStdString();
    }
    panel->setComposition(nullptr);
    document->remove(wide);
}

// What the player view paints is what the export makes: the same story,
// exported (two seconds of it), and the player's picture at the same moments
// show the story's frame in the same shape, with the clip between bars of
// the same width. The story is larger than the player's picture, which the
// player then makes smaller itself.
TEST_F(PlayerStoryPlaybackTest, ShowsTheFramingTheExportMakes)
{
    ZvTest::PulseLock lock;
    Story::Object* wide = turnedAndSquareStory(QSize(1280, 720));
    ASSERT_TRUE(wide);
    Export::PresetProvider::setDefaultFiles(ZV_SOURCE_DIR "/resources/presets/Presets-utf8.json",
                                            ZV_SOURCE_DIR "/resources/presets/PresetsOrder-utf8.json");
    const QString movie = path("movie.mp4");
    {
        Export::PresetProvider presets;
        presets.selectedPresetId = "mp4_h264_source";
        Export::Transcoder transcoder;
        EXPECT_EQ(QString(), ExportTest::run(wide->storyComposition, presets, movie, transcoder));
    }
    Export::PresetProvider::setDefaultFiles(std::string(), std::string());

    // Around the story's frame the player paints its own background: a
    // colour no clip and no bar has, so the frame stands out.
    Zolvex::Player::VideoPlaybackOpenglWidget* widget = devices->video().widgetOf(view->videoOutput());
    ASSERT_TRUE(widget);
    widget->SetBackgroundColor(QColor(0, 0, 255));
    panel->setComposition(wide->storyComposition);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    for (int part = 0; part < 2; ++part) {
        SCOPED_TRACE(part == 0 ? "a 16:9 clip turned a quarter" : "a 4:3 clip");
        const long long at = wide->parts[part]->storyRange->from + 500;
        const QImage exported = ZvTest::DecodedFrameAt(movie.toStdString(), at / 1000.0);
        ASSERT_FALSE(exported.isNull());
        const Framing made = framingOf(exported, exported.rect());
        seek(at);
        QImage painted;
        ASSERT_TRUE(waitFor([&] {
            painted = widget->grab().toImage();
            return settled() && near(painted.pixelColor(painted.width() / 2, painted.height() / 2),
                                     part == 0 ? firstLuma : secondLuma);
        }));
        painted.save(path(part == 0 ? "painted-turned.png" : "painted-square.png"));
        exported.save(path(part == 0 ? "exported-turned.png" : "exported-square.png"));
        const Framing shown = framingOf(painted, frameOf(painted));
        EXPECT_NEAR(shown.aspect, made.aspect, 0.03) << painted.width() << "x" << painted.height();
        EXPECT_NEAR(shown.left, made.left, 0.02);
        EXPECT_NEAR(shown.right, made.right, 0.02);
    }
    panel->setComposition(nullptr);
    document->remove(wide);
}

// A story that ends on a still picture keeps that picture on show at its
// end, whether the end is reached by playing or by seeking there.
TEST_F(PlayerStoryPlaybackTest, KeepsAStillPictureOnShowAtTheEndOfTheStory)
{
    ZvTest::PulseLock lock;
    MediaFixtures::Video png; // a gradient: red across, green down, blue 100
    png.codec = AV_CODEC_ID_PNG;
    png.frames = 1;
    MediaFixtures::Write(path("still.png").toStdString(), &png, nullptr, false, "image2");
    document->addPart(story, Story::Part::storyboardPart, 2, path("still.png"));
    ASSERT_TRUE(waitFor([&] {
        return story->parts.size() == 3 && story->parts[2]->storyRange && story->storyComposition &&
               story->storyComposition->range && story->storyComposition->range->to == story->parts[2]->storyRange->to;
    }));
    const Composition::Object* composition = story->storyComposition;
    const long long end = composition->range->to - composition->range->from;
    auto showingStill = [&] {
        const QColor c = shown();
        return c.isValid() && std::abs(c.blue() - 100) < 20 && std::abs(c.red() - 127) < 20 &&
               std::abs(c.green() - 127) < 20;
    };
    panel->setComposition(composition);
    ASSERT_TRUE(waitFor([&] { return settled() && showing(firstLuma); }));
    const struct
    {
        const char* how;
        std::function<void()> reachEnd;
    } cases[] = {
        {"seeking", [&] { seek(end); }},
        {"playing", [&] { seek(end - 300); panel->start(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        seek(story->parts[2]->storyRange->from + 100);
        ASSERT_TRUE(waitFor([&] { return settled() && showingStill(); })) << shown().name().toStdString();
        c.reachEnd();
        ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position == end && settled(); }))
            << panel->positionMarker()->position;
        EXPECT_TRUE(waitFor([&] { return showingStill(); })) << shown().name().toStdString();
    }
}

// A step back from inside a picture of the story shows the picture before it,
// a whole picture back (25 a second), across a cut as well.
TEST_F(PlayerStoryPlaybackTest, StepsBackAWholePictureFromInsideOne)
{
    ZvTest::PulseLock lock;
    const long long cut = story->parts[1]->storyRange->from;
    const struct
    {
        long long from;
        int luma; // of the picture before
    } cases[] = {
        {1010, firstLuma},
        {cut + 10, firstLuma}, // the second clip's first picture
        {cut + 1030, secondLuma},
    };
    panel->setComposition(story->storyComposition);
    ASSERT_TRUE(waitFor([&] { return settled() && showing(firstLuma); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        seek(c.from);
        ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position == c.from && settled(); }));
        panel->prevFrame();
        ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position != c.from && settled(); }));
        const long long back = c.from - panel->positionMarker()->position;
        EXPECT_GT(back, 10);
        EXPECT_LE(back, 80);
        EXPECT_TRUE(waitFor([&] { return showing(c.luma); })) << shown().name().toStdString();
    }
}

// The same in ordinary H.264 clips, with one key frame and B-frames, where
// every picture is a grey of its own: each step back decodes on from the key
// frame and shows the picture one frame duration before, inside a clip, at a
// cut and in a transition.
TEST_F(PlayerStoryPlaybackTest, StepsBackOnePictureInLongGopClips)
{
    ZvTest::PulseLock lock;
    MediaFixtures::Video v; // 50 pictures, picture i of luma LumaOf(i)
    v.gop = 250;
    v.bFrames = 3;
    MediaFixtures::Audio a; // read from the same file as the pictures
    MediaFixtures::Write(path("long1.mkv").toStdString(), &v, &a);
    MediaFixtures::Write(path("long2.mp4").toStdString(), &v, &a);
    // The picture on show, from its grey; -1 for none of them.
    auto shownPicture = [&] {
        const QColor c = shown();
        for (int i = 0; c.isValid() && i < 50; ++i)
            if (std::abs(c.green() - greyOf(MediaFixtures::LumaOf(i))) <= 2)
                return i;
        return -1;
    };
    const int oneBack = -2; // the picture before the one shown at the start
    const int blend = -1;   // a transition's own picture
    for (const bool transitions : {false, true}) {
        SCOPED_TRACE(transitions ? "with a transition" : "with a cut");
        Story::Object* longStory = newStory(320, 240, transitions);
        document->addPart(longStory, Story::Part::storyboardPart, 0, path("long1.mkv"));
        document->addPart(longStory, Story::Part::storyboardPart, 1, path("long2.mp4"));
        ASSERT_TRUE(waitFor([&] {
            if (longStory->parts.size() != 2 || !longStory->storyComposition || !longStory->storyComposition->range)
                return false;
            for (const Story::Part* p : longStory->parts)
                if (!p->duration || !p->storyRange)
                    return false;
            return longStory->parts[1]->storyRange->from > 0;
        }));
        const long long second = longStory->parts[1]->storyRange->from;
        const long long firstEnd = longStory->parts[0]->storyRange->to;
        struct Step
        {
            const char* where;
            long long from;
            int picture; // shown after the step
        };
        std::vector<Step> steps;
        if (!transitions) {
            steps = {{"inside the first clip", 1010, oneBack},
                     {"late in the first clip", 1790, oneBack},
                     {"at the cut", second + 10, 49},
                     {"inside the second clip", second + 1030, oneBack},
                     {"late in the second clip", second + 1950, oneBack}};
        } else {
            ASSERT_GT(firstEnd - second, 200);
            steps = {{"inside the first clip", 410, oneBack},
                     {"in the transition", (second + firstEnd) / 2 + 10, blend},
                     {"after the transition", firstEnd + 510, oneBack}};
        }
        panel->setComposition(longStory->storyComposition);
        ASSERT_TRUE(waitFor([&] { return settled() && shownPicture() == 0; })) << shown().name().toStdString();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.where);
            seek(step.from);
            ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position == step.from && settled(); }));
            int expected = step.picture;
            if (expected == oneBack) {
                // The seek shows the picture at that moment, not the key frame's.
                const long long inClip = step.from >= second ? step.from - second : step.from;
                const int atMoment = int(inClip / 40);
                ASSERT_TRUE(waitFor([&] { return std::abs(shownPicture() - atMoment) <= 1; }))
                    << atMoment << " " << shown().name().toStdString();
                expected = shownPicture() - 1;
            }
            panel->prevFrame();
            ASSERT_TRUE(waitFor([&] { return panel->positionMarker()->position != step.from && settled(); }));
            const long long back = step.from - panel->positionMarker()->position;
            EXPECT_GT(back, 10);
            EXPECT_LE(back, 80);
            if (expected >= 0)
                EXPECT_TRUE(waitFor([&] { return shownPicture() == expected; }))
                    << expected << " " << shown().name().toStdString();
        }
        panel->setComposition(nullptr);
        document->remove(longStory);
    }
}

} // namespace
