/*
 * Checks Preset against property trees built in code: reading id, name, tags, container and
 * streams, cloning, rejecting malformed trees, and the free helpers for containers, codecs and
 * output frame sizes. Tree() builds one valid tree. Each test either reads that tree as it is or
 * spoils one field of a fresh copy, and then expects Preset::Create to throw PresetException. The
 * tests also expect a stream without an id child to be reported by its position in the stream
 * array.
 */
#include <Zolvex/Conf/Preset>

#include <gtest/gtest.h>

using namespace Zolvex::Conf;
using Zolvex::Core::Property;

namespace {

// The id child is added only for a non-empty id, so Stream(type) leaves the stream unnamed and the
// tests expect its index to stand in for it.
Property Stream(const std::string& type, const std::string& id = "")
{
    Property s("");
    if (!id.empty())
        s.SetChildT<std::string>(IPreset::KEY_STREAM_ID, id);
    s.SetChildT<std::string>(IPreset::KEY_TYPE_ID, type);
    return s;
}

// Four streams: unnamed audio at index 0, video "main" at 1, an empty node at 2, unnamed video at
// 3; the tags are an array of unnamed text values.
Property Tree()
{
    Property p("");
    p.SetChildT<std::string>(IPreset::KEY_ID, "p1");
    p.SetChildT<std::string>(IPreset::KEY_NAME, "Preset one");
    Property tags(IPreset::KEY_TAGS);
    tags.SetArrayType();
    tags.Add(Property("", "format:MP4"));
    tags.Add(Property("", "device:Phone"));
    p.Add(tags);
    // operator[] creates the format node named like the container tag, and the container text sits
    // inside it under that same name; this nesting is what GetContainer is expected to read.
    Property& format = p[IFormatFile::TAG_CONTAINER];
    format.SetChildT<std::string>(IFormatFile::TAG_CONTAINER, "mkv");
    Property streams(IPreset::KEY_STREAMS);
    streams.SetArrayType();
    streams.Add(Stream(IPreset::STREAM_TYPE_AUDIO));
    streams.Add(Stream(IPreset::STREAM_TYPE_VIDEO, "main"));
    // A stream with no type at all: it still counts toward GetStreamCount, and GetStreamType(2) is
    // expected to give empty text for it.
    streams.Add(Property(""));
    streams.Add(Stream(IPreset::STREAM_TYPE_VIDEO));
    // The streams array hangs under the format node, not under the root.
    format.Add(streams);
    return p;
}

} // namespace

TEST(Preset, ReadsItsTree)
{
    const IPresetConstPtr preset = Preset::Create(Tree());
    EXPECT_EQ("p1", preset->GetId());
    EXPECT_EQ("Preset one", preset->GetName());
    EXPECT_EQ((std::vector<std::string>{"format:MP4", "device:Phone"}), preset->GetTags());
    EXPECT_EQ("mkv", preset->GetContainer());
    EXPECT_EQ("mkv", preset->GetDefaultFileExtension());
    EXPECT_FALSE(preset->CheckKey(IPreset::KEY_USER_PRESET));
    EXPECT_EQ(4u, preset->GetStreamCount());
    // Ids come in stream order: "main" from its id child, and "3" for the unnamed video at index
    // 3; the audio at index 0 gives "0" below.
    EXPECT_EQ((std::vector<std::string>{"main", "3"}), preset->GetStreamIds(IPreset::STREAM_TYPE_VIDEO));
    EXPECT_EQ((std::vector<std::string>{"0"}), preset->GetStreamIds(IPreset::STREAM_TYPE_AUDIO));
    ASSERT_NE(nullptr, preset->GetStream("main"));
    EXPECT_EQ(IPreset::STREAM_TYPE_VIDEO, preset->GetStream("main")->FindChild(IPreset::KEY_TYPE_ID)->GetString());
    EXPECT_EQ(nullptr, preset->GetStream("nope"));
    EXPECT_EQ("", preset->GetStreamType(2));
    // Index 4 equals the stream count, one past the last stream, so it must throw rather than
    // return a node.
    EXPECT_THROW(preset->GetStreamAt(4), PresetException);
}

TEST(Preset, CloneIsIndependent)
{
    const IPresetConstPtr original = Preset::Create(Tree());
    const IPresetPtr copy = original->Clone();
    // Dropping index 0 removes the audio stream; the later streams shift down, so video "main"
    // becomes stream 0 of the copy while the original keeps all four.
    copy->RemoveStream(0);
    EXPECT_EQ(3u, copy->GetStreamCount());
    EXPECT_EQ(IPreset::STREAM_TYPE_VIDEO, copy->GetStreamType(0));
    EXPECT_EQ(4u, original->GetStreamCount());
    // After the removal 3 is the copy's new count and so out of range.
    EXPECT_THROW(copy->RemoveStream(3), PresetException);
}

TEST(Preset, RejectsBrokenTrees)
{
    // Each case pairs a label, printed on failure, with a function that breaks exactly one part of
    // the tree.
    struct Case
    {
        const char* what;
        void (*spoil)(Property&);
    };
    const Case cases[] = {
        {"no id", [](Property& p) { p[IPreset::KEY_ID] = std::string(); }},
        {"id not text", [](Property& p) { p[IPreset::KEY_ID] = 5; }},
        {"no format", [](Property& p) { p = Property(""); p.SetChildT<std::string>(IPreset::KEY_ID, "x"); }},
        {"no container", [](Property& p) { p[IFormatFile::TAG_CONTAINER][IFormatFile::TAG_CONTAINER] = std::string(); }},
        {"user not bool", [](Property& p) { p.SetChildT<std::string>(IPreset::KEY_USER_PRESET, "yes"); }},
        {"tag not text", [](Property& p) { p[IPreset::KEY_TAGS].Add(Property("", 3)); }},
        {"stream not node", [](Property& p) { p[IFormatFile::TAG_CONTAINER][IPreset::KEY_STREAMS].Add(Property("", 1)); }},
        {"codec not node", [](Property& p) {
             // Stream 0 is the audio stream; its codec child must be a node, so a text value there
             // must be rejected.
             p[IFormatFile::TAG_CONTAINER][IPreset::KEY_STREAMS][0].SetChildT<std::string>(IPreset::KEY_FILTER_AUDIO_CODEC, "aac");
         }},
    };
    for (const Case& c : cases) {
        // A fresh tree per case, so each spoil is the only flaw Create sees.
        Property tree = Tree();
        c.spoil(tree);
        EXPECT_THROW(Preset::Create(tree), PresetException) << c.what;
    }
}

TEST(Preset, ContainerTables)
{
    // An unknown container is not an image container; its default extension falls back to the
    // container name itself, and its muxer name is empty; an encoder name falls back to the codec
    // id ("gif").
    EXPECT_TRUE(IsImageContainer("gif"));
    EXPECT_FALSE(IsImageContainer("mp4"));
    EXPECT_FALSE(IsImageContainer("unknown"));
    EXPECT_EQ("m4a", GetDefaultFileExtensionForContainer("m4a"));
    EXPECT_EQ("mkv", GetDefaultFileExtensionForContainer("mkv"));
    EXPECT_EQ("xyz", GetDefaultFileExtensionForContainer("xyz"));
    EXPECT_EQ("matroska", GetMuxerNameForContainer("mkv"));
    EXPECT_EQ("", GetMuxerNameForContainer("xyz"));
    EXPECT_EQ("libx264", GetEncoderNameForCodec("h264"));
    EXPECT_EQ("gif", GetEncoderNameForCodec("gif"));
}

TEST(Preset, OutputFrameSize)
{
    using namespace FilterTags;
    // kind and method pick the resize rule, box is the requested width and height, src the input
    // size, and out the size expected back.
    struct Case
    {
        long long kind, method;
        int boxW, boxH, srcW, srcH, outW, outH;
    };
    // Worked cases: FIT 1920x1080 into 800x600 scales by 600/1080 less than 800/1920, giving
    // 800x450; 1080x1920 into 1280x720 scales by 0.375 to 405x720 and is expected as 406; 641x401
    // is kept but expected as 640x400, so FIT sizes come out even; FIXED_HEIGHT gives
    // 1440*1080/900 = 1728; with kind NONE the odd 641x479 stays.
    const Case cases[] = {
        {RESIZE_KIND_NONE, 0, 0, 0, 641, 479, 641, 479},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_LETTERBOX, 1920, 1080, 160, 120, 1920, 1080},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_STRETCH, 1280, 720, 160, 120, 1280, 720},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 800, 600, 1920, 1080, 800, 450},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 1280, 720, 1080, 1920, 406, 720},
        // An upper size: a smaller picture is never enlarged, and keeps its shape.
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 800, 600, 640, 400, 640, 400},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 800, 600, 800, 600, 800, 600},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 800, 600, 641, 401, 640, 400},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 1280, 720, 320, 240, 320, 240},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIT, 800, 600, 1000, 300, 800, 240},
        {RESIZE_KIND_EXPLICIT, RESIZE_METHOD_FIXED_HEIGHT, 1920, 1080, 1440, 900, 1728, 1080},
    };
    for (const Case& c : cases) {
        // The resize node carries kind, method and box size as int64 children, the layout
        // GetOutputFrameSize reads.
        Property resize(CLASS_ID_RESIZE);
        resize.SetChildT<long long>(TAG_RESIZE_KIND, c.kind);
        resize.SetChildT<long long>(TAG_RESIZE_METHOD, c.method);
        resize.SetChildT<long long>(CodecTags::TAG_WIDTH, c.boxW);
        resize.SetChildT<long long>(CodecTags::TAG_HEIGHT, c.boxH);
        const FrameSize size = GetOutputFrameSize(resize, c.srcW, c.srcH);
        EXPECT_EQ(c.outW, size.width) << c.kind << "/" << c.method << " " << c.srcW << "x" << c.srcH;
        EXPECT_EQ(c.outH, size.height) << c.kind << "/" << c.method << " " << c.srcW << "x" << c.srcH;
    }
    // A node with no resize children leaves the source width unchanged.
    EXPECT_EQ(320, GetOutputFrameSize(Property("none"), 320, 240).width);
}

// The shape the conversion builds for a stream copy: array nodes throughout,
// the container and the streams under the format node.
TEST(Preset, LosslessTreeOfArrayNodes)
{
    // Here every child is added by name with Add into array nodes, rather than set with SetChildT;
    // Preset is expected to read it like the keyed tree.
    Property p("");
    p.SetArrayType();
    Property format(IFormatFile::TAG_CONTAINER);
    format.SetArrayType();
    format.Add(Property(IFormatFile::TAG_CONTAINER, "mkv"));
    p.Add(format);
    p.Add(Property(IPreset::KEY_NAME, "Lossless Preset"));
    p.Add(Property(IPreset::KEY_ID, "__PRIVATE_LOSSLESS_SAVE__"));
    Property streams(IPreset::KEY_STREAMS);
    streams.SetArrayType();
    Property video("");
    video.SetArrayType();
    video.Add(Property(IPreset::KEY_TYPE_ID, IPreset::STREAM_TYPE_VIDEO));
    Property codec(IPreset::KEY_FILTER_VIDEO_CODEC);
    codec.Add(Property(CodecTags::TAG_CODEC_ID, "h264"));
    video.Add(codec);
    streams.Add(video);
    streams.Add(Property("")); // a stream of another kind stays empty
    // operator[] finds by name the format node already added to the root array.
    p[IFormatFile::TAG_CONTAINER].Add(streams);

    const IPresetConstPtr preset = Preset::Create(p);
    EXPECT_EQ("__PRIVATE_LOSSLESS_SAVE__", preset->GetId());
    EXPECT_EQ("Lossless Preset", preset->GetName());
    EXPECT_EQ("mkv", preset->GetContainer());
    EXPECT_EQ(2u, preset->GetStreamCount());
    // Only the video stream at index 0 has a type, so it gives the only video id; the empty second
    // stream gives none.
    EXPECT_EQ((std::vector<std::string>{"0"}), preset->GetStreamIds(IPreset::STREAM_TYPE_VIDEO));
    // A tree with no tags child gives an empty list rather than an error.
    EXPECT_TRUE(preset->GetTags().empty());
}
