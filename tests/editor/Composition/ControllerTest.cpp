// The composition controller through the message framework: a story side
// adds its composition, ranges and connections, a stand-in media owner
// serves the file streams, and a consumer asks for the composed picture.
#include "composed_story.h"
#include "fake_track_streams.h"

#include "../../support/media_fixtures.h"

#include "Composition/View.h"
#include "Connection/Synchronizer.h"
#include "Connection/View.h"
#include "Stream/View.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Composition/VideoStreamProvider.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QElapsedTimer>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

namespace fs = boost::filesystem;

namespace {

// Runs the event loop in slices of up to 10 ms until done() holds or ms milliseconds pass, then
// checks done() once more, so a timeout returns false unless the condition turned true at the last
// moment.
template <class Condition>
bool spinUntil(Condition done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The story's side: owns the ranges, adds the composition for the
// controller to take, and connects ranges to file ranges.
class StorySide : public Composition::CompositionView,
                  public Composition::RangeView,
                  public Connection::View<Composition::Range, Composition::Range>,
                  public Connection::View<Composition::Object, Story::TransitionsDescription>
{
public:
    typedef Connection::View<Composition::Range, Composition::Range> Files;
    typedef Connection::View<Composition::Object, Story::TransitionsDescription> Transitions;

    // Agent is a virtual base, so the most derived class must construct it; the string names the
    // agent.
    StorySide()
        : Message::Details::Agent("StorySide")
    {
    }

    void addRange(Composition::Range* r) { Message::View<Composition::Range>::doAdd(r, true); }
    void addComposition(Composition::Object* o) { Message::View<Composition::Object>::doAdd(o, false); }
    // Connects a story range to the file range it plays.
    void connect(const Composition::Range* storyRange, const Composition::Range* fileRange)
    {
        Files::addConnection(storyRange, fileRange);
    }
    void connect(const Composition::Object* o, const Story::TransitionsDescription* td)
    {
        Transitions::addConnection(o, td);
    }
    // Writes the new bounds through a setter chain on the already added range.
    void moveRange(const Composition::Range* r, long long from, long long to)
    {
        Message::View<Composition::Range>::SetterChain chain = Message::View<Composition::Range>::change(r);
        chain->from = from;
        chain->to = to;
    }
};

// Follows the preview images of file ranges, as the story's parts do.
class PreviewWatcher : public Connection::View<Composition::Range, Types::Image>
{
public:
    PreviewWatcher()
        : Message::Details::Agent("PreviewWatcher")
    {
    }
    // Adds the file range as a source, so images attached to it arrive through connectionAdded.
    void watch(const Composition::Range* fileRange) { addSource(fileRange); }
    std::map<const Composition::Range*, QSize> sizes;

protected:
    void connectionAdded(const Composition::Range* fileRange, const Types::Image* image) override
    {
        // A later image for the same range replaces the recorded size.
        sizes[fileRange] = image->size();
    }
};

// Asks for a composition's picture.
class SoundConsumer : public Stream::AudioView
{
public:
    typedef Message::View<Stream::AudioObject> Requests;
    SoundConsumer()
        : Message::Details::Agent("SoundConsumer")
    {
    }
    void request(Stream::AudioObject* s) { Requests::doAdd(s, false); }
    void drop(const Stream::AudioObject* s) { Requests::doRemove(s); }
};

// Asks for a composition's picture and marks it in use or free. A stream in use is not rebuilt
// until it is released, as RangeChangesWaitForTheConsumerToLetGo checks.
class Consumer : public Stream::VideoView
{
public:
    typedef Message::View<Stream::VideoObject> Requests;
    Consumer()
        : Message::Details::Agent("Consumer")
    {
    }
    void request(Stream::VideoObject* s) { Requests::doAdd(s, false); }
    void use(const Stream::VideoObject* s, bool on)
    {
        Requests::SetterChain chain = Requests::change(s);
        chain->isUsing = on;
    }
    void drop(const Stream::VideoObject* s) { Requests::doRemove(s); }
};

class CompositionControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-composition-%%%%%%");
        fs::create_directories(s_dir);
        for (int luma : {40, 200}) {
            MediaFixtures::Video flat;
            flat.frames = 125;
            flat.flatLuma = luma;
            MediaFixtures::Write(Path("flat" + std::to_string(luma) + ".mkv"), &flat, nullptr);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    static std::string Path(const std::string& name) { return (s_dir / name).string(); }
    static fs::path s_dir;

    // One source file: its composition, its media records and the range the story's clips connect
    // to.
    struct File
    {
        Composition::Object composition;
        Media::Video video;
        Media::Audio audio;
        Composition::Range range;
    };

    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            File& f = files[i];
            // Only the video record is set; the sound test relies on these files having no audio.
            f.composition.video = &f.video;
            f.composition.audio = nullptr; // the clips have no sound
            f.range.parent = &f.composition;
            f.range.from = 0;
            f.range.to = 5000;
            // Keyed by the video record, so the media side opens the right file for each slave
            // stream.
            media.paths[&f.video] = Path(i == 0 ? "flat40.mkv" : "flat200.mkv");
        }
        video.width = 320;
        video.height = 240;
        span.from = 0;
        span.to = 8000;
        a.from = 0;
        a.to = 5000;
        b.from = 3000;
        b.to = 8000;
        // An empty range gets no slave stream.
        empty.from = empty.to = 2000;
        // span is the level 0 range the story points to as its own range; the clips share level 2.
        for (Composition::Range* r : {&span, &a, &b, &empty}) {
            r->parent = &story;
            r->level = r == &span ? 0 : 2;
            story.ranges.insert(r);
        }
        story.range = &span;
        story.video = &video;
        story.videos.insert(&video);
        story.audio = &audio;
        story.audios.insert(&audio);
        transitions.hasTransitions = true;
        transitions.permittedTransitions = {"Crossfade"};
        side.addRange(&span);
        side.addRange(&a);
        side.addRange(&b);
        side.addRange(&empty);
        // empty is connected like the others, so the count of two slave streams shows it is
        // skipped for being empty, not for lacking a file.
        side.connect(&empty, &files[0].range);
        side.connect(&a, &files[0].range);
        side.connect(&b, &files[1].range);
        side.connect(&story, &transitions);
        previews.watch(&files[0].range);
        previews.watch(&files[1].range);
        media.withPreviews = true;
        // The ranges, file connections, transitions and preview watches are all in place before
        // the composition is added and the picture requested.
        side.addComposition(&story);
        request.source = &video;
        consumer.request(&request);
    }

    // Seeks the requested stream to t microseconds and returns the blue byte of the centre pixel
    // of the first frame read, or -1 when none comes. One pixel is enough because the clips are
    // flat.
    double CentreAt(long long t)
    {
        request.impl->RequestSeek(t, nullptr);
        request.impl->DoSeek();
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> f = request.impl->Read();
        if (!f)
            return -1;
        const AVFrame* frame = f->GetFrame();
        return frame->data[0][frame->height / 2 * frame->linesize[0] + 4 * (frame->width / 2)];
    }

    // Records first: the views let go of them when they go.
    File files[2];
    Composition::Object story;
    Media::Video video;
    Media::Audio audio;
    Composition::Range span, a, b, empty;
    Story::TransitionsDescription transitions;
    Stream::VideoObject request;
    Stream::VideoObject fileRequest;
    Stream::AudioObject soundRequest;
    Connection::Synchronizer synchronizer;
    Composition::Controller controller;
    // Serves file streams for the video records listed in paths and counts the slave streams it
    // adds and removes.
    ComposedStory::FakeTrackStreams<Media::Video, Zolvex::Proc::IStreamVideo> media;
    StorySide side;
    Consumer consumer;
    SoundConsumer soundConsumer;
    PreviewWatcher previews;
};
fs::path CompositionControllerTest::s_dir;

double Grey(int luma) { return (luma - 16) * 255.0 / 219.0; }

} // namespace

TEST_F(CompositionControllerTest, RequestedPictureIsBuiltFromTheStory)
{
    // Version 1 is the first published stream; 8 s is span's 0..8000 ms.
    ASSERT_TRUE(spinUntil([&] { return request.isAvailable; }));
    EXPECT_EQ(1, request.version);
    EXPECT_EQ(2, media.added); // one slave stream per clip
    ASSERT_TRUE(request.impl);
    EXPECT_EQ(8000000, request.impl->GetDuration());
    EXPECT_NEAR(Grey(40), CentreAt(1000000), 4);
    EXPECT_NEAR((Grey(40) + Grey(200)) / 2, CentreAt(4000000), 8);
    EXPECT_NEAR(Grey(200), CentreAt(7000000), 4);
}

TEST_F(CompositionControllerTest, RangeChangesWaitForTheConsumerToLetGo)
{
    ASSERT_TRUE(spinUntil([&] { return request.isAvailable; }));
    consumer.use(&request, true);
    // B moves to 4 s: the stream turns unavailable within the controller's
    // 10 ms and stays so while it is in use.
    side.moveRange(&b, 4000, 9000);
    // The span grows with B, so the story still reaches B's new end at 9 s.
    side.moveRange(&span, 0, 9000);
    ASSERT_TRUE(spinUntil([&] { return !request.isAvailable; }));
    // Spinning 300 ms while the consumer holds the stream must not bring it back.
    EXPECT_FALSE(spinUntil([&] { return request.isAvailable; }, 300));
    EXPECT_EQ(1, request.version);
    consumer.use(&request, false);
    ASSERT_TRUE(spinUntil([&] { return request.isAvailable; }));
    // Once released, the stream is rebuilt, and the version counts the rebuild.
    EXPECT_EQ(2, request.version);
    EXPECT_EQ(2, media.added); // the moved clip kept its slave stream
    EXPECT_EQ(9000000, request.impl->GetDuration());
    // 3.5 s lay in the overlap before; with B moved to 4 s it is A alone. 8 s lies inside B's new
    // 4..9 s.
    EXPECT_NEAR(Grey(40), CentreAt(3500000), 4);
    EXPECT_NEAR(Grey(200), CentreAt(8000000), 4);
}

TEST_F(CompositionControllerTest, DroppingTheRequestReleasesTheSlaves)
{
    ASSERT_TRUE(spinUntil([&] { return request.isAvailable; }));
    consumer.drop(&request);
    // Checked without spinning: the slaves are expected to be released within drop itself.
    EXPECT_EQ(2, media.removed);
    EXPECT_TRUE(controller.videoStreams()->servedEngines().isEmpty());
}

TEST_F(CompositionControllerTest, FileStreamsAreLeftToTheMediaSide)
{
    ASSERT_TRUE(spinUntil([&] { return request.isAvailable; }));
    fileRequest.source = &files[0].video;
    consumer.request(&fileRequest);
    // Also checked at once; the controller keeps serving only the story's engine.
    EXPECT_TRUE(fileRequest.isAvailable); // answered by the media side
    EXPECT_EQ(1, controller.videoStreams()->servedEngines().size());
    consumer.drop(&fileRequest);
}

TEST_F(CompositionControllerTest, ClipsWithoutSoundPlaySilenceOfTheirLength)
{
    // The story's own audio record, not a file's.
    soundRequest.source = &audio;
    soundConsumer.request(&soundRequest);
    ASSERT_TRUE(spinUntil([&] { return soundRequest.isAvailable; }));
    ASSERT_TRUE(soundRequest.impl);
    long long next = 0, frames = 0;
    bool silent = true;
    while (boost::intrusive_ptr<Zolvex::Proc::IDataAudio> block = soundRequest.impl->Read()) {
        EXPECT_EQ(44100, block->GetSampleInfo().sampleRate);
        EXPECT_NEAR(next, block->GetTimestamp(), 1);
        next = block->GetTimestamp() + block->GetDuration();
        frames += block->GetFrameCount();
        const int16_t* samples = reinterpret_cast<const int16_t*>(block->GetData());
        // Both channels of every frame are checked, hence GetFrameCount() * 2 samples.
        for (int i = 0; i < block->GetFrameCount() * 2; ++i)
            silent = silent && samples[i] == 0;
    }
    EXPECT_TRUE(silent);
    // 8 s of story at 44100 Hz is 352800 frames.
    EXPECT_EQ(8LL * 44100, frames);
    soundConsumer.drop(&soundRequest);
}

TEST_F(CompositionControllerTest, EachClipGetsOnePreviewImage)
{
    ASSERT_TRUE(spinUntil([&] { return previews.sizes.size() == 2; }));
    // Each file range gets its own preview image at 160x90.
    EXPECT_EQ(QSize(160, 90), previews.sizes[&files[0].range]);
    EXPECT_EQ(QSize(160, 90), previews.sizes[&files[1].range]);
}
