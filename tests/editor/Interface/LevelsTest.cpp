// The delivery log levels of the messages about each record type.

#include "Support.h"

// The records' view headers, so that the views' compiled instances are used.
#include "Composition/View.h"
#include "Device/View.h"
#include "Media/View.h"
#include "Message/View.h"
#include "Playback/View.h"
#include "State/Object.h"
#include "Story/View.h"
#include "Stream/View.h"
#include "Task/View.h"
#include "TransitionPreview/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ModelTest {
namespace {

template <class T>
class LevelOwner : public Message::View<T>
{
public:
    // Agent is not a direct base, so it must be a virtual base, which the most derived class has
    // to construct itself; every view in these tests does the same.
    LevelOwner()
        : Message::Details::Agent("Owner")
    {
    }
    void own(T* record) { this->doAdd(record, true); }
    void remove(const T* record) { this->doRemove(record); }
    // The edit is applied to a copy, and doChange gets both the untouched record and the edited
    // copy, so the view can compare the old values with the new ones.
    void change(const T* record, const std::function<void(T&)>& edit)
    {
        T next(*record);
        edit(next);
        this->doChange(record, &next);
    }
};

// What a level turns into: written at verbosity 0 (levels 10 to 19), from
// verbosity 2 (20 to 29) or from verbosity 3 (30 to 39).
int verbosityOf(int level)
{
    // Maps a message level to the lowest verbosity that writes it: 15 gives 0, 25 gives 2 and 35
    // gives 3. No level maps to 1, so verbosity 1 is never probed.
    return level < 20 ? 0 : level / 10;
}

// The lowest verbosity at which each message of an add, a significant
// change, a minor change (when the type has one) and a removal is written.
template <class T>
std::vector<int> verbosities(const std::function<void(T&)>& significant, const std::function<void(T&)>& minor)
{
    std::vector<int> lowest;
    // Verbosities run from high to low, each with a fresh record, owner and log. A later, lower
    // pass overwrites the entry of every step it still writes, so a step written at 3 and 2 but
    // not at 0 ends at 2. A step never written stays -1.
    for (int verbosity : {3, 2, 0}) {
        T record;
        LevelOwner<T> owner;
        LogCapture log;
        log.verbosity(verbosity);
        std::vector<std::function<void()>> steps{
            [&] { owner.own(&record); },
            [&] { owner.change(&record, significant); },
        };
        if (minor)
            steps.push_back([&] { owner.change(&record, minor); });
        steps.push_back([&] { owner.remove(&record); });
        // Only the first pass grows the vector; later passes have the same number of steps, so
        // their results land in the same slots.
        lowest.resize(steps.size(), -1);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Counting lines before and after a step credits that step with only the messages it
            // caused.
            const std::size_t before = log.lines.size();
            steps[i]();
            if (log.lines.size() > before)
                lowest[i] = verbosity;
        }
    }
    return lowest;
}

// Converts the expected levels to verbosities and compares them in step order: add, significant
// change, minor change if one is given, then removal. For example, {25, 35, 25} expects {2, 3, 2}.
template <class T>
void expectLevels(const std::function<void(T&)>& significant, const std::function<void(T&)>& minor,
    const std::vector<int>& levels)
{
    std::vector<int> expected;
    for (int level : levels)
        expected.push_back(verbosityOf(level));
    EXPECT_EQ(verbosities<T>(significant, minor), expected);
}

// These types write at level 10, which shows at every verbosity, except for a minor change at 20,
// which shows only from verbosity 2.
TEST(Levels, StoryRecordsAreInfoUnlessTheChangeIsMinor)
{
    // Static, so the pointer the edit stores outlives the lambda and each fresh record.
    static Story::Part part;
    {
        SCOPED_TRACE("Story");
        expectLevels<Story::Object>([](auto& s) { s.parts.push_back(&part); }, [](auto& s) { s.flags = 1; },
            {10, 10, 20, 10});
    }
    {
        SCOPED_TRACE("StoryPart");
        expectLevels<Story::Part>([](auto& p) { p.volume = 3; }, [](auto& p) { p.selected = true; }, {10, 10, 20, 10});
    }
    {
        SCOPED_TRACE("StoryExportState");
        expectLevels<Story::ExportState>([](auto& e) { e.errorMessage = "x"; }, [](auto& e) { e.progress = 0.5; },
            {10, 10, 20, 10});
    }
    {
        SCOPED_TRACE("StoryLoadState");
        // With no minor change there are three levels: add, change and removal.
        expectLevels<Story::LoadState>([](auto& l) { l.isAborted = true; }, nullptr, {10, 10, 10});
    }
    {
        SCOPED_TRACE("File");
        expectLevels<Media::File>([](auto& f) { f.isOpened = true; }, nullptr, {10, 10, 10});
    }
}

// Streams write at 25, but a minor change (the end point or the in-use flag) writes at 35 and so
// shows only at verbosity 3.
TEST(Levels, StreamsAndMarkersAreQuieterWhenTheyMove)
{
    static Media::Video video;
    static Media::Audio audio;
    {
        SCOPED_TRACE("video stream");
        expectLevels<Stream::VideoObject>([](auto& s) { s.source = &video; }, [](auto& s) { s.to = 5000; },
            {25, 25, 35, 25});
    }
    {
        SCOPED_TRACE("audio stream");
        expectLevels<Stream::AudioObject>([](auto& s) { s.version = 1; }, [](auto& s) { s.isUsing = true; },
            {25, 25, 35, 25});
    }
    {
        SCOPED_TRACE("Marker");
        // The marker's position change is the only change given, and it is expected at 35, the
        // same level as the streams' minor changes.
        expectLevels<Composition::Marker>([](auto& m) { m.position = 40; }, nullptr, {25, 35, 25});
    }
}

// Each type here has no minor change and writes add, change and removal at 25, so all three show
// only from verbosity 2.
TEST(Levels, EveryOtherRecordIsVerbose)
{
    static Playback::Object playback;
    static const Types::String id("Wipe");
    static Story::Object story;
    expectLevels<Composition::Object>([](auto& c) { c.range = nullptr; c.areas.clear(); }, nullptr, {25, 25, 25});
    expectLevels<Composition::Range>([](auto& r) { r.to = 10; }, nullptr, {25, 25, 25});
    expectLevels<Composition::Area>([](auto& a) { a.width = 10; }, nullptr, {25, 25, 25});
    expectLevels<Media::Video>([](auto& v) { v.width = 10; }, nullptr, {25, 25, 25});
    expectLevels<Media::Audio>([](auto& a) { a.sampleRate = 10; }, nullptr, {25, 25, 25});
    expectLevels<Task::Object>([](auto& t) { t.progress = 0.5; }, nullptr, {25, 25, 25});
    expectLevels<Playback::Object>([](auto& p) { p.state = Playback::Object::playing; }, nullptr, {25, 25, 25});
    expectLevels<Device::VideoOutput>([](auto& o) { o.playback = &playback; }, nullptr, {25, 25, 25});
    expectLevels<Device::AudioOutput>([](auto& o) { o.volume = 1; }, nullptr, {25, 25, 25});
    expectLevels<TransitionPreview::Object>([](auto& p) { p.transitionId = &id; }, nullptr, {25, 25, 25});
    expectLevels<State::Object<Story::Object>>([](auto& s) { s.target = &story; }, nullptr, {25, 25, 25});
}

} // namespace
} // namespace ModelTest
