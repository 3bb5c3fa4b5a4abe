/*
 * Declares the record of one export run: the story it belongs to, its status flags, the chosen
 * preset, format and codec ids, the error text, the picture size, the size estimate and the
 * running progress. The serializer names each field for whatever archive walks it, and
 * isSignificantChange sorts a change into significant or minor. The Levels specialization gives a
 * minor change a different level from presence and change, so a message that moves only progress
 * or elapsed time can be sent apart from the others.
 */
#pragma once

// One export run of a story, as the export dialogs report it.

#include "Message/Levels.h"
#include "Message/Serializable.h"
#include "Story/Object.h"

#include <string>

namespace Story {

class ExportState : public Message::Serializable<ExportState>
{
public:
    // Null until the run is tied to a story.
    const Object* story = nullptr;
    bool isStarted = false;
    bool isFinished = false;
    bool isAborted = false;
    bool isFailed = false;
    std::string presetId;
    std::string formatId;
    std::string videoCodecId;
    std::string audioCodecId;
    std::string errorMessage;
    double progress = 0.0;
    int width = 0;
    int height = 0;
    long long estimatedSize = 0;
    long long elapsedTime = 0;

    // Everything but the progress and the elapsed time counts.
    static bool isSignificantChange(const ExportState* a, const ExportState* b);

    // The field names written here form the serialized layout, so renaming one changes that
    // layout.
    template <class A>
    void serialize(A& a)
    {
        a.type("StoryExportState");
        a.field("story", story);
        a.field("isStarted", isStarted);
        a.field("isFinished", isFinished);
        a.field("isAborted", isAborted);
        a.field("isFailed", isFailed);
        a.field("presetId", presetId);
        a.field("formatId", formatId);
        a.field("videoCodecId", videoCodecId);
        a.field("audioCodecId", audioCodecId);
        a.field("errorMessage", errorMessage);
        a.field("progress", progress);
        a.field("width", width);
        a.field("height", height);
        a.field("estimatedSize", estimatedSize);
        a.field("elapsedTime", elapsedTime);
    }
};

} // namespace Story

namespace Message {
// A progress tick is a minor change.
template <>
struct Levels<Story::ExportState>
{
    // These are the same values that Story::Object and Story::Part use.
    static constexpr int presence = 10;
    static constexpr int change = 10;
    static constexpr int minorChange = 20;
};
} // namespace Message
