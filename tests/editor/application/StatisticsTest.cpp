/*
 * Tests the statistics controller against a fake tracker that records every call it gets. Each
 * test builds the controller, lets the event loop settle, then drives it through settings changes
 * and through record messages published by the `Owner` and `DocumentSender` helpers. It then
 * compares the tracker's ordered events with the expected ones. Changes reach the controller only
 * after `settle()` has run the event loop, so each change is followed by `settle()` before the
 * tracker is checked. The `StatisticsCatalogue` tests call the controller's static story and
 * number helpers directly, with no application fixture.
 */
#include "EditorAppFixture.h"

#include "application/Settings/Settings.h"
#include "libraries/logic/Statistics/Controller.h"

#include "Composition/Object.h"

#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/RefCount>

#include <QCoreApplication>

namespace {

// Lets the zero-interval schedulers run: one pass delivers the request,
// the next fires its timer.
void settle()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

// The parameter type the tracker receives; `Event` pairs it with the event's name so a whole run's
// events can be compared in one `EXPECT_EQ`, order included.
typedef Zolvex::Tracking::EventParameters Parameters;
typedef std::pair<std::string, Parameters> Event;

// Keeps each start, stop and event in memory instead of sending it; the refcount base lets
// `boost::intrusive_ptr` hold it, as the fixture and the controller's factory do.
class FakeTracker : public Zolvex::Tracking::IApplicationTracker, public Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    void Start(const std::string& init, int v1, int v2, int v3, int v4) override
    {
        starts.push_back(init + " " + std::to_string(v1) + "." + std::to_string(v2) + "." + std::to_string(v3)
                         + "." + std::to_string(v4));
    }
    void Stop() override { ++stops; }
    void Event(const std::string& name, const Parameters& parameters) override
    {
        events.emplace_back(name, parameters);
    }
    // Exceptions are dropped; no test here checks them.
    void Exception(const std::string&, const std::string&, const std::string&) override {}

    // Event names only, in order, for tests that care about which events went out but not about
    // their parameters.
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : events)
            n.push_back(e.first);
        return n;
    }

    std::vector<std::string> starts;
    int stops = 0;
    // Qualified with `::` because the member function `Event` hides the typedef inside the class.
    std::vector<::Event> events;
};

// Owns records of one type and announces them, as the editor's controllers do.
template <class T>
class Owner : public Message::View<T>
{
public:
    // `Agent` is not a direct base, so naming it here means it is a virtual base, which only the
    // most derived class initialises.
    Owner()
        : Message::Details::Agent("TestOwner")
    {
    }
    void add(T* p) { this->doAdd(p, true); }
    // `next` is a by-value copy holding the new field values; its address passed to `doChange` is
    // valid only for this call.
    void set(const T* p, T next) { this->doChange(p, &next); }
    void remove(const T* p) { this->doRemove(p); }
};

class DocumentSender : public Message::Publisher<State::SaveLoad<Story::Object>>
{
public:
    DocumentSender()
        : Message::Details::Agent("TestDocument")
    {
    }
    void send(const Story::Object* story, int kind)
    {
        // Publishes a save/load message for `story` with the given kind at command level, the way
        // the editor's documents announce a story.
        publish(State::SaveLoad<Story::Object>(story, nullptr, kind), Message::commandLevel);
    }
};

class StatisticsTest : public EditorAppFixture
{
protected:
    void SetUp() override
    {
        EditorAppFixture::SetUp();
        // Each test starts with a fresh fake, so recorded starts and events begin empty.
        tracker.reset(new FakeTracker);
    }

    // Builds the controller with a factory that counts how often a tracker is asked for and always
    // returns the current fake. It settles so the start and its events are recorded before the
    // test looks.
    std::unique_ptr<Statistics::Controller> controller()
    {
        // The copied pointer keeps this fake alive inside the factory even after the fixture's
        // `tracker` is replaced.
        boost::intrusive_ptr<Zolvex::Tracking::IApplicationTracker> t(tracker.get());
        auto c = std::make_unique<Statistics::Controller>([this, t]() {
            ++requested;
            return t;
        });
        settle();
        return c;
    }

    // The locale the editor runs with, which every start and preference event is expected to carry
    // as `APP_LANGUAGE`.
    std::string language() const { return app->GetLookAndFeelManager()->GetCurrentLocale(); }

    boost::intrusive_ptr<FakeTracker> tracker;
    int requested = 0;
};

TEST_F(StatisticsTest, EachStartSendsItsEventsAndTheFirstLaunchSaysSo)
{
    auto first = controller();
    ASSERT_EQ(1u, tracker->starts.size());
    // No initialisation string in the test's customization; version 1.0.
    EXPECT_EQ(" 1.0.0.0", tracker->starts[0]);
    const Parameters language{{"APP_LANGUAGE", this->language()}};
    ASSERT_EQ(2u, tracker->events.size());
    EXPECT_EQ(Event("APP_FIRST_START", language), tracker->events[0]);
    EXPECT_EQ(Event("APP_EVERY_START", language), tracker->events[1]);
    // Destroying the controller is expected to stop the tracker exactly once.
    first.reset();
    EXPECT_EQ(1, tracker->stops);

    // The next start of the same user is no first launch.
    start();
    // A new fake for the second run, so only that run's events are counted.
    tracker.reset(new FakeTracker);
    auto second = controller();
    // The first-launch mark outlives the restart, so the second run sends only `APP_EVERY_START`.
    EXPECT_EQ(std::vector<std::string>{"APP_EVERY_START"}, tracker->names());
}

TEST_F(StatisticsTest, NoConsentAtStartMeansNoTrackerForTheWholeRun)
{
    // Consent is off before the controller exists; giving it later and changing a watched
    // preference must not bring a tracker.
    Settings::setSendStatistics(false);
    auto c = controller();
    Settings::setSendStatistics(true);
    Settings::setCheckForUpdates(false);
    settle();
    // Zero requests shows that the factory was never called, not just that events were held back.
    EXPECT_EQ(0, requested);
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_TRUE(tracker->starts.empty());
}

TEST_F(StatisticsTest, PreferenceChangesAreSentOncePerRealChange)
{
    auto c = controller();
    tracker->events.clear();

    // Toggled back within one pass: no change at all.
    Settings::setCheckForUpdates(false);
    // Both changes land before `settle()`, so the controller sees the preference at its old value
    // and sends nothing.
    Settings::setCheckForUpdates(true);
    settle();
    EXPECT_TRUE(tracker->events.empty());

    // Other settings are not watched.
    Settings::setLastUsedVideoWidth(640);
    settle();
    EXPECT_TRUE(tracker->events.empty());

    Settings::setCheckForUpdates(false);
    settle();
    // The event carries the current value of each watched preference, so `SHOW_NEW_PROJECT`
    // appears though only update checking changed.
    const Parameters expected{{"APP_LANGUAGE", language()}, {"UPDATE_CHECKING", "NO"}, {"SHOW_NEW_PROJECT", "YES"}};
    ASSERT_EQ(1u, tracker->events.size());
    EXPECT_EQ(Event("PREF_CHANGED", expected), tracker->events[0]);
}

TEST_F(StatisticsTest, WithdrawnConsentStopsEveryEventAtOnce)
{
    auto c = controller();
    tracker->events.clear();
    DocumentSender document;
    Story::Object story;

    // Withdrawal takes effect at once: the preference change and the document message sent before
    // `settle()` are dropped too.
    Settings::setSendStatistics(false);
    // Before the event loop has run again, nothing more goes out.
    Settings::setCheckForUpdates(false);
    document.send(&story, State::SaveLoad<Story::Object>::ready);
    settle();
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_EQ(1, tracker->stops);

    // A consent given again waits for the next start.
    Settings::setSendStatistics(true);
    // With consent back but no new start, a second document message still sends nothing.
    document.send(&story, State::SaveLoad<Story::Object>::ready);
    settle();
    EXPECT_TRUE(tracker->events.empty());
}

TEST_F(StatisticsTest, ProjectFileAndExportEventsOfOneRun)
{
    auto c = controller();
    tracker->events.clear();

    Composition::Range fullRange;
    fullRange.from = 0;
    // The range 0 to 125000 is what `DURATION` reports, "125000".
    fullRange.to = 125000;
    Composition::Object fileComposition;
    fileComposition.range = &fullRange;
    Media::File::Track::Video video;
    video.codecId = "h264";
    Media::File::Track::Audio audio;
    audio.codecId = "aac";
    // Two dots in the name: the extension is taken after the last one, "mkv".
    const QString path = "/recordings/clip.final.mkv";

    Owner<Media::File> files;
    Media::File file;
    file.path = &path;
    // 3 GiB; `SIZE` is whole mebibytes, 3221225472 / 1048576 = "3072".
    file.size = 3LL * 1024 * 1024 * 1024;
    file.format = "matroska";
    files.add(&file);

    Owner<Story::Part> parts;
    Story::Part part;
    part.type = 2;
    part.file = &file;
    // A non-zero turn that is not a multiple of 360 makes `ROTATE` "YES" in `EXPORT_CLICKED`.
    part.angle = -90;
    parts.add(&part);

    Owner<Story::Object> stories;
    Story::Object story;
    story.width = 1280;
    story.height = 720;
    story.parts.push_back(&part);
    stories.add(&story);

    // The file opens after the story knows it: one event.
    Media::File opened = file;
    // The file was added unopened; only this change to opened, with its composition and tracks, is
    // expected to produce the one `FILE_ADDED`.
    opened.isOpened = true;
    opened.composition = &fileComposition;
    opened.videoTracks.push_back(&video);
    opened.audioTracks.push_back(&audio);
    files.set(&file, opened);

    DocumentSender document;
    // A ready story message gives `CREATE_NEW_PROJECT` with the story's size as "1280x720".
    document.send(&story, State::SaveLoad<Story::Object>::ready);

    Owner<Story::ExportState> exports;
    Story::ExportState state;
    state.story = &story;
    exports.add(&state);
    Story::ExportState started = state;
    started.isStarted = true;
    started.presetId = "mp4-720p";
    started.formatId = "mp4";
    started.videoCodecId = "h264";
    started.audioCodecId = "aac";
    started.width = 1280;
    started.height = 720;
    // 5 MiB plus one byte; the estimate is reported in whole mebibytes, so the extra byte drops
    // and it reads "5".
    started.estimatedSize = 5 * 1048576 + 1;
    exports.set(&state, started);
    // Copied from the unstarted record, so it becomes finished and aborted with an elapsed time of
    // 7, which reads `EXPORT_TIME` "7".
    Story::ExportState cancelled = state;
    cancelled.isFinished = true;
    cancelled.isAborted = true;
    cancelled.elapsedTime = 7;
    exports.set(&state, cancelled);

    Owner<Story::LoadState> loads;
    Story::LoadState load;
    load.story = &story;
    load.isFinished = true;
    // A finished, aborted load is reported as a failed `OPEN_PROJECT` with `ABORTED_BY_USER`.
    load.isAborted = true;
    loads.add(&load);
    loads.remove(&load);

    const std::vector<Event> expected{
        {"FILE_ADDED",
         {{"DURATION", "125000"},
          {"SIZE", "3072"},
          {"FILE_EXTENSION", "mkv"},
          {"INPUT_FORMAT", "matroska"},
          {"INPUT_VIDEO_TRACK_COUNT", "1"},
          {"INPUT_AUDIO_TRACK_COUNT", "1"},
          {"INPUT_VIDEO_CODEC_0", "h264"},
          {"INPUT_AUDIO_CODEC_0", "aac"}}},
        {"CREATE_NEW_PROJECT", {{"WIDTH_HEIGHT", "1280x720"}, {"RESIZE_METHOD", "0"}}},
        {"EXPORT_CLICKED",
         {{"VIDEOFILES_COUNT", "1"},
          {"AUDIOFILES_COUNT", "0"},
          {"SEGMENTS_COUNT", "1"},
          {"PROJECT_DURATION", "0"},
          {"TRANSITIONS", "NO"},
          {"SPLIT", "NO"},
          {"ENHANCE", "NO"},
          {"ROTATE", "YES"},
          {"SPEED", "NO"},
          {"STOCK_FILE_ADDED", "NO"}}},
        {"EXPORT_STARTED",
         {{"PRESET_ID", "mp4-720p"},
          {"OUTPUT_VIDEO_CODEC", "h264"},
          {"OUTPUT_AUDIO_CODEC", "aac"},
          {"OUTPUT_FORMAT", "mp4"},
          {"WIDTH_HEIGHT", "1280x720"},
          {"ESTIMATED_SIZE", "5"}}},
        {"EXPORT_FINISHED", {{"ABORTED", "YES"}, {"EXPORT_TIME", "7"}}},
        {"OPEN_PROJECT", {{"SUCCESS", "NO"}, {"LOST_FILES", "NO"}, {"ERROR", "ABORTED_BY_USER"}}},
    };
    EXPECT_EQ(expected, tracker->events);

    // A second part on the same, already opened file adds nothing.
    tracker->events.clear();
    Story::Part again;
    again.type = 2;
    again.file = &file;
    parts.add(&again);
    Story::Object longer = story;
    longer.parts.push_back(&again);
    // The longer story reuses the same opened file, so no second `FILE_ADDED` is expected.
    stories.set(&story, longer);
    EXPECT_TRUE(tracker->events.empty());
    stories.remove(&story);
}

TEST(StatisticsCatalogue, StoryWalks)
{
    Composition::Range full;
    full.to = 10000;
    Composition::Object composition;
    composition.range = &full;
    Media::File::Track::Video clipTrack;
    Media::File clip;
    clip.composition = &composition;
    clip.videoTracks.push_back(&clipTrack);
    Media::File::Track::Video pictureTrack;
    pictureTrack.isImage = true;
    // A copy of the clip with its one video track replaced by an image track.
    Media::File picture = clip;
    picture.videoTracks = {&pictureTrack};

    Composition::Range firstHalf, secondHalf, shortStory;
    firstHalf.to = 5000;
    secondHalf.from = 5000;
    secondHalf.to = 10000;
    shortStory.to = 3000;

    typedef Statistics::Controller::StoryHelper H;
    Story::Object empty;
    // An empty story counts no files and sets no flag.
    EXPECT_EQ(0, H::storyVideoFileCount(&empty));
    EXPECT_FALSE(H::storyHasSplit(&empty) || H::storyHasSpeed(&empty) || H::storyHasRotate(&empty)
                 || H::storyHasAnyEnhance(&empty) || H::storyHasResourceMusic(&empty));

    // Two parts cut from one file.
    Story::Part a, b;
    // Both parts share one file, so the file count is 1 while two parts make a split.
    a.file = b.file = &clip;
    a.fileRange = a.storyRange = &firstHalf;
    b.fileRange = b.storyRange = &secondHalf;
    Story::Object cut;
    cut.parts = {&a, &b};
    EXPECT_EQ(1, H::storyVideoFileCount(&cut));
    EXPECT_TRUE(H::storyHasSplit(&cut));
    EXPECT_TRUE(H::storyHasSpeed(&cut));

    // A picture shown for a while is neither split nor sped up.
    Story::Part still;
    still.file = &picture;
    still.fileRange = &shortStory;
    still.storyRange = &shortStory;
    Story::Object pictures;
    pictures.parts = {&still};
    EXPECT_FALSE(H::storyHasSplit(&pictures));
    EXPECT_FALSE(H::storyHasSpeed(&pictures));

    const struct
    {
        int angle;
        bool rotated;
    } angles[] = {{90, true}, {-90, true}, {450, true}, {0, false}, {360, false}, {-360, false}, {720, false}};
    for (const auto& row : angles) {
        Story::Part p;
        p.angle = row.angle;
        Story::Object s;
        s.parts = {&p};
        EXPECT_EQ(row.rotated, H::storyHasRotate(&s)) << row.angle;
    }

    const struct
    {
        const char* path;
        const char* extension;
    } names[] = {{"/a/clip.final.mov", "mov"}, {"/a/noextension", ""}, {"/a/UPPER.MP4", "MP4"}};
    for (const auto& row : names) {
        const QString path = row.path;
        Media::File f;
        f.path = &path;
        EXPECT_EQ(row.extension, H::fileExtension(&f)) << row.path;
    }
    // The clip was given no path, so its extension is empty.
    EXPECT_EQ("", H::fileExtension(&clip));
}

TEST(StatisticsCatalogue, NumberTexts)
{
    typedef Statistics::Controller::TrackingHelper T;
    EXPECT_EQ("-42", T::S(-42));
    // The same division as the file size: 3221225472 / 1048576 = 3072.
    EXPECT_EQ("3072", T::S(3221225472LL / 1048576));
    // `%1` in the pattern is replaced by the number, giving indexed parameter names such as the
    // codec keys.
    EXPECT_EQ("INPUT_AUDIO_CODEC_1", T::S("INPUT_AUDIO_CODEC_%1", 1));
}

} // namespace
