// The records: defaults, copies, comparisons and which changes count.

#include "Support.h"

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

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ModelTest {
namespace {

TEST(Records, StoryDefaultsAreTheProjectDefaults)
{
    const Story::Object story;
    EXPECT_TRUE(story.parts.empty());
    EXPECT_TRUE(story.audioParts.empty());
    EXPECT_EQ(story.currentPart, nullptr);
    EXPECT_EQ(story.positionInCurrentPart, 0);
    EXPECT_EQ(story.storyComposition, nullptr);
    EXPECT_EQ(story.currentComposition, nullptr);
    EXPECT_FALSE(story.transitionsDescription.hasTransitions);
    EXPECT_TRUE(story.transitionsDescription.permittedTransitions.empty());
    EXPECT_EQ(story.transitionsDescription.seed, 0u);
    EXPECT_EQ(story.transitionsDescription.maxDuration, 2000);
    EXPECT_EQ(story.flags, 0u);
    EXPECT_FALSE(story.loopAudio);
    EXPECT_FALSE(story.splitAvailable);
    // A story is also read through its Media::Video and Media::Audio parts: by default 1024x768 at
    // 25/1 frames per second, with 2 channels at 44100.
    const Media::Video& video = story;
    EXPECT_EQ((std::vector<int>{video.width, video.height, video.frameRateN, video.frameRateD, video.aspectX,
                  video.aspectY, video.resizeMode}),
        (std::vector<int>{1024, 768, 25, 1, 1, 1, 0}));
    const Media::Audio& audio = story;
    EXPECT_EQ((std::vector<int>{audio.channelLayout, audio.sampleRate, audio.sampleFormat}),
        (std::vector<int>{2, 44100, 1}));
}

TEST(Records, PartDefaults)
{
    // Three defaults are not zero: type 1, isVisible true and volume 100. Type 1 is also the type
    // that partAdd files under neither list.
    const Story::Part part;
    EXPECT_EQ(part.story, nullptr);
    EXPECT_EQ(part.name, nullptr);
    EXPECT_EQ(part.duration, 0);
    EXPECT_EQ(part.type, 1);
    EXPECT_FALSE(part.selected);
    EXPECT_TRUE(part.isVisible);
    EXPECT_EQ(part.angle, 0);
    EXPECT_FALSE(part.magicEnhance || part.autoContrast || part.autoSaturation || part.autoWhiteBalance);
    EXPECT_EQ(part.volume, 100);
    EXPECT_EQ(part.file, nullptr);
    EXPECT_EQ(part.fileRange, nullptr);
    EXPECT_EQ(part.storyRange, nullptr);
    EXPECT_EQ(part.preview, nullptr);
    EXPECT_EQ(part.from, 0);
    EXPECT_EQ(part.to, 0);
}

TEST(Records, RuntimeRecordDefaults)
{
    const Stream::VideoObject stream;
    EXPECT_EQ(stream.source, nullptr);
    EXPECT_EQ(stream.from, 0);
    // A default stream ends at -1, while it starts at 0.
    EXPECT_EQ(stream.to, -1);
    EXPECT_FALSE(stream.impl || stream.preview || stream.isAvailable || stream.isUsing);
    EXPECT_EQ(stream.version, 0);

    const Task::Object task;
    // The default task type is player, whose value is 2.
    EXPECT_EQ(task.type, Task::Object::player);
    EXPECT_EQ(int(task.type), 2);
    EXPECT_EQ(task.executor, nullptr);
    EXPECT_FALSE(task.isStarted || task.isCancelled || task.isFinished);

    const Playback::Object playback;
    EXPECT_EQ(int(playback.state), 0);
    EXPECT_FALSE(playback.video || playback.audio || playback.position || playback.isBusy || playback.isWaiting);

    const Device::VideoOutput video;
    EXPECT_EQ(video.paddingColor, 0u);
    EXPECT_FALSE(video.playback || video.width || video.height || video.fullScreen);
    EXPECT_EQ(Device::AudioOutput().volume, 0.0);

    const TransitionPreview::Object preview;
    EXPECT_FALSE(preview.previewPathA || preview.previewPathB || preview.transitionId || preview.composition);

    const Media::File file;
    EXPECT_FALSE(file.path || file.size || !file.format.empty() || file.isOpening || file.isOpened || file.isFailed
        || !file.videoTracks.empty() || !file.audioTracks.empty() || file.composition);

    const State::Object<Story::Object> state;
    EXPECT_FALSE(state.target || state.savePath || state.autoSavePath || state.canUndo || state.canRedo
        || state.canPaste || state.isSaved || state.isAutoSaved || state.saveError || state.autoSaveError
        || state.autoSaveOlder);

    const Composition::Range range;
    EXPECT_FALSE(range.parent || range.from || range.to || range.level);
}

// Copying a story copies the part pointers, so both stories share the same parts. The list of
// transition ids is copied by value, so renaming an id in the copy leaves the original unchanged.
TEST(Records, StoryCopySharesThePartsAndCopiesTheIds)
{
    Story::Part a;
    Story::Object story;
    story.parts.push_back(&a);
    story.transitionsDescription.permittedTransitions = {"Crossfade"};
    story.width = 640;
    Story::Object copy(story);
    EXPECT_EQ(copy.parts.front(), &a);
    EXPECT_EQ(copy.width, 640);
    copy.transitionsDescription.permittedTransitions.front() = "Wipe";
    EXPECT_EQ(story.transitionsDescription.permittedTransitions.front(), "Crossfade");
}

// Descriptions compare by content and not by string identity: b builds "Crossfade" from two pieces
// and still equals a.
TEST(Records, TransitionsDescriptionsCompareByValueAndOrder)
{
    Story::TransitionsDescription a;
    a.permittedTransitions = {"Crossfade", "Wipe"};
    Story::TransitionsDescription b;
    b.permittedTransitions = {std::string("Cross") + "fade", "Wipe"};
    EXPECT_FALSE(a != b);

    struct Case
    {
        const char* name;
        std::function<void(Story::TransitionsDescription&)> change;
    };
    const std::vector<Case> cases{
        {"order", [](auto& d) { d.permittedTransitions = {"Wipe", "Crossfade"}; }},
        {"length", [](auto& d) { d.permittedTransitions.pop_back(); }},
        {"id", [](auto& d) { d.permittedTransitions.back() = "wipe"; }},
        {"seed", [](auto& d) { d.seed = 7; }},
        {"maxDuration", [](auto& d) { d.maxDuration = 1000; }},
        {"hasTransitions", [](auto& d) { d.hasTransitions = true; }},
    };
    // Each case changes one field of a copy, and the copy must compare unequal to a in both
    // directions. Reordering the same ids counts as a difference, and so does a change of letter
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Story::TransitionsDescription changed = a;
        c.change(changed);
        EXPECT_TRUE(a != changed);
        EXPECT_TRUE(changed != a);
    }
}

// partAdd files a part by its type: type 2 goes to parts, type 4 to audioParts, and the default
// type 1 to neither. A null part is ignored, and partAdd does not set the part's story link.
TEST(Records, PartAddAppendsToTheListOfItsType)
{
    Story::Part clip;
    clip.type = 2;
    Story::Part music;
    music.type = 4;
    Story::Part fresh;
    Story::Object story;
    story.partAdd(&clip);
    story.partAdd(&music);
    story.partAdd(&fresh);
    story.partAdd(nullptr);
    EXPECT_EQ(story.parts, (std::deque<const Story::Part*>{&clip}));
    EXPECT_EQ(story.audioParts, (std::deque<const Story::Part*>{&music}));
    EXPECT_EQ(clip.story, nullptr);
}

// Which single-field changes of a record count as significant.
template <class T>
struct Significance
{
    const char* field;
    std::function<void(T&)> change;
    bool significant;
};

// A record compared with itself is never significant. Each row edits a copy of base, and both the
// type's own isSignificantChange and the generic Message::Types::Details::isSignificantChange must
// agree with the row.
template <class T>
void expectSignificance(const T& base, const std::vector<Significance<T>>& table)
{
    EXPECT_FALSE(T::isSignificantChange(&base, &base));
    for (const Significance<T>& row : table) {
        SCOPED_TRACE(row.field);
        T changed = base;
        row.change(changed);
        EXPECT_EQ(T::isSignificantChange(&base, &changed), row.significant);
        EXPECT_EQ(Message::Types::Details::isSignificantChange(&base, &changed), row.significant);
    }
}

// For a story, the content counts (parts, audio parts, transitions, audio looping). Position,
// current items, flags, split availability and the video and audio formats do not.
TEST(Records, StorySignificance)
{
    static Story::Part part;
    static Composition::Object composition;
    expectSignificance<Story::Object>(Story::Object(),
        {
            {"parts", [](auto& s) { s.parts.push_back(&part); }, true},
            {"audioParts", [](auto& s) { s.audioParts.push_back(&part); }, true},
            {"transitions", [](auto& s) { s.transitionsDescription.seed = 3; }, true},
            {"loopAudio", [](auto& s) { s.loopAudio = true; }, true},
            {"currentPart", [](auto& s) { s.currentPart = &part; }, false},
            {"positionInCurrentPart", [](auto& s) { s.positionInCurrentPart = 5; }, false},
            {"storyComposition", [](auto& s) { s.storyComposition = &composition; }, false},
            {"currentComposition", [](auto& s) { s.currentComposition = &composition; }, false},
            {"flags", [](auto& s) { s.flags = 1; }, false},
            {"splitAvailable", [](auto& s) { s.splitAvailable = true; }, false},
            {"width", [](auto& s) { s.width = 1920; }, false},
            {"sampleRate", [](auto& s) { s.sampleRate = 48000; }, false},
        });
}

// A part's content and look count; its placement does not (story link, type, selection, story
// range, from and to).
TEST(Records, PartSignificance)
{
    static const Types::String name("clip");
    static Media::File file;
    static Composition::Range range;
    static Story::Object story;
    expectSignificance<Story::Part>(Story::Part(),
        {
            {"name", [](auto& p) { p.name = &name; }, true},
            {"duration", [](auto& p) { p.duration = 10; }, true},
            {"isVisible", [](auto& p) { p.isVisible = false; }, true},
            {"angle", [](auto& p) { p.angle = 90; }, true},
            {"magicEnhance", [](auto& p) { p.magicEnhance = true; }, true},
            {"autoContrast", [](auto& p) { p.autoContrast = true; }, true},
            {"autoSaturation", [](auto& p) { p.autoSaturation = true; }, true},
            {"autoWhiteBalance", [](auto& p) { p.autoWhiteBalance = true; }, true},
            {"volume", [](auto& p) { p.volume = 50; }, true},
            {"file", [](auto& p) { p.file = &file; }, true},
            {"fileRange", [](auto& p) { p.fileRange = &range; }, true},
            {"story", [](auto& p) { p.story = &story; }, false},
            {"type", [](auto& p) { p.type = 2; }, false},
            {"selected", [](auto& p) { p.selected = true; }, false},
            {"storyRange", [](auto& p) { p.storyRange = &range; }, false},
            {"from", [](auto& p) { p.from = 1; }, false},
            {"to", [](auto& p) { p.to = 1; }, false},
        });
}

// Progress and elapsed time are the only export fields whose changes do not count.
TEST(Records, ExportStateSignificance)
{
    static Story::Object story;
    expectSignificance<Story::ExportState>(Story::ExportState(),
        {
            {"story", [](auto& e) { e.story = &story; }, true},
            {"isStarted", [](auto& e) { e.isStarted = true; }, true},
            {"isFinished", [](auto& e) { e.isFinished = true; }, true},
            {"isAborted", [](auto& e) { e.isAborted = true; }, true},
            {"isFailed", [](auto& e) { e.isFailed = true; }, true},
            {"presetId", [](auto& e) { e.presetId = "mp4"; }, true},
            {"formatId", [](auto& e) { e.formatId = "mov"; }, true},
            {"videoCodecId", [](auto& e) { e.videoCodecId = "h264"; }, true},
            {"audioCodecId", [](auto& e) { e.audioCodecId = "aac"; }, true},
            {"errorMessage", [](auto& e) { e.errorMessage = "disk full"; }, true},
            {"width", [](auto& e) { e.width = 640; }, true},
            {"height", [](auto& e) { e.height = 480; }, true},
            {"estimatedSize", [](auto& e) { e.estimatedSize = 1; }, true},
            {"progress", [](auto& e) { e.progress = 0.5; }, false},
            {"elapsedTime", [](auto& e) { e.elapsedTime = 3; }, false},
        });
}

TEST(Records, StreamSignificance)
{
    static Media::Video source;
    // Static, so the counter outlives every record copy made inside expectSignificance.
    static ModelTest::CountedStream stream;
    expectSignificance<Stream::VideoObject>(Stream::VideoObject(),
        {
            {"source", [](auto& s) { s.source = &source; }, true},
            {"impl", [](auto& s) { s.impl = &stream; }, true},
            {"preview", [](auto& s) { s.preview = &stream; }, true},
            {"previewTime", [](auto& s) { s.previewTime = 40; }, true},
            {"version", [](auto& s) { s.version = 1; }, true},
            {"from", [](auto& s) { s.from = -1000; }, false},
            {"to", [](auto& s) { s.to = 5000; }, false},
            {"isUsing", [](auto& s) { s.isUsing = true; }, false},
            {"isAvailable", [](auto& s) { s.isAvailable = true; }, false},
        });
    // By now every copy made while checking the table has released its references.
    EXPECT_EQ(stream.references, 0);
}

// Each of impl and preview holds one reference. A record with both holds 2, a copy adds 2 more
// (4), and assigning into a default record adds 2 more (6). Leaving the scopes releases them back
// to 2 and then to 0.
TEST(Records, StreamCopiesHoldTheirOwnReferences)
{
    ModelTest::CountedStream stream;
    {
        Stream::VideoObject record;
        record.impl = &stream;
        record.preview = &stream;
        EXPECT_EQ(stream.references, 2);
        {
            Stream::VideoObject copy(record);
            EXPECT_EQ(stream.references, 4);
            Stream::VideoObject assigned;
            assigned = copy;
            EXPECT_EQ(stream.references, 6);
        }
        EXPECT_EQ(stream.references, 2);
    }
    EXPECT_EQ(stream.references, 0);
}

// The aspect is the size in lowest terms: 1920x1080 divides by 120 to 16:9, 46080x25920 by 2880 to
// 16:9, and 640x480 by 160 to 4:3. 7x7 gives 1:1, and 0x0 stays 0:0.
TEST(Records, TrackAspectInLowestTerms)
{
    struct Case
    {
        long long width, height;
        int x, y;
    };
    for (const Case& c : std::vector<Case>{{1920, 1080, 16, 9}, {720 * 64, 576 * 45, 16, 9}, {0, 0, 0, 0},
             {640, 480, 4, 3}, {7, 7, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Media::File::Track::Video track;
        Media::reduceAspect(c.width, c.height, track.aspectX, track.aspectY);
        EXPECT_EQ(track.aspectX, c.x);
        EXPECT_EQ(track.aspectY, c.y);
    }
}

} // namespace
} // namespace ModelTest
