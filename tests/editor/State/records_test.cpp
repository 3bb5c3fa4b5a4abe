// What each record stores in a project file: its type name and its field
// chunks in order, and the bytes of the parts of a story that never vary.

#include "libraries/logic/State/ProjectFile.h"

#include "Media/File.h"
#include "Story/Object.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lists what a record's serialize member visits: the type name, then each
// field's name, a base part as its type in brackets.
class FieldList
{
public:
    std::string text;

    // Each record calls type first, so the text begins with "Name:" and each field then adds "
    // name".
    void type(const char* name) { text += std::string(name) + ":"; }

    template <class V>
    void field(const char* name, V&)
    {
        text += std::string(" ") + name;
    }

    // Only the base's type name is kept, the text before its colon. If there is no colon, find
    // gives npos and the whole text is used. For example, a Video base adds " (Video)".
    template <class B>
    void base(B* part)
    {
        FieldList inner;
        part->serialize(inner);
        text += " (" + inner.text.substr(0, inner.text.find(':')) + ")";
    }
};

// Needs T to be default-constructible. The fields come back in the order serialize visits them,
// which is the order they are stored.
template <class T>
std::string fields()
{
    T record;
    FieldList list;
    record.serialize(list);
    return list.text;
}

TEST(ProjectRecords, FieldsInStoredOrder)
{
    const std::pair<std::string, std::string> records[] = {
        {fields<Story::Object>(),
            "Story: parts audioParts currentPart positionInCurrentPart storyComposition currentComposition "
            "transitionsDescription flags loopAudio (Video) (Audio)"},
        {fields<Story::Part>(),
            "StoryPart: story name duration type selected isVisible angle magicEnhance autoContrast autoSaturation "
            "autoWhiteBalance volume file fileRange storyRange preview from to"},
        {fields<Story::TransitionsDescription>(),
            "TransitionsDescription: hasTransitions permittedTransitions seed maxDuration"},
        {fields<Media::File>(),
            "File: path size format isOpening isOpened isFailed videoTracks audioTracks composition"},
        {fields<Media::File::Track>(), "Track: file index length codecId bitrate"},
        {fields<Media::File::Track::Video>(), "VideoTrack: (Video) (Track) isImage"},
        {fields<Media::File::Track::Audio>(), "AudioTrack: (Audio) (Track)"},
        {fields<Media::Video>(), "Video: width height frameRateN frameRateD aspectX aspectY resizeMode"},
        {fields<Media::Audio>(), "Audio: channelLayout sampleRate sampleFormat"},
        {fields<Composition::Object>(), "Object: marker markers range ranges area areas video videos audio audios"},
        {fields<Composition::Area>(), "Area: x y width height"},
        {fields<Composition::Range>(), "Range: parent from to level"},
        {fields<Composition::Marker>(), "Marker: position"},
    };
    // Whole strings are compared, so a reordered, renamed, added or removed field fails, and so
    // does a changed base.
    for (const auto& r : records)
        EXPECT_EQ(r.first, r.second);
}

TEST(ProjectRecords, DefaultsOfAFreshRecord)
{
    const Story::Object story;
    EXPECT_EQ(story.width, 1024);
    EXPECT_EQ(story.height, 768);
    EXPECT_EQ(story.frameRateN, 25);
    EXPECT_EQ(story.frameRateD, 1);
    EXPECT_EQ(story.aspectX, 1);
    EXPECT_EQ(story.aspectY, 1);
    EXPECT_EQ(story.resizeMode, Media::Video::letterbox);
    EXPECT_EQ(story.channelLayout, 2);
    EXPECT_EQ(story.sampleRate, 44100);
    EXPECT_EQ(story.sampleFormat, 1);
    EXPECT_EQ(story.transitionsDescription.maxDuration, 2000);
    const Story::Part part;
    EXPECT_EQ(part.type, 1);
    EXPECT_TRUE(part.isVisible);
    EXPECT_EQ(part.volume, 100);
}

// The empty lists and the compositions of a stored story.
TEST(ProjectRecords, EmptyStoryBytes)
{
    Story::Object story;
    const Composition::Object composition;
    // Although both point at a composition, the checks below expect both chunks to hold the
    // null-reference body. The write stores them as absent.
    story.storyComposition = &composition;
    story.currentComposition = &composition;
    const QByteArray bytes = State::ProjectFile::projectBytes(&story);
    // The compositions are put back after the write.
    EXPECT_EQ(story.storyComposition, &composition);

    // Builds a chunk the way the file frames a field: the name as a QString, then the body as a
    // QByteArray with its 32-bit length first, on the same stream version. contains can then find
    // it anywhere in the file.
    auto chunk = [](const char* name, const QByteArray& body) {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s.setVersion(State::streamVersion);
        s << QString(name) << body;
        return out;
    };
    const QByteArray emptyList = QByteArray::fromHex("00000000");
    const QByteArray nullRef = QByteArray::fromHex("000000000000000000000000");
    EXPECT_TRUE(bytes.contains(chunk("parts", emptyList)));
    EXPECT_TRUE(bytes.contains(chunk("audioParts", emptyList)));
    EXPECT_TRUE(bytes.contains(chunk("storyComposition", nullRef)));
    EXPECT_TRUE(bytes.contains(chunk("currentComposition", nullRef)));
    // The file must open with this fixed header, whatever the story holds.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("0000000E00760030002E0030003000300031FFFFFFFF")));
}

} // namespace
