// The transition preview controller with the composition controller, a
// stand-in media file owner that opens files when the test says so, and a
// requester of previews.
#include "../Composition/fake_track_streams.h"
#include "../../support/media_fixtures.h"

#include "Connection/Synchronizer.h"
#include "Media/View.h"
#include "TransitionPreview/View.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Composition/VideoStreamProvider.h"
#include "libraries/logic/TransitionPreview/Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace fs = boost::filesystem;

namespace {

// Pumps the Qt event loop in 10 ms slices until done() holds or ms milliseconds pass. It then
// checks done() once more, so a condition met during the last slice still counts.
template <class Condition>
bool spinUntil(Condition done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Takes the files others add; opens one when told, with a composition of
// its own whose video the track streams serve.
class FakeFiles : public Media::View<Media::File>
{
public:
    typedef Message::View<Media::File> Files;
    FakeFiles()
        : Message::Details::Agent("FakeFiles")
    {
        // Taking every file add request is how files fills up once the preview controller asks for
        // its two pictures.
        Files::subscribeOwnerAdder();
    }
    // Files in the order their adds arrived; byPath searches this list.
    std::deque<Media::File*> files;
    // Counts remove requests so a test can check that both pictures were let go.
    int removed = 0;
    struct Own
    {
        Composition::Object composition;
        Media::Video video;
    };
    // A deque keeps existing elements in place on emplace_back, so the composition and video
    // pointers handed out earlier stay valid.
    std::deque<Own> own;

    void open(Media::File* f, ComposedStory::FakeTrackStreams<Media::Video, Zolvex::Proc::IStreamVideo>& streams)
    {
        // Each opened file gets its own composition whose video the fake track streams serve from
        // the file's path.
        own.emplace_back();
        own.back().composition.video = &own.back().video;
        streams.paths[&own.back().video] = f->path->toStdString();
        // The chain publishes all three changes as one change when it is destroyed at the end of
        // open.
        Files::SetterChain chain = Files::change(f);
        chain->isOpening = false;
        chain->isOpened = true;
        chain->composition = &own.back().composition;
    }
    void fail(Media::File* f)
    {
        // Ends opening in failure, with no composition attached.
        Files::SetterChain chain = Files::change(f);
        chain->isOpening = false;
        chain->isFailed = true;
    }
    Media::File* byPath(const QString& path) const
    {
        // Files without a path are skipped, and null is returned when no path matches.
        for (Media::File* f : files)
            if (f->path && *f->path == path)
                return f;
        return nullptr;
    }

protected:
    void addRequested(Media::File* f) override
    {
        // The base view handles the add before the file is recorded here.
        Files::addRequested(f);
        files.push_back(f);
    }
    // As the media controller, it frees a file once it is removed.
    void removeRequested(Media::File* f) override
    {
        // The file is deleted only after the base view has handled its removal.
        ++removed;
        Files::removeRequested(f);
        files.erase(std::find(files.begin(), files.end(), f));
        delete f;
    }
};

class Requester : public TransitionPreview::View
{
public:
    typedef Message::View<TransitionPreview::Object> Previews;
    Requester()
        : Message::Details::Agent("Requester")
    {
    }
    // Passing false hands the record to its owner instead of taking it.
    void request(TransitionPreview::Object* p) { Previews::doAdd(p, false); }
    // A null id clears the choice. The test expects the record to end up holding an equal id at a
    // different address.
    void choose(const TransitionPreview::Object* p, const Types::String* id)
    {
        Previews::SetterChain chain = Previews::change(p);
        chain->transitionId = id;
    }
    void drop(const TransitionPreview::Object* p) { Previews::doRemove(p); }
};

class Consumer : public Stream::VideoView
{
public:
    typedef Message::View<Stream::VideoObject> Requests;
    Consumer()
        : Message::Details::Agent("Consumer")
    {
    }
    // Requests a stream without owning it; drop withdraws the request.
    void request(Stream::VideoObject* s) { Requests::doAdd(s, false); }
    void drop(const Stream::VideoObject* s) { Requests::doRemove(s); }
};

class TransitionPreviewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A unique directory per run keeps parallel runs from sharing files.
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-preview-%%%%%%");
        fs::create_directories(s_dir);
        // Both pictures are single-frame PNG images with swapped sizes, 64 x 48 and 48 x 64.
        MediaFixtures::Video png;
        png.codec = AV_CODEC_ID_PNG;
        png.frames = 1;
        png.width = 64;
        png.height = 48;
        MediaFixtures::Write(Path("a.png").toStdString(), &png, nullptr, false, "image2");
        png.width = 48;
        png.height = 64;
        MediaFixtures::Write(Path("b.png").toStdString(), &png, nullptr, false, "image2");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    static QString Path(const std::string& name) { return QString::fromStdString((s_dir / name).string()); }
    static fs::path s_dir;

    // Requesting the record with both paths set is what makes the preview controller ask for the
    // two files.
    void SetUp() override
    {
        pathA = Path("a.png");
        pathB = Path("b.png");
        record.previewPathA = &pathA;
        record.previewPathB = &pathB;
        requester.request(&record);
    }

    // The requester lets go of its record before the controllers go.
    void TearDown() override
    {
        // When no engine is served, the record is not dropped again.
        if (engine())
            requester.drop(&record);
    }

    TransitionPreview::Controller::Engine* engine() const
    {
        // The first engine the preview controller serves, or null before any exists.
        return previews.served().isEmpty() ? nullptr : previews.served().first();
    }
    void openBoth()
    {
        files.open(files.byPath(pathA), streams);
        files.open(files.byPath(pathB), streams);
        // Waits until the asynchronously opened pictures give the engine a valid composition.
        ASSERT_TRUE(spinUntil([&] { return engine() && engine()->isCompositionValid(); }));
    }

    // Records before the views that know them.
    QString pathA, pathB;
    TransitionPreview::Object record;
    Stream::VideoObject stream;
    Connection::Synchronizer synchronizer;
    Composition::Controller compositions;
    ComposedStory::FakeTrackStreams<Media::Video, Zolvex::Proc::IStreamVideo> streams;
    FakeFiles files;
    TransitionPreview::Controller previews;
    Requester requester;
    Consumer consumer;
};
fs::path TransitionPreviewTest::s_dir;

} // namespace

TEST_F(TransitionPreviewTest, ValidPreviewPublishesItsCompositionWithOneTransition)
{
    // SetUp alone has made the controller request both pictures.
    ASSERT_EQ(2u, files.files.size());
    // No composition is published before an id is chosen.
    EXPECT_EQ(nullptr, record.composition);
    openBoth();
    const Types::String id("Wipe");
    // Choosing an id after both pictures are open publishes the engine's preview composition on
    // the record.
    requester.choose(&record, &id);
    ASSERT_TRUE(record.composition);
    EXPECT_EQ(engine()->previewComposition(), record.composition);
    ASSERT_TRUE(record.transitionId);
    EXPECT_NE(&id, record.transitionId);
    EXPECT_EQ(id, *record.transitionId);
    // The engine permits only the chosen id.
    EXPECT_EQ((std::deque<std::string>{"Wipe"}), engine()->description().permittedTransitions);
    // The composition controller holds the description now permitting it.
    const auto& held = compositions.videoStreams()->transitions;
    ASSERT_TRUE(held.contains(record.composition));
    EXPECT_EQ((std::deque<std::string>{"Wipe"}), held.value(record.composition).permittedTransitions);
    // Span 0..2000 on level 0, A 0..1960 and B 40..2000 on level 2.
    std::set<std::tuple<long long, long long, int>> ranges;
    for (const Composition::Range* r : record.composition->ranges)
        ranges.insert(std::make_tuple(r->from, r->to, r->level));
    // There are exactly three ranges: one span across both pictures on level 0, and two pictures
    // overlapping by 1920 on level 2.
    EXPECT_EQ((std::set<std::tuple<long long, long long, int>>{{0, 2000, 0}, {0, 1960, 2}, {40, 2000, 2}}), ranges);

    // Its picture plays: 800x450 for two seconds.
    stream.source = record.composition->video;
    consumer.request(&stream);
    // The stream becomes available asynchronously, after the request is handled.
    ASSERT_TRUE(spinUntil([&] { return stream.isAvailable; }));
    EXPECT_EQ(2000000, stream.impl->GetDuration());
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = stream.impl->Read();
    ASSERT_TRUE(frame);
    // The frame is 800 x 450 whatever the two picture sizes are.
    EXPECT_EQ(800, frame->GetWidth());
    EXPECT_EQ(450, frame->GetHeight());
    consumer.drop(&stream);
}

TEST_F(TransitionPreviewTest, NoIdOrNotYetValidPublishesNoComposition)
{
    files.open(files.byPath(pathA), streams);
    const Types::String id("Wipe");
    // While B is still opening, choosing an id publishes nothing.
    requester.choose(&record, &id); // B still opening
    EXPECT_EQ(nullptr, record.composition);
    files.open(files.byPath(pathB), streams);
    ASSERT_TRUE(spinUntil([&] { return engine()->isCompositionValid(); }));
    // The same id is chosen again once the composition is valid, and this time it publishes.
    requester.choose(&record, &id);
    EXPECT_TRUE(record.composition);
    // Clearing the id withdraws the composition, but the description still permits "Wipe".
    requester.choose(&record, nullptr);
    EXPECT_EQ(nullptr, record.composition);
    EXPECT_EQ((std::deque<std::string>{"Wipe"}), engine()->description().permittedTransitions);
}

TEST_F(TransitionPreviewTest, FailedPictureNeverMakesAPreview)
{
    files.open(files.byPath(pathA), streams);
    // Once B has failed, the engine never becomes valid, so a chosen id publishes nothing.
    files.fail(files.byPath(pathB));
    const Types::String id("Wipe");
    requester.choose(&record, &id);
    EXPECT_EQ(nullptr, record.composition);
    EXPECT_FALSE(engine()->isCompositionValid());
}

TEST_F(TransitionPreviewTest, RemovingTheRecordTakesEverythingDown)
{
    openBoth();
    // The pointer is kept only as a key to look up after the drop.
    const Composition::Object* composition = engine()->previewComposition();
    requester.drop(&record);
    // Dropping the record removes the engine, both picture files, and the composition's entry in
    // the composition controller.
    EXPECT_TRUE(previews.served().isEmpty());
    EXPECT_EQ(2, files.removed);
    EXPECT_FALSE(compositions.videoStreams()->transitions.contains(composition));
}
