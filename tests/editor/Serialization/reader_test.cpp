/*
 * Reads streams back through the chunk reader: round trips of the sample graph check that sharing,
 * duplicates, cycles, base parts and value members come back; hand-made streams check how sets,
 * deques, repeated chunks, missing chunks and counts that disagree are read. Corrupt, cut and
 * deeply nested streams must fail with an error, leave the caller's variable alone and free what
 * they built, while a null root and moderate nesting read fine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Records.h"
#include "Sample.h"
#include "Streams.h"

namespace {

using Demo::Craft;
using Demo::Reading;
using Demo::Graph;

TEST(ChunkReader, RoundTripRebuildsThePointerStructure)
{
    Graph g;
    Reading<Demo::Story> r(Demo::store(&g.story));
    ASSERT_TRUE(r.ok) << r.error;
    Demo::Story const* story = r.root;
    ASSERT_NE(story, nullptr);
    // The root is a new object built by the read, not the one written.
    EXPECT_NE(story, &g.story);

    // Deques keep duplicates in order; shared objects are one object.
    ASSERT_EQ(story->parts.size(), 3u);
    Demo::Part const* a = story->parts[0];
    Demo::Part const* b = story->parts[1];
    // The third element is the same pointer as the first, not a copy.
    EXPECT_EQ(story->parts[2], a);
    EXPECT_NE(a, b);
    EXPECT_EQ(story->audioParts, std::deque<Demo::Part const*>({b}));
    EXPECT_EQ(story->currentPart, b);
    EXPECT_EQ(a->story, story); // cycle closed
    EXPECT_EQ(b->story, story);
    ASSERT_NE(a->file, nullptr);
    EXPECT_EQ(a->file, b->file);
    EXPECT_EQ(a->volume, 30);
    ASSERT_NE(a->name, nullptr);
    EXPECT_EQ(*a->name, "first clip");
    // Only a was given a name in the sample, so b's null name comes back null.
    EXPECT_EQ(b->name, nullptr);

    Demo::File const* file = a->file;
    EXPECT_EQ(*file->path, "/media/clip.mp4");
    ASSERT_EQ(file->videoTracks.size(), 1u);
    ASSERT_EQ(file->audioTracks.size(), 1u);
    Demo::VideoTrack const* video = file->videoTracks[0];
    Demo::AudioTrack const* audio = file->audioTracks[0];
    EXPECT_EQ(video->file, file);
    EXPECT_EQ(audio->file, file);
    EXPECT_TRUE(video->isImage);
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(audio->sampleRate, 48000);

    // The composition, reached through the range before the file: its audio
    // was read as a separate object and then moved into the track.
    Demo::Composition const* composition = file->composition;
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(a->fileRange->parent, composition);
    EXPECT_EQ(composition->ranges, std::set<Demo::Range const*>({a->fileRange}));
    EXPECT_EQ(a->fileRange->to, 9);
    // Pointer equality with the track's Audio part shows the separate Audio was replaced, not kept
    // beside it.
    EXPECT_EQ(composition->audio, static_cast<Demo::Audio const*>(audio));
    EXPECT_EQ(composition->audios, std::set<Demo::Audio const*>({audio}));
    EXPECT_EQ(composition->videos, std::set<Demo::Video const*>({video}));
    ASSERT_EQ(composition->markers.size(), 2u);
    EXPECT_EQ(composition->markers.count(composition->marker), 1u);
    EXPECT_EQ(composition->marker->position, 1500);
    EXPECT_EQ(composition->areas, std::set<Demo::Area const*>({composition->area}));
    EXPECT_EQ(composition->area->width, 640);

    // Base parts and the value member were read in place.
    EXPECT_EQ(story->width, 1920);
    EXPECT_EQ(story->sampleRate, 22050);
    EXPECT_EQ(story->title, "trip");
    EXPECT_EQ(story->transitionsDescription.permittedTransitions,
              std::deque<std::string>({"fade", "wipe", "fade"}));

    // One allocation per object: story, 2 parts, file, 2 tracks, range,
    // composition, 2 markers, area; the separate audio was freed.
    EXPECT_EQ(r.objects.size(), 11u);
}

TEST(ChunkReader, ReferenceToAnAlreadyReadPartPointsIntoTheRecord)
{
    Graph g;
    // With a File root the tracks are read before the composition, so composition->audio refers to
    // an Audio part already built inside a track.
    Reading<Demo::File> r(Demo::store(&g.file));
    ASSERT_TRUE(r.ok) << r.error;
    Demo::AudioTrack const* audio = r.root->audioTracks.at(0);
    EXPECT_EQ(r.root->composition->audio, static_cast<Demo::Audio const*>(audio));
    EXPECT_EQ(r.root->composition->ranges.size(), 1u);
    // file, 2 tracks, composition, range, 2 markers, area
    EXPECT_EQ(r.objects.size(), 8u);
}

TEST(ChunkReader, SetDropsRepeatsAndDequeKeepsThem)
{
    Craft c;
    // Both tracks are id 2: the first chunk is full, with its Video and Track parts under the same
    // id, the second a bare reference, so the deque holds one object twice.
    c.object(nullptr, 1, "File", [&] {
        c.collection("videoTracks", 2, [&] {
            c.object(nullptr, 2, "VideoTrack", [&] {
                c.object(nullptr, 2, "Video");
                c.object(nullptr, 2, "Track");
            });
            c.object(nullptr, 2);
        });
        c.object("composition", 3, "Object", [&] {
            // Three elements, two of them id 4 and one null, leave a single area in the set.
            c.collection("areas", 3, [&] {
                c.object(nullptr, 4, "Area", [&] { c.value("width", 5); });
                c.object(nullptr, 4);
                c.object(nullptr, 0); // a null element is not kept
            });
        });
    });
    Reading<Demo::File> r(c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.root->videoTracks.size(), 2u);
    EXPECT_EQ(r.root->videoTracks[0], r.root->videoTracks[1]);
    ASSERT_EQ(r.root->composition->areas.size(), 1u);
    EXPECT_EQ((*r.root->composition->areas.begin())->width, 5);
}

TEST(ChunkReader, AnObjectIsReadFromItsFirstChunkOnly)
{
    Craft c;
    c.object(nullptr, 1, "Object", [&] {
        // Id 4 is first read in full with position 1; the later full chunk with position 2 for the
        // same id is not applied.
        c.object("marker", 4, "Marker", [&] { c.value("position", 1LL); });
        c.collection("markers", 1, [&] {
            c.object(nullptr, 4, "Marker", [&] { c.value("position", 2LL); });
        });
        c.object("area", 5); // bare before full: the area keeps its defaults
        c.collection("areas", 1, [&] { c.object(nullptr, 5, "Area", [&] { c.value("width", 9); }); });
    });
    Reading<Demo::Composition> r(c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.root->marker->position, 1);
    EXPECT_EQ(r.root->markers, std::set<Demo::Marker const*>({r.root->marker}));
    EXPECT_EQ(r.root->area->width, 0);
    EXPECT_EQ(r.root->areas, std::set<Demo::Area const*>({r.root->area}));
}

TEST(ChunkReader, MissingChunksKeepDefaults)
{
    Craft c;
    c.object(nullptr, 1, "Story", [&] {
        c.collection("parts", 1, [&] {
            c.object(nullptr, 2, "StoryPart", [&] { c.value("type", 4); });
        });
        // A chunk named for no field is passed over without failing the read.
        c.value("unknownField", 99);
        // no description, no video part, no audio part
    });
    Reading<Demo::Story> r(c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    Demo::Part const* part = r.root->parts.at(0);
    EXPECT_EQ(part->type, 4);
    EXPECT_EQ(part->volume, 100);
    // The part chunk carried only type, so its other fields, the back pointer included, keep their
    // defaults.
    EXPECT_EQ(part->story, nullptr);
    EXPECT_EQ(r.root->width, 1280);
    EXPECT_EQ(r.root->sampleRate, 44100);
    EXPECT_EQ(r.root->seed, 7);
    EXPECT_TRUE(r.root->transitionsDescription.permittedTransitions.empty());
}

TEST(ChunkReader, AMissingFieldDoesNotCostTheBaseParts)
{
    Craft c;
    c.object(nullptr, 1, "Story", [&] {
        // Written as a QString while title is a std::string; the read still yields old.
        c.value("title", QString("old"));
        // no "seed": looking for it reads past both base parts
        c.object(nullptr, 1, "Video", [&] { c.value("width", 800); });
        c.object(nullptr, 1, "Audio", [&] { c.value("sampleRate", 8000); });
    });
    Reading<Demo::Story> r(c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.root->title, "old");
    EXPECT_EQ(r.root->seed, 7);
    EXPECT_EQ(r.root->width, 800);
    EXPECT_EQ(r.root->sampleRate, 8000);
}

TEST(ChunkReader, EmptyStreamsAndNullRoots)
{
    // An empty stream holds no root, not a null one.
    Reading<Demo::Story> empty{QByteArray()};
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.root, nullptr);

    Craft c;
    // A root chunk with id 0 is a null root: the read succeeds and root stays null.
    c.object(nullptr, 0);
    Reading<Demo::Story> null(c.bytes);
    EXPECT_TRUE(null.ok);
    EXPECT_EQ(null.root, nullptr);
    EXPECT_EQ(null.reader.fixups[0].size(), 1u);
}

TEST(ChunkReader, CountsAreBoundedByThePayload)
{
    Craft c;
    c.object(nullptr, 1, "Object", [&] {
        // The count claims 0x7FFFFFFF markers but the chunk holds one; the set gets that one, and
        // the negative count for areas gives an empty set.
        c.collection("markers", 0x7FFFFFFF, [&] { c.object(nullptr, 2, "Marker"); });
        c.collection("areas", -5);
    });
    // A name written after the root chunk does not fail the read.
    c.formatter.write(Message::Details::Serializer::Name("ignored"));
    Reading<Demo::Composition> r(c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.root->markers.size(), 1u);
    EXPECT_TRUE(r.root->areas.empty());

    Craft strings;
    strings.object(nullptr, 1, "TransitionsDescription", [&] {
        // A million strings claimed, one present: the deque gets one element.
        strings.collection("permittedTransitions", 1000000, [&] {
            strings.formatter.write(std::string("fade"));
        });
    });
    Reading<Demo::Description> d(strings.bytes);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.root->permittedTransitions, std::deque<std::string>({"fade"}));
}

// A chain story -> part -> story -> part ... of the given length.
QByteArray chain(int levels)
{
    // Ids follow the level: story 2L+1, its part 2L+2; chain(2) gives story 1, part 2, story 3,
    // part 4, story 5, and the last story has no current part.
    Craft c;
    std::function<void(char const*, int)> story = [&](char const* name, int level) {
        c.object(name, 2 * level + 1, "Story", [&] {
            if (level < levels)
                c.object("currentPart", 2 * level + 2, "StoryPart", [&] { story("story", level + 1); });
        });
    };
    story(nullptr, 0);
    return c.bytes;
}

// Each case is a stream the writer never produces and that would otherwise
// free memory the reader does not own, read through null, or recurse
// without end. The read fails, the caller's variable keeps its value, and
// everything the read made is freed (the leak checker watches).
struct CorruptCase
{
    // what labels the case in traces, stream builds its bytes, fileRoot picks a File or a Story
    // root, and reason is a substring the error must contain.
    char const* what;
    std::function<QByteArray()> stream;
    bool fileRoot = false;
    char const* reason = "";
};

TEST(ChunkReader, CorruptStreamsFailWithoutSideEffects)
{
    std::vector<CorruptCase> cases = {
        {"two records under one id", [] {
             // Id 7 is first a video track; the audio track under the same id then names a Track
             // part, which id 7 already has inside the video track.
             Craft c;
             c.object(nullptr, 1, "File", [&] {
                 c.collection("videoTracks", 1, [&] {
                     c.object(nullptr, 7, "VideoTrack", [&] {
                         c.object(nullptr, 7, "Video");
                         c.object(nullptr, 7, "Track");
                     });
                 });
                 c.collection("audioTracks", 1, [&] {
                     c.object(nullptr, 7, "AudioTrack", [&] {
                         c.object(nullptr, 7, "Audio");
                         c.object(nullptr, 7); // the video track's part
                     });
                 });
             });
             return c.bytes;
         }, true, "identity does not match"},
        {"embedded part without identity", [] {
             // The story's fields end with a nameless chunk of id 0, which the reader rejects as a
             // part without identity.
             Craft c;
             c.object(nullptr, 1, "Story", [&] {
                 c.collection("parts", 1, [&] { c.object(nullptr, 2, "StoryPart"); });
                 c.object(nullptr, 0);
             });
             return c.bytes;
         }, false, "without identity"},
        {"one record under two ids", [] {
             // The story is id 1 but its Video part is given id 2.
             Craft c;
             c.object(nullptr, 1, "Story", [&] { c.object(nullptr, 2, "Video"); });
             return c.bytes;
         }, false, "two ids"},
        {"a part shared by two records", [] {
             // Track 6 names as its Audio part id 5, the Audio part of track 5.
             Craft c;
             c.object(nullptr, 9, "File", [&] {
                 c.collection("audioTracks", 2, [&] {
                     c.object(nullptr, 5, "AudioTrack", [&] { c.object(nullptr, 5, "Audio"); });
                     c.object(nullptr, 6, "AudioTrack", [&] { c.object(nullptr, 5); });
                 });
             });
             return c.bytes;
         }, true, "two ids"},
        {"nesting without end", [] { return chain(100); }, false, "too deep"},
    };
    // A non-null starting value, so the loop can see that a failed File read leaves it unchanged.
    Demo::File sentinelFile;
    for (CorruptCase const& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.stream();
        QDataStream in(bytes);
        State::Parser parser(&in);
        Demo::ChunkReader reader(&parser);
        Demo::File const* file = &sentinelFile;
        Demo::Story const* story = nullptr;
        std::string error;
        bool ok = c.fileRoot ? reader.readRoot(file, &error) : reader.readRoot(story, &error);
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(file, &sentinelFile);
        EXPECT_EQ(story, nullptr);
        // Nothing is left to take: a failed read frees what it built before returning.
        EXPECT_EQ(reader.takeAllocations().size(), 0u);
        // The reader is spent.
        EXPECT_FALSE(reader.readRoot(story, &error));
    }
}

// A stream cut anywhere, down to nothing, is an error, never an empty
// project; a null root that was written reads back as one.
TEST(ChunkReader, StreamCutShortIsAnError)
{
    Graph g;
    const QByteArray whole = Demo::store(&g.story);
    Demo::Story sentinel;
    // Every prefix from empty to one byte short fails the same way, keeps the sentinel and holds
    // no objects.
    for (int length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        Reading<Demo::Story> r(whole.left(length), &sentinel);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("ends before its root"), std::string::npos) << r.error;
        EXPECT_EQ(r.root, &sentinel);
        EXPECT_EQ(r.objects.size(), 0u);
    }

    // A written null root overwrites the sentinel with null, unlike a failed read.
    Reading<Demo::Story> empty(Demo::store<Demo::Story>(nullptr), &sentinel);
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_EQ(empty.root, nullptr);
}

TEST(ChunkReader, ModerateNestingIsRead)
{
    // chain(20) reads, while chain(100) fails as too deep among the corrupt cases.
    Reading<Demo::Story> r(chain(20));
    ASSERT_TRUE(r.ok) << r.error;
    Demo::Story const* s = r.root;
    int depth = 0;
    // Follows the current part, then its story, once per level; chain(20) has 20 parts, so the
    // walk ends after 20 steps at the innermost story.
    while (s->currentPart) {
        s = s->currentPart->story;
        ++depth;
    }
    EXPECT_EQ(depth, 20);
}

TEST(ChunkReader, UndoBlobsReadBackWithTheirOwnReader)
{
    // A kept part is one chunk, no header; each read has a reader of its own.
    Graph g;
    // The part reaches the story and, through it, the rest of the sample graph, so the blob holds
    // all of it.
    QByteArray blob = Demo::store(&g.a);
    // One parser serves both reads; setStream points it at a fresh QDataStream each time, and the
    // reader is made after that.
    State::Parser parser;
    for (int i = 0; i < 2; ++i) {
        QDataStream in(blob);
        parser.setStream(&in);
        Demo::ChunkReader reader(&parser);
        Demo::Part const* part = nullptr;
        ASSERT_TRUE(reader.readRoot(part));
        // The first of the story's parts is the read part itself, as a is parts[0] in the sample.
        EXPECT_EQ(part->story->parts.at(0), part);
        // Frees this read's objects before the next read builds its own.
        reader.takeAllocations().destroyAll();
    }
}

} // namespace
