// The delivery log's dump of each kind of record, and the project file
// form of the stored ones.

#include "Support.h"

#include "../Serialization/Streams.h"

#include "Composition/Object.h"
#include "Device/Output.h"
#include "Media/File.h"
#include "Playback/Object.h"
#include "State/Object.h"
#include "Story/ExportState.h"
#include "Story/LoadState.h"
#include "Story/Object.h"
#include "Stream/Object.h"
#include "Task/Object.h"
#include "TransitionPreview/Object.h"

#include <QColor>
#include <QPixmap>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ModelTest {
namespace {

// Writes the logger's full dump of one record into a string. tag(record) gives the identifier that
// the dump prints after #.
template <class T>
std::string dump(const T* record)
{
    std::ostringstream text;
    Message::Logger::fullDump(text, record);
    return text.str();
}

// Default fields of the Video and Audio sub-records, which a story or a track prints under its own
// tag.
const std::string videoFields = " width: 1024 height: 768 frameRateN: 25 frameRateD: 1 aspectX: 1 aspectY: 1 resizeMode: 0";
const std::string audioFields = " channelLayout: 2 sampleRate: 44100 sampleFormat: 1";

TEST(Dump, StoryWithItsDescriptionAndProjectSettings)
{
    Fresh fresh;
    Story::Object story;
    story.transitionsDescription.permittedTransitions = {"Crossfade", "Wipe"};
    // In the expected dump, empty lists print as [ ], null references as { #NULL } and flags as :N
    // or :Y. splitAvailable, though set, has no field in the dump.
    story.splitAvailable = true;
    const std::string s = tag(&story);
    EXPECT_EQ(dump(&story),
        " { #" + s
            + " <Story> parts: [ ] audioParts: [ ] currentPart: { #NULL } positionInCurrentPart: 0"
              " storyComposition: { #NULL } currentComposition: { #NULL } transitionsDescription: { #"
            + tag(&story.transitionsDescription)
            + " <TransitionsDescription> hasTransitions:N permittedTransitions: [ Crossfade Wipe ] seed: 0"
              " maxDuration: 2000 } flags: 0 loopAudio:N { #"
            + s + " <Video>" + videoFields + " } { #" + s + " <Audio>" + audioFields + " } }");
}

TEST(Dump, PartReachesItsStoryOnce)
{
    Fresh fresh;
    Story::Object story;
    Story::Part part;
    const Types::String name("clip.mp4");
    part.story = &story;
    part.name = &name;
    part.type = 2;
    part.preview = reinterpret_cast<const Types::Image*>(4096);
    story.parts.push_back(&part);
    const std::string p = tag(&part);
    const std::string s = tag(&story);
    // The part prints its story in full, and the story's parts list names the part only by tag,
    // since the part is already being printed. The name string gets a leading colon.
    const std::string partFields = " <StoryPart> story: { #" + s + " <Story> parts: [ { #" + p
        + " } ] audioParts: [ ] currentPart: { #NULL } positionInCurrentPart: 0 storyComposition: { #NULL }"
          " currentComposition: { #NULL } transitionsDescription: { #"
        + tag(&story.transitionsDescription)
        + " <TransitionsDescription> hasTransitions:N permittedTransitions: [ ] seed: 0 maxDuration: 2000 }"
          " flags: 0 loopAudio:N { #"
        + s + " <Video>" + videoFields + " } { #" + s + " <Audio>" + audioFields
        + " } } name: :clip.mp4 duration: 0 type: 2 selected:N isVisible:Y angle: 0 magicEnhance:N"
          " autoContrast:N autoSaturation:N autoWhiteBalance:N volume: 100 file: { #NULL } fileRange: { #NULL }"
          " storyRange: { #NULL } preview: ?CHIA from: 0 to: 0";
    EXPECT_EQ(dump(&part), " { #" + p + partFields + " }");
    // The second time the story is a bare reference.
    EXPECT_NE(dump(&part).find(" story: { #" + s + " } name: :clip.mp4"), std::string::npos);
}

TEST(Dump, FileWithTracksAndComposition)
{
    Fresh fresh;
    Media::File file;
    Media::File::Track::Video video;
    Media::File::Track::Audio audio;
    Composition::Object composition;
    video.file = &file;
    video.isImage = true;
    video.codecId = "png";
    audio.file = &file;
    audio.index = 1;
    audio.length = 1500;
    audio.bitrate = 128000;
    file.videoTracks.push_back(&video);
    file.audioTracks.push_back(&audio);
    file.composition = &composition;
    file.format = "matroska";
    const std::string f = tag(&file);
    const std::string v = tag(&video);
    const std::string a = tag(&audio);
    // Each track prints its Video or Audio sub-record and its Track sub-record under the track's
    // own tag, and the track's file link is a bare tag. The empty codecId leaves nothing after its
    // label, and the unset path prints as :<NULL>.
    EXPECT_EQ(dump(&file),
        " { #" + f + " <File> path: :<NULL> size: 0 format: matroska isOpening:N isOpened:N isFailed:N videoTracks: [ { #"
            + v + " <VideoTrack> { #" + v + " <Video>" + videoFields + " } { #" + v + " <Track> file: { #" + f
            + " } index: 0 length: 0 codecId: png bitrate: 0 } isImage:Y } ] audioTracks: [ { #" + a
            + " <AudioTrack> { #" + a + " <Audio>" + audioFields + " } { #" + a + " <Track> file: { #" + f
            + " } index: 1 length: 1500 codecId:  bitrate: 128000 } } ] composition: { #" + tag(&composition)
            + " <Object> marker: { #NULL } markers: [ ] range: { #NULL } ranges: [ ] area: { #NULL } areas: [ ]"
              " video: { #NULL } videos: [ ] audio: { #NULL } audios: [ ] } }");
}

TEST(Dump, CompositionChildrenShowOnlyTheRangesParent)
{
    Fresh fresh;
    Composition::Object composition;
    Composition::Range range;
    Composition::Marker marker;
    Composition::Area area;
    range.parent = &composition;
    range.from = 100;
    range.to = 900;
    range.level = 4;
    marker.parent = &composition;
    marker.position = 40;
    area.parent = &composition;
    area.width = 640;
    area.height = 480;
    // The range prints its parent composition in full. The marker and area dumps carry no parent
    // field though one is set, and the area's x and y keep their zero defaults.
    EXPECT_EQ(dump(&range),
        " { #" + tag(&range) + " <Range> parent: { #" + tag(&composition)
            + " <Object> marker: { #NULL } markers: [ ] range: { #NULL } ranges: [ ] area: { #NULL } areas: [ ]"
              " video: { #NULL } videos: [ ] audio: { #NULL } audios: [ ] } from: 100 to: 900 level: 4 }");
    EXPECT_EQ(dump(&marker), " { #" + tag(&marker) + " <Marker> position: 40 }");
    EXPECT_EQ(dump(&area), " { #" + tag(&area) + " <Area> x: 0 y: 0 width: 640 height: 480 }");
}

TEST(Dump, RuntimeRecords)
{
    Fresh fresh;
    Stream::VideoObject stream;
    // The unset stream end prints as -1; the other fields print as zero or N.
    EXPECT_EQ(dump(&stream),
        " { #" + tag(&stream)
            + " <Stream> source: { #NULL } from: 0 to: -1 impl: 0 preview: 0 previewTime: 0 isAvailable:N isUsing:N"
              " version: 0 }");

    Task::Object task;
    task.type = Task::Object::fileOpener;
    task.progress = 0.5;
    // Enum fields print as integers: fileOpener as 1 here and, below, playing as 2.
    EXPECT_EQ(dump(&task),
        " { #" + tag(&task) + " <Task> type: 1 executor: 0 progress: 0.5 isStarted:N isCancelled:N isFinished:N }");

    Playback::Object playback;
    playback.state = Playback::Object::playing;
    EXPECT_EQ(dump(&playback),
        " { #" + tag(&playback)
            + " <Playback> video: { #NULL } audio: { #NULL } position: { #NULL } state: 2 isBusy:N isWaiting:N }");

    Device::AudioOutput sound;
    sound.volume = 0.5;
    EXPECT_EQ(dump(&sound), " { #" + tag(&sound) + " <AudioOutput> volume: 0.5 playback: { #NULL } }");

    Device::VideoOutput picture;
    picture.paddingColor = 0xff000000u;
    picture.fullScreen = true;
    // The unsigned colour prints as a decimal number, not in hex.
    EXPECT_EQ(dump(&picture),
        " { #" + tag(&picture)
            + " <VideoOutput> width: 0 height: 0 paddingColor: 4278190080 fullScreen:Y playback: { #NULL } }");

    TransitionPreview::Object preview;
    const Types::String a("/a.png");
    preview.previewPathA = &a;
    EXPECT_EQ(dump(&preview),
        " { #" + tag(&preview)
            + " <TransitionPreview> previewPathA: :/a.png previewPathB: :<NULL> transitionId: :<NULL>"
              " composition: { #NULL } }");
}

TEST(Dump, DocumentExportAndLoadStates)
{
    Fresh fresh;
    State::Object<Story::Object> state;
    state.canUndo = true;
    // The templated state record prints under <State>, with its path and error strings null.
    EXPECT_EQ(dump(&state),
        " { #" + tag(&state)
            + " <State> target: { #NULL } savePath: :<NULL> autoSavePath: :<NULL> canUndo:Y canRedo:N canPaste:N"
              " isSaved:N isAutoSaved:N saveError: :<NULL> autoSaveError: :<NULL> autoSaveOlder:N }");

    Story::ExportState run;
    run.presetId = "mp4";
    run.width = 640;
    // The unset format and codec fields print nothing after their labels, so two spaces follow
    // each one.
    EXPECT_EQ(dump(&run),
        " { #" + tag(&run)
            + " <StoryExportState> story: { #NULL } isStarted:N isFinished:N isAborted:N isFailed:N presetId: mp4"
              " formatId:  videoCodecId:  audioCodecId:  errorMessage:  progress: 0 width: 640 height: 0"
              " estimatedSize: 0 elapsedTime: 0 }");

    Story::LoadState load;
    // An empty path map prints as { }. After one entry is added, it lists the key and value as
    // colon-prefixed strings.
    EXPECT_EQ(dump(&load),
        " { #" + tag(&load)
            + " <StoryLoadState> story: { #NULL } path: :<NULL> isStarted:N isFinished:N isAborted:N isFailed:N"
              " invalidPath2updatedPath: { } }");
    const Types::String missing("/old/clip.mp4");
    const Types::String found("/new/clip.mp4");
    load.invalidPath2updatedPath[&missing] = &found;
    EXPECT_NE(dump(&load).find(" invalidPath2updatedPath: { :/old/clip.mp4 :/new/clip.mp4 } }"), std::string::npos);
}

// A story written to a project stream and read back.
TEST(ProjectFile, StoredRecordsReadBackByName)
{
    // The story is written by Demo::store and read back by Demo::Reading. Links between records
    // come back as links between the read copies, not to the originals.
    Story::Object story;
    story.width = 1280;
    story.height = 720;
    story.sampleRate = 48000;
    story.loopAudio = true;
    story.flags = 1;
    story.positionInCurrentPart = 1234;
    story.splitAvailable = true;
    story.transitionsDescription.hasTransitions = true;
    story.transitionsDescription.permittedTransitions = {"Crossfade", "Wipe"};
    story.transitionsDescription.seed = 0xfedcba9876543210ull;
    story.transitionsDescription.maxDuration = 1500;

    Media::File file;
    const Types::String path("/media/clip.mp4");
    file.path = &path;
    // 1 << 20 is 1048576, and the read size must match it exactly.
    file.size = 1 << 20;
    file.format = "mov,mp4";
    file.isOpened = true;
    Media::File::Track::Video videoTrack;
    videoTrack.file = &file;
    videoTrack.width = 1920;
    videoTrack.height = 1080;
    videoTrack.aspectX = 16;
    videoTrack.aspectY = 9;
    videoTrack.resizeMode = Media::Video::crop;
    videoTrack.codecId = "h264";
    videoTrack.length = 4000;
    Media::File::Track::Audio audioTrack;
    audioTrack.file = &file;
    audioTrack.index = 1;
    // The track is mono while the story's channel layout is never set, so the two read back
    // differently.
    audioTrack.channelLayout = Zolvex::Conf::CHANNEL_LAYOUT_MONO;
    audioTrack.bitrate = 96000;
    file.videoTracks.push_back(&videoTrack);
    file.audioTracks.push_back(&audioTrack);
    // The file's composition gets one range, marker, area and video. Each of these except the area
    // is also set as the current one.
    Composition::Object fileComposition;
    Composition::Range whole;
    whole.parent = &fileComposition;
    whole.to = 4000;
    Composition::Marker marker;
    marker.position = 10;
    Composition::Area area;
    area.width = 1920;
    fileComposition.ranges = {&whole};
    fileComposition.range = &whole;
    fileComposition.markers = {&marker};
    fileComposition.marker = &marker;
    fileComposition.areas = {&area};
    fileComposition.videos = {&videoTrack};
    fileComposition.video = &videoTrack;
    file.composition = &fileComposition;

    Composition::Range fileRange;
    fileRange.parent = &fileComposition;
    fileRange.from = 500;
    fileRange.to = 3500;
    fileRange.level = 2;
    QPixmap picture(4, 4);
    picture.fill(QColor(10, 20, 30));
    const Types::String clipName("clip.mp4");
    Story::Part clip;
    clip.story = &story;
    clip.name = &clipName;
    clip.type = 2;
    clip.duration = 3000;
    clip.selected = true;
    clip.isVisible = false;
    clip.angle = 90;
    clip.magicEnhance = clip.autoContrast = clip.autoSaturation = clip.autoWhiteBalance = true;
    clip.volume = 55;
    clip.file = &file;
    clip.fileRange = &fileRange;
    // A 4 by 4 pixmap filled with one colour; one of its pixels is checked after reading.
    clip.preview = &picture;
    clip.from = 500;
    clip.to = 3500;
    Story::Part music;
    music.story = &story;
    music.type = 4;
    music.file = &file;
    // Parts of type 2 and type 4 are added, and after reading there is one in parts and one in
    // audioParts.
    story.partAdd(&clip);
    story.partAdd(&music);
    story.currentPart = &clip;

    Demo::Reading<Story::Object> read(Demo::store(&story));
    // On failure, the reader's error text is printed with the assertion.
    ASSERT_TRUE(read.ok) << read.error;
    const Story::Object& s = *read.root;
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.sampleRate, 48000);
    // The written story never set this, so the default is what is read back.
    EXPECT_EQ(s.channelLayout, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
    EXPECT_TRUE(s.loopAudio);
    EXPECT_EQ(s.flags, 1u);
    EXPECT_EQ(s.positionInCurrentPart, 1234);
    // It was set to true before writing but reads back false, so this field is not stored.
    EXPECT_FALSE(s.splitAvailable);
    // The description is compared as a whole, including the 64-bit seed and the transition names.
    EXPECT_TRUE(s.transitionsDescription == story.transitionsDescription);
    ASSERT_EQ(s.parts.size(), 1u);
    ASSERT_EQ(s.audioParts.size(), 1u);
    // currentPart points into the read story, not at the original clip.
    EXPECT_EQ(s.currentPart, s.parts.front());

    const Story::Part& c = *s.parts.front();
    EXPECT_EQ(c.story, &s);
    EXPECT_EQ(*c.name, clipName);
    EXPECT_EQ((std::vector<long long>{c.duration, c.type, c.angle, c.volume, c.from, c.to}),
        (std::vector<long long>{3000, 2, 90, 55, 500, 3500}));
    EXPECT_TRUE(c.selected && !c.isVisible && c.magicEnhance && c.autoContrast && c.autoSaturation
        && c.autoWhiteBalance);
    // The preview comes back as a picture with the colour it was filled with.
    ASSERT_NE(c.preview, nullptr);
    EXPECT_EQ(c.preview->toImage().pixelColor(1, 1), QColor(10, 20, 30));
    // storyRange was never set, so it stays null.
    EXPECT_EQ(c.storyRange, nullptr);

    const Media::File& f = *c.file;
    // The music part's file is the same read object as the clip's, so the shared file comes back
    // as one object.
    EXPECT_EQ(s.audioParts.front()->file, &f);
    EXPECT_EQ(*f.path, path);
    EXPECT_EQ(f.size, 1 << 20);
    EXPECT_EQ(f.format, "mov,mp4");
    EXPECT_TRUE(f.isOpened);
    ASSERT_EQ(f.videoTracks.size(), 1u);
    ASSERT_EQ(f.audioTracks.size(), 1u);
    const Media::File::Track::Video& v = *f.videoTracks.front();
    EXPECT_EQ(v.file, &f);
    // resizeMode is compared as an integer, with crop expected as 2.
    EXPECT_EQ((std::vector<int>{v.width, v.height, v.aspectX, v.aspectY, v.resizeMode}),
        (std::vector<int>{1920, 1080, 16, 9, 2}));
    EXPECT_EQ(v.codecId, "h264");
    EXPECT_EQ(v.length, 4000);
    const Media::File::Track::Audio& a = *f.audioTracks.front();
    EXPECT_EQ(a.file, &f);
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(a.channelLayout, Zolvex::Conf::CHANNEL_LAYOUT_MONO);
    EXPECT_EQ(a.bitrate, 96000);

    const Composition::Object& fc = *f.composition;
    ASSERT_EQ(fc.ranges.size(), 1u);
    // The selected range is the same object as the one in the ranges set.
    EXPECT_EQ(fc.range, *fc.ranges.begin());
    EXPECT_EQ(fc.range->parent, &fc);
    EXPECT_EQ(fc.range->to, 4000);
    ASSERT_EQ(fc.markers.size(), 1u);
    EXPECT_EQ(fc.marker, *fc.markers.begin());
    EXPECT_EQ(fc.marker->position, 10);
    // Unlike the range, the written marker had no parent, so none is read back.
    EXPECT_EQ(fc.marker->parent, nullptr);
    ASSERT_EQ(fc.areas.size(), 1u);
    EXPECT_EQ((*fc.areas.begin())->width, 1920);
    EXPECT_EQ(fc.video, &v);
    const Composition::Range& r = *c.fileRange;
    // The part's file range points at the read file's composition, matching the parent it was
    // written with.
    EXPECT_EQ(r.parent, &fc);
    EXPECT_EQ((std::vector<long long>{r.from, r.to, r.level}), (std::vector<long long>{500, 3500, 2}));
}

} // namespace
} // namespace ModelTest
