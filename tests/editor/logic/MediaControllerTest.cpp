// The media controller with the real task controller and executors on
// files made here: what opening a file publishes and in which order,
// failures, the busy state, and decoded streams served to requests.
#include "../../support/media_fixtures.h"

#include "Media/View.h"
#include "Stream/View.h"
#include "Task/View.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Core/Executors.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Task/Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// One line per record event, such as "Added<File>", in the order heard.
typedef std::vector<std::string> Journal;

// Runs Qt events for up to 20000 ms. The result is the final check, so a condition that turns true
// on the last pass still counts.
template <class Condition>
bool spinUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Writes Added, Changed and Removed of every T into the journal.
template <class T>
class Recorder : public Message::View<T>
{
public:
    Recorder(Journal& journal, const std::string& name)
        : Message::Details::Agent("Recorder")
        , journal(journal)
        , name(name)
    {
        // Subscribes as an observer of T; every Recorder writes into the shared journal, so the
        // journal shows the order across record types.
        Message::View<T>::subscribeObserverAdder();
    }

protected:
    void added(const T*) override { journal.push_back("Added<" + name + ">"); }
    void changed(const T*, const T*) override { journal.push_back("Changed<" + name + ">"); }
    void removed(const T*) override { journal.push_back("Removed<" + name + ">"); }

private:
    Journal& journal;
    std::string name;
};

// Adds and removes file and stream records as a user of the controller.
class Client : public Message::View<Media::File>, public Message::View<Stream::VideoObject>
{
public:
    Client()
        : Message::Details::Agent("Client")
    {
    }

    // The path pointer must outlive the file; the fixture keeps it in paths until it is destroyed.
    // The test watches the flags of the returned file.
    const Media::File* addFile(const QString* path)
    {
        Media::File* file = new Media::File();
        file->path = path;
        file->isOpening = true;
        Message::View<Media::File>::doAdd(file, false);
        return file;
    }
    void removeFile(const Media::File* file) { Message::View<Media::File>::doRemove(file); }

    // Asks for a decoded stream of a video track. previewTime is the time of the wanted preview
    // frame.
    Stream::VideoObject* request(const Media::Video* source, bool using_, long long previewTime)
    {
        Stream::VideoObject* r = new Stream::VideoObject();
        r->source = source;
        r->isUsing = using_;
        r->previewTime = previewTime;
        Message::View<Stream::VideoObject>::doAdd(r, false);
        return r;
    }
    void setUsing(const Stream::VideoObject* r, bool using_)
    {
        // The change is sent as an edited copy; r itself is passed unedited.
        Stream::VideoObject next(*r);
        next.isUsing = using_;
        Message::View<Stream::VideoObject>::doChange(r, &next);
    }
};

// Real video decoders, or ones that fail as a broken track does.
class VideoDecoders : public Media::ICreatorVideoDecoder
{
public:
    explicit VideoDecoders(Core::ExecutorFactory& real)
        : real(real)
    {
    }
    Media::VideoDecoder* CreateVideoDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                            boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                            const std::set<long long>& positions) override
    {
        // With fail set, the decoder is given null raw and decoded streams; otherwise the real
        // factory makes it.
        if (fail)
            return new Core::VideoDecoderImpl(nullptr, nullptr, positions);
        return real.CreateVideoDecoder(raw, decoded, positions);
    }
    bool fail = false;

private:
    Core::ExecutorFactory& real;
};

class MediaControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One unique temporary folder serves the whole suite.
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-media-controller-%%%%%%");
        fs::create_directories(s_dir);
        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        // av.mp4 holds one video and one audio track.
        MediaFixtures::Write(Path("av.mp4").toStdString(), &v, &a);
        // notes.mp4 is plain text with a movie extension, so only its content can make it fail.
        std::ofstream text(Path("notes.mp4").toStdString());
        text << "These are plain notes, not a movie.\n";
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }
    static QString Path(const std::string& name) { return QString::fromStdString((s_dir / name).string()); }

    // Members are built in declaration order: factory, videoDecoders, taskController and media
    // come first, then the journal and the recorders, and the client last.
    MediaControllerTest()
        : videoDecoders(factory)
        , media(&factory, &videoDecoders, &factory)
        , tasks(journal, "Task")
        , files(journal, "File")
        , videos(journal, "Video")
        , audios(journal, "Audio")
        , ranges(journal, "Range")
        , compositions(journal, "Composition")
    {
        // Each slot counts how many times its signal is emitted.
        QObject::connect(&media, &Media::Controller::isBusy, [this] { ++busy; });
        QObject::connect(&media, &Media::Controller::isIdle, [this] { ++idle; });
    }

    // Opens a file and waits until it is opened or failed.
    const Media::File* open(const QString& path)
    {
        // Allocated on the heap because the file keeps a pointer to it; the destructor frees it.
        paths.push_back(new QString(path));
        const Media::File* file = client.addFile(paths.back());
        // After 20 s the test goes on, and the flags checked next show what happened.
        EXPECT_TRUE(spinUntil([file] { return file->isOpened || file->isFailed; }));
        return file;
    }

    ~MediaControllerTest() override
    {
        for (QString* p : paths)
            delete p;
    }

    static fs::path s_dir;
    Core::ExecutorFactory factory;
    VideoDecoders videoDecoders;
    Task::Controller taskController;
    Media::Controller media;
    Journal journal;
    Recorder<Task::Object> tasks;
    Recorder<Media::File> files;
    Recorder<Media::Video> videos;
    Recorder<Media::Audio> audios;
    Recorder<Composition::Range> ranges;
    Recorder<Composition::Object> compositions;
    Client client;
    std::vector<QString*> paths;
    int busy = 0;
    int idle = 0;
};
fs::path MediaControllerTest::s_dir;

// Drops task changes, so the comparisons do not depend on how many task changes came.
Journal withoutTaskChanges(const Journal& journal)
{
    Journal result;
    for (const std::string& line : journal)
        if (line != "Changed<Task>")
            result.push_back(line);
    return result;
}

TEST_F(MediaControllerTest, OpeningAFilePublishesItsTracksThenTheOpenedFile)
{
    const Media::File* file = open(Path("av.mp4"));
    ASSERT_TRUE(file->isOpened);
    // The task and the file come first, then the tracks, the range and the composition, and only
    // then the file change that marks it opened.
    const Journal expected = {"Added<Task>",  "Added<File>",        "Added<Video>", "Added<Audio>",
                              "Added<Range>", "Added<Composition>", "Changed<File>"};
    Journal seen = withoutTaskChanges(journal);
    // Trims to the expected length, so any later events are ignored. A shorter journal still fails
    // the comparison.
    seen.resize(std::min(seen.size(), expected.size()));
    EXPECT_EQ(expected, seen);

    // isOpening stays set after the file is opened.
    EXPECT_TRUE(file->isOpening);
    EXPECT_FALSE(file->isFailed);
    EXPECT_EQ("mp4", file->format);
    EXPECT_EQ(static_cast<long long>(fs::file_size(Path("av.mp4").toStdString())), file->size);
    ASSERT_EQ(1u, file->videoTracks.size());
    ASSERT_EQ(1u, file->audioTracks.size());
    EXPECT_EQ(file, file->videoTracks[0]->file);
    EXPECT_EQ(file, file->audioTracks[0]->file);
    EXPECT_EQ(320, file->videoTracks[0]->width);
    EXPECT_EQ(48000, file->audioTracks[0]->sampleRate);
    ASSERT_TRUE(file->composition);
    ASSERT_TRUE(file->composition->range);
    EXPECT_EQ(0, file->composition->range->from);
    // The file's composition spans its video track from 0 to the track length, at level 0.
    EXPECT_EQ(file->videoTracks[0]->length, file->composition->range->to);
    EXPECT_EQ(0, file->composition->range->level);
    EXPECT_EQ(static_cast<const Media::Video*>(file->videoTracks[0]), file->composition->video);

    // The finished task is removed on a later turn; the file keeps the
    // controller busy until it goes.
    EXPECT_TRUE(spinUntil([this] { return std::count(journal.begin(), journal.end(), "Removed<Task>") == 1; }));
    // Busy was signalled once, and the controller is not idle while the file exists.
    EXPECT_EQ(1, busy);
    EXPECT_EQ(0, idle);
    journal.clear();
    client.removeFile(file);
    // On removal, the file change comes first, then the composition and range, the tracks, and the
    // file last; only then does the controller become idle.
    const Journal removal = {"Changed<File>", "Removed<Composition>", "Removed<Range>",
                             "Removed<Video>", "Removed<Audio>",      "Removed<File>"};
    EXPECT_EQ(removal, journal);
    EXPECT_EQ(1, busy);
    EXPECT_EQ(1, idle);
}

TEST_F(MediaControllerTest, AFileThatIsNoMediaFails)
{
    // A file whose content is no media ends failed, with no tracks and no composition.
    const Media::File* file = open(Path("notes.mp4"));
    EXPECT_TRUE(file->isFailed);
    EXPECT_FALSE(file->isOpened);
    EXPECT_TRUE(file->videoTracks.empty());
    EXPECT_FALSE(file->composition);
    Journal seen = withoutTaskChanges(journal);
    seen.resize(std::min<std::size_t>(seen.size(), 3));
    // Task and file, then the file change that marks it failed.
    EXPECT_EQ((Journal{"Added<Task>", "Added<File>", "Changed<File>"}), seen);
    client.removeFile(file);
}

TEST_F(MediaControllerTest, UsingRequestsGetStreamsOfTheirOwnAndPreviews)
{
    const Media::File* file = open(Path("av.mp4"));
    ASSERT_TRUE(file->isOpened);
    const Media::Video* track = file->videoTracks[0];
    Stream::VideoObject* first = client.request(track, true, 1000);
    ASSERT_TRUE(spinUntil([first] { return first->isAvailable && first->preview; }));
    ASSERT_TRUE(first->impl);
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = first->preview->Read();
    ASSERT_TRUE(frame);
    // The preview frame is 160 by 160, while the track is 320 wide.
    EXPECT_EQ(160, frame->GetWidth());
    EXPECT_EQ(160, frame->GetHeight());
    ASSERT_TRUE(first->impl->Read());

    // A second using request for the same track gets a stream of its own but shares the preview
    // made for the same time.
    Stream::VideoObject* second = client.request(track, true, 1000);
    ASSERT_TRUE(spinUntil([second] { return second->isAvailable; }));
    EXPECT_NE(first->impl, second->impl);
    EXPECT_EQ(first->preview, second->preview);

    // A request that is not from a file track is left to other owners.
    Media::Video stranger;
    Stream::VideoObject* third = client.request(&stranger, true, 0);
    EXPECT_FALSE(third->isAvailable);
    EXPECT_FALSE(third->impl);

    // The file going away orphans its requests; their streams stay.
    const boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> kept = first->impl;
    // Removing the file clears each request's source and availability but leaves its impl in
    // place.
    client.removeFile(file);
    EXPECT_FALSE(first->source);
    EXPECT_FALSE(first->isAvailable);
    EXPECT_EQ(kept, first->impl);
    for (Stream::VideoObject* r : {first, second}) {
        client.Message::View<Stream::VideoObject>::doRemove(r);
        delete r;
    }
    delete third;
    // The controller becomes idle only after the file and its requests are gone.
    EXPECT_TRUE(spinUntil([this] { return idle == 1; }));
}

TEST_F(MediaControllerTest, AReleasedStreamServesTheNextRequestWithoutNewTasks)
{
    const Media::File* file = open(Path("av.mp4"));
    ASSERT_TRUE(file->isOpened);
    Stream::VideoObject* first = client.request(file->videoTracks[0], true, 500);
    ASSERT_TRUE(spinUntil([first] { return first->isAvailable && first->preview; }));
    const boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream = first->impl;
    // A request that stops using its stream leaves the stream in the pool.
    client.setUsing(first, false);
    const auto taskCount = [this] { return std::count(journal.begin(), journal.end(), "Added<Task>"); };
    const long tasksBefore = taskCount();
    Stream::VideoObject* second = client.request(file->videoTracks[0], true, 500);
    // Checked without spinning: the pooled stream is served within the request call itself.
    EXPECT_TRUE(second->isAvailable);
    EXPECT_EQ(stream, second->impl);
    EXPECT_EQ(first->preview, second->preview);
    // The stream is reused without a new task.
    EXPECT_EQ(tasksBefore, taskCount());
    for (Stream::VideoObject* r : {first, second}) {
        client.Message::View<Stream::VideoObject>::doRemove(r);
        delete r;
    }
    client.removeFile(file);
}

// A player that stops and plays again takes its stream back out of the pool:
// a request that comes meanwhile gets a stream of its own, never one that is
// being read (two readers of one decoder race on its buffers).
TEST_F(MediaControllerTest, AStreamTakenBackIsNotServedToAnotherRequest)
{
    const Media::File* file = open(Path("av.mp4"));
    ASSERT_TRUE(file->isOpened);
    Stream::VideoObject* player = client.request(file->videoTracks[0], true, 500);
    ASSERT_TRUE(spinUntil([player] { return player->isAvailable && player->preview; }));
    const boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream = player->impl;
    // Stopping and playing again before anyone else asks gives the player back its own stream.
    client.setUsing(player, false);
    client.setUsing(player, true);
    EXPECT_TRUE(player->isAvailable);
    EXPECT_EQ(stream, player->impl);
    // A request that comes while the player reads gets a different stream.
    Stream::VideoObject* exported = client.request(file->videoTracks[0], true, 500);
    ASSERT_TRUE(spinUntil([exported] { return exported->isAvailable; }));
    EXPECT_NE(player->impl, exported->impl);
    EXPECT_TRUE(player->isAvailable);
    // Stopped again and taken by the next request, the stream is that one's
    // alone: the first request no longer holds it out as its own.
    client.setUsing(player, false);
    // The pooled stream goes to this request, so the player no longer holds it.
    Stream::VideoObject* next = client.request(file->videoTracks[0], true, 500);
    ASSERT_TRUE(spinUntil([next] { return next->isAvailable; }));
    EXPECT_EQ(stream, next->impl);
    // When the player resumes, it waits for a third stream, distinct from both others.
    client.setUsing(player, true);
    ASSERT_TRUE(spinUntil([player] { return player->isAvailable; }));
    EXPECT_NE(stream, player->impl);
    EXPECT_NE(exported->impl, player->impl);
    for (Stream::VideoObject* r : {player, exported, next}) {
        client.Message::View<Stream::VideoObject>::doRemove(r);
        delete r;
    }
    client.removeFile(file);
}

// A player that stops leaves its stream in the pool; a thumbnail at another
// time lends it to a preview decoder. Playing again meanwhile, the player
// waits for a stream of its own instead of reading the one being decoded,
// and the lent stream, back in the pool, goes to one reader only.
TEST_F(MediaControllerTest, AStreamLentToAPreviewDecoderIsNotTakenBack)
{
    const Media::File* file = open(Path("av.mp4"));
    ASSERT_TRUE(file->isOpened);
    const Media::Video* track = file->videoTracks[0];
    Stream::VideoObject* player = client.request(track, true, 500);
    ASSERT_TRUE(spinUntil([player] { return player->isAvailable && player->preview; }));
    const boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> lent = player->impl;
    client.setUsing(player, false);
    const auto taskCount = [this] { return std::count(journal.begin(), journal.end(), "Added<Task>"); };
    const long tasksBefore = taskCount();
    // A preview-only request at another time starts exactly one task: a preview decoder on the
    // player's spare stream.
    Stream::VideoObject* thumbnail = client.request(track, false, 1500);
    ASSERT_EQ(tasksBefore + 1, taskCount()); // the preview decoder, on the spare stream
    client.setUsing(player, true);
    // At once the player no longer points at the lent stream.
    EXPECT_NE(lent, player->impl);
    ASSERT_TRUE(spinUntil([player] { return player->isAvailable; }));
    // Seeking and reading 20 frames shows that the player's new stream works while the preview
    // decodes.
    player->impl->RequestSeek(0, nullptr);
    player->impl->DoSeek();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(player->impl->Read());
    ASSERT_TRUE(spinUntil([thumbnail] { return thumbnail->isAvailable && thumbnail->preview; }));
    Stream::VideoObject* next = client.request(track, true, 500);
    ASSERT_TRUE(spinUntil([next] { return next->isAvailable; }));
    // After the preview, the lent stream goes to one reader only, never the one the player holds.
    EXPECT_NE(player->impl, next->impl);
    EXPECT_TRUE(player->isAvailable);
    for (Stream::VideoObject* r : {player, thumbnail, next}) {
        client.Message::View<Stream::VideoObject>::doRemove(r);
        delete r;
    }
    client.removeFile(file);
}

TEST_F(MediaControllerTest, AFailedDecodeIsNeverOfferedAndFailsTheFile)
{
    const Media::File* file = open(Path("av.mp4"));
    ASSERT_TRUE(file->isOpened);
    // From here on, every decoder is made to fail.
    videoDecoders.fail = true;
    Stream::VideoObject* r = client.request(file->videoTracks[0], true, 0);
    ASSERT_TRUE(spinUntil([file] { return file->isFailed; }));
    // The failed decode is never offered: the request gets no stream, and the file is no longer
    // opened.
    EXPECT_FALSE(r->isAvailable);
    EXPECT_FALSE(r->impl);
    EXPECT_FALSE(file->isOpened);
    client.Message::View<Stream::VideoObject>::doRemove(r);
    delete r;
    client.removeFile(file);
}

} // namespace
