// The per-field views of streams, tasks, playbacks, output devices,
// transition previews and document states.

#include "Support.h"

#include "Device/View.h"
#include "Playback/View.h"
#include "State/Object.h"
#include "Stream/View.h"
#include "Task/View.h"
#include "TransitionPreview/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace ModelTest {
namespace {

// Owns the records of one type and changes them as asked.
template <class T>
class Owner : public Message::View<T>
{
public:
    // Agent is initialized here by name, and that name is what log heads show for messages the
    // agent publishes, as the state and story request tests check.
    Owner()
        : Message::Details::Agent("Owner")
    {
    }
    // The true flag adds the record as one this view owns, so the view keeps knowing it even when
    // the records that point at it stop doing so.
    void own(T* record) { this->doAdd(record, true); }
    void remove(const T* record) { this->doRemove(record); }
    void takeEveryAdd() { this->subscribeOwnerAdder(); }
    // The edit works on a copy, so doChange receives the current record and the wanted state side
    // by side; the callbacks each view raises come from the fields where the two differ.
    void change(const T* record, std::function<void(T&)> edit)
    {
        T next(*record);
        edit(next);
        this->doChange(record, &next);
    }
};

// Turns each VideoView callback into one journal line, so a test can compare both which callbacks
// ran and in what order against a plain list of strings.
class StreamRecorder : public Stream::VideoView
{
public:
    explicit StreamRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    // Public wrapper for the protected streamObserve, so a test can make a stream known to this
    // view.
    void observe(const Record* p) { streamObserve(p); }
    using Stream::VideoView::streamChange;

protected:
    void sourceChanged() override { journal.push_back("source"); }
    void rangeChanged() override { journal.push_back("range"); }
    void implChanged(const Record*) override { journal.push_back("impl"); }
    void versionChanged(const Record*) override { journal.push_back("version"); }
    void isUsing(bool on) override { journal.push_back(std::string("isUsing ") + (on ? "Y" : "N")); }
    void isAvailable(const Record*, bool on) override
    {
        journal.push_back(std::string("isAvailable ") + (on ? "Y" : "N"));
    }

private:
    Journal& journal;
};

// A stream whose fields are all at their defaults raises nothing when it becomes known, which is
// why the journal is still empty right after observe.
TEST(StreamView, SplitTable)
{
    ModelTest::CountedStream implementation;
    Media::Video source;
    Journal journal;
    Owner<Stream::VideoObject> owner;
    Stream::VideoObject stream;
    owner.own(&stream);
    StreamRecorder view(journal);
    view.observe(&stream);
    EXPECT_TRUE(journal.empty());

    struct Step
    {
        const char* name;
        std::function<void(Stream::VideoObject&)> edit;
        Journal expected;
    };
    // The steps run in order and each edits the state the previous step left. The window and
    // preview steps change fields that raise no callback, so their expected journals are empty. In
    // the last step the journal order is fixed by the view rather than by the order of the
    // assignments: the lambda clears isUsing first, yet the journal reports source first.
    const std::vector<Step> steps{
        {"source", [&](auto& s) { s.source = &source; }, {"source"}},
        {"window", [](auto& s) {
             s.from = -1000;
             s.to = 5000;
         },
            {}},
        {"impl and available", [&](auto& s) {
             s.isAvailable = true;
             s.impl = &implementation;
         },
            {"impl", "isAvailable Y"}},
        {"rebuild", [](auto& s) { s.version = 1; }, {"version"}},
        {"preview", [&](auto& s) {
             s.preview = &implementation;
             s.previewTime = 40;
         },
            {}},
        {"in use", [](auto& s) { s.isUsing = true; }, {"isUsing Y"}},
        {"everything", [](auto& s) {
             s.isUsing = false;
             s.isAvailable = false;
             s.version = 2;
             s.impl = nullptr;
             s.source = nullptr;
         },
            {"source", "impl", "version", "isUsing N", "isAvailable N"}},
    };
    // The journal is cleared before each step so the expectation covers only that step's
    // callbacks, and SCOPED_TRACE names the failing step in the output.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        journal.clear();
        owner.change(&stream, step.edit);
        EXPECT_EQ(journal, step.expected);
    }
}

// The two records are observed in reverse order, so the view's pick of pair[0] does not depend on
// observe order. streamChange(nullptr) writes through to pair[0], which reaches version 5 while
// pair[1] stays at 0.
TEST(StreamView, StreamChangeTargetsTheLowestKnownRecordOrAddsANewOne)
{
    Journal journal;
    Owner<Stream::VideoObject> owner;
    Stream::VideoObject pair[2];
    owner.own(&pair[0]);
    owner.own(&pair[1]);
    StreamRecorder view(journal);
    view.observe(&pair[1]);
    view.observe(&pair[0]);
    view.streamChange(nullptr)->version = 5;
    EXPECT_EQ(pair[0].version, 5);
    EXPECT_EQ(pair[1].version, 0);

    // With no record known the chain adds a new one, not owned: here the
    // owner takes the add request.
    owner.takeEveryAdd();
    StreamRecorder empty(journal);
    const Stream::VideoObject* added = nullptr;
    {
        // The chain is scoped to this block, and the new record's value is checked only after the
        // block ends, so the test expects the chain's change to be complete once the chain object
        // is destroyed.
        auto chain = empty.streamChange(nullptr);
        chain->to = 900;
        added = chain.record();
    }
    EXPECT_EQ(added->to, 900);
    // The owner both knows and owns the new record, while the view that started the chain only
    // observes it.
    EXPECT_TRUE(owner.knows(added) && owner.owns(added));
    EXPECT_TRUE(empty.streamIsObserved(added));
    EXPECT_FALSE(empty.streamIsOwned(added));
    // Removing the record at the owner also makes the observing view forget it.
    owner.remove(added);
    EXPECT_FALSE(empty.streamIsObserved(added));
    // Once it has been removed the test deletes the record itself, because the test code allocated
    // nothing else to hold it.
    delete added;
}

// Journals the Task::View callbacks by name, in the order the view raises them.
class TaskRecorder : public Task::View
{
public:
    explicit TaskRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const Task::Object* p) { taskObserve(p); }

protected:
    void typeChanged() override { journal.push_back("type"); }
    void executorChanged() override { journal.push_back("executor"); }
    void progressChanged(const Task::Object*) override { journal.push_back("progress"); }
    void isStarted(const Task::Object*) override { journal.push_back("isStarted"); }
    void isCancelled() override { journal.push_back("isCancelled"); }
    void isFinished(const Task::Object*) override { journal.push_back("isFinished"); }

private:
    Journal& journal;
};

// Counts runs of the plain execute so the test can see when the other form of execute reaches it.
class Work : public Task::Object::Executor
{
public:
    int runs = 0;
    void execute() override { ++runs; }
};

// The task starts with isStarted set, so observing it reports isStarted against a default record
// before any step runs.
TEST(TaskView, SplitTable)
{
    Journal journal;
    Owner<Task::Object> owner;
    Task::Object task;
    Work work;
    task.isStarted = true;
    owner.own(&task);
    TaskRecorder view(journal);
    // The old state of a task that becomes known is a default record.
    view.observe(&task);
    EXPECT_EQ(journal, (Journal{"isStarted"}));

    struct Step
    {
        const char* name;
        std::function<void(Task::Object&)> edit;
        Journal expected;
    };
    // A progress value equal to the previous one raises nothing, but NaN raises progress again on
    // a change that edits nothing, since NaN never compares equal to itself. The flag steps show
    // that only a flag turning on raises its callback: finish clears isStarted and isCancelled
    // silently, and flags off clears isFinished with no callback.
    const std::vector<Step> steps{
        {"progress", [](auto& t) { t.progress = 0.25; }, {"progress"}},
        {"progress again", [](auto& t) { t.progress = 0.5; }, {"progress"}},
        {"same progress", [](auto& t) { t.progress = 0.5; }, {}},
        {"NaN", [](auto& t) { t.progress = std::numeric_limits<double>::quiet_NaN(); }, {"progress"}},
        {"still NaN", [](auto&) {}, {"progress"}},
        {"type and executor", [&](auto& t) {
             t.progress = 1;
             t.type = Task::Object::fileOpener;
             t.executor = &work;
         },
            {"type", "executor", "progress"}},
        {"cancel", [](auto& t) { t.isCancelled = true; }, {"isCancelled"}},
        {"finish", [](auto& t) {
             t.isFinished = true;
             t.isStarted = false;
             t.isCancelled = false;
         },
            {"isFinished"}},
        {"flags off", [](auto& t) { t.isFinished = false; }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        journal.clear();
        owner.change(&task, step.edit);
        EXPECT_EQ(journal, step.expected);
    }
}

// The call goes through a base reference with a null argument; the count of 1 shows this form runs
// the plain execute override once.
TEST(TaskView, TheReporterFormOfExecuteRunsThePlainOne)
{
    Work work;
    Task::Object::Executor& executor = work;
    executor.execute(nullptr);
    EXPECT_EQ(work.runs, 1);
}

// Playback::View is also a view of Composition::Marker, so own and knowsMarker work on that base
// directly to add an owned marker and to ask whether a marker is observed.
class PlaybackRecorder : public Playback::View
{
public:
    explicit PlaybackRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const Playback::Object* p) { playbackObserve(p); }
    void own(Composition::Marker* m) { Message::View<Composition::Marker>::doAdd(m, true); }
    bool knowsMarker(const Composition::Marker* m) const { return markerIsObserved(m); }

protected:
    void videoChanged(const Playback::Object*) override { journal.push_back("video"); }
    void audioChanged() override { journal.push_back("audio"); }
    void positionChanged(const Playback::Object*) override { journal.push_back("position"); }
    void stateChanged(const Playback::Object*) override { journal.push_back("state"); }
    void playbackStarted(const Playback::Object*) override { journal.push_back("started"); }
    void playbackStopped() override { journal.push_back("stopped"); }

private:
    Journal& journal;
};

// Both markers are owned by the markers owner and the playback by the playbacks owner before the
// view observes the playback. The journal is then cleared, so every test starts with an empty
// journal.
class PlaybackViewTest : public ::testing::Test
{
protected:
    PlaybackViewTest()
    {
        markers.own(&first);
        markers.own(&second);
        playbacks.own(&playback);
        view.observe(&playback);
        journal.clear();
    }

    // Clears the journal first, so after a call it holds only the callbacks of this one change.
    void change(std::function<void(Playback::Object&)> edit)
    {
        journal.clear();
        playbacks.change(&playback, edit);
    }

    Journal journal;
    Owner<Composition::Marker> markers;
    Owner<Playback::Object> playbacks;
    Composition::Marker first, second;
    Playback::Object playback;
    // Declared after the journal and the records, so the view is built after them and destroyed
    // before them, and it never outlives the journal it writes to.
    PlaybackRecorder view{journal};
};

// The playing step adds started to state, and the step from playing to nextFrame adds stopped.
// isBusy and isWaiting raise no callback, so the formats step reports only video and audio, in
// that order.
TEST_F(PlaybackViewTest, StateAndFormatCallbacks)
{
    Media::Video video;
    Media::Audio audio;
    struct Step
    {
        const char* name;
        std::function<void(Playback::Object&)> edit;
        Journal expected;
    };
    const std::vector<Step> steps{
        {"stop", [](auto& p) { p.state = Playback::Object::stopped; }, {"state"}},
        {"play", [](auto& p) { p.state = Playback::Object::playing; }, {"state", "started"}},
        {"next frame", [](auto& p) { p.state = Playback::Object::nextFrame; }, {"state", "stopped"}},
        {"formats", [&](auto& p) {
             p.audio = &audio;
             p.video = &video;
             p.isBusy = true;
             p.isWaiting = true;
         },
            {"video", "audio"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        change(step.edit);
        EXPECT_EQ(journal, step.expected);
    }
}

TEST_F(PlaybackViewTest, ThePositionMarkerIsFollowed)
{
    change([&](auto& p) { p.position = &first; });
    // Once while the marker is observed, once from the split.
    EXPECT_EQ(journal, (Journal{"position", "position"}));
    EXPECT_TRUE(view.knowsMarker(&first));

    // A move comes through both change paths of the marker.
    journal.clear();
    // Moving the observed marker reaches the view twice, once for each change path of the marker.
    markers.change(&first, [](auto& m) { m.position = 40; });
    EXPECT_EQ(journal, (Journal{"position", "position"}));

    // Replacing it: during the forget, during the observe, from the split.
    change([&](auto& p) { p.position = &second; });
    EXPECT_EQ(journal, (Journal{"position", "position", "position"}));
    EXPECT_FALSE(view.knowsMarker(&first));
    EXPECT_TRUE(view.knowsMarker(&second));

    journal.clear();
    // The replaced marker is no longer observed, so moving it raises nothing.
    markers.change(&first, [](auto& m) { m.position = 80; });
    EXPECT_TRUE(journal.empty());
}

// The view owns this marker itself, so it stays known after the playback stops pointing at it.
// Because change clears the journal, only the second change is counted, and it yields a single
// position callback.
TEST_F(PlaybackViewTest, AMarkerTheViewOwnsStaysKnown)
{
    Composition::Marker own;
    view.own(&own);
    change([&](auto& p) { p.position = &own; });
    change([&](auto& p) { p.position = nullptr; });
    EXPECT_EQ(journal, (Journal{"position"}));
    EXPECT_TRUE(view.knowsMarker(&own));
}

// Journals the video output callbacks, including geometryChanged for the width and height fields.
class VideoOutputRecorder : public Device::VideoView
{
public:
    explicit VideoOutputRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const Record* p) { outputObserve(p); }

protected:
    void playbackChanged(const Record*) override { journal.push_back("playback"); }
    void paddingChanged() override { journal.push_back("padding"); }
    void geometryChanged(const Record*) override { journal.push_back("geometry"); }
    void fullScreenChanged() override { journal.push_back("fullScreen"); }

private:
    Journal& journal;
};

// Journals the audio output callbacks for playback and volume.
class AudioOutputRecorder : public Device::AudioView
{
public:
    explicit AudioOutputRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const Record* p) { outputObserve(p); }

protected:
    void playbackChanged() override { journal.push_back("playback"); }
    void volumeChanged(const Record*) override { journal.push_back("volume"); }

private:
    Journal& journal;
};

// The three fields set before observe differ from a default output, so becoming known raises
// playback, padding and fullScreen in that order. The geometry steps then show that changing both
// width and height yields one geometry callback, and height alone yields one too.
TEST(DeviceView, VideoOutputSplit)
{
    Journal journal;
    Playback::Object playback;
    Owner<Device::VideoOutput> owner;
    Device::VideoOutput output;
    output.playback = &playback;
    output.paddingColor = 0xff000000u;
    output.fullScreen = true;
    owner.own(&output);
    VideoOutputRecorder view(journal);
    view.observe(&output);
    EXPECT_EQ(journal, (Journal{"playback", "padding", "fullScreen"}));

    journal.clear();
    owner.change(&output, [](auto& o) {
        o.width = 640;
        o.height = 480;
    });
    EXPECT_EQ(journal, (Journal{"geometry"}));
    journal.clear();
    owner.change(&output, [](auto& o) { o.height = 360; });
    EXPECT_EQ(journal, (Journal{"geometry"}));
}

// A default output raises nothing on observe. Setting volume to the same 0.5 again raises nothing,
// while NaN raises volume, journaled after playback.
TEST(DeviceView, AudioOutputSplit)
{
    Journal journal;
    Playback::Object playback;
    Owner<Device::AudioOutput> owner;
    Device::AudioOutput output;
    owner.own(&output);
    AudioOutputRecorder view(journal);
    view.observe(&output);
    EXPECT_TRUE(journal.empty());

    owner.change(&output, [](auto& o) { o.volume = 0.5; });
    EXPECT_EQ(journal, (Journal{"volume"}));
    journal.clear();
    owner.change(&output, [](auto& o) { o.volume = 0.5; });
    EXPECT_TRUE(journal.empty());
    owner.change(&output, [&](auto& o) {
        o.playback = &playback;
        o.volume = std::numeric_limits<double>::quiet_NaN();
    });
    EXPECT_EQ(journal, (Journal{"playback", "volume"}));
}

// Journals the identifier text and whether a composition is set, from the value the view passes to
// each callback.
class PreviewRecorder : public TransitionPreview::View
{
public:
    explicit PreviewRecorder(Journal& journal)
        : Message::Details::Agent("Recorder")
        , journal(journal)
    {
    }
    void observe(const TransitionPreview::Object* p) { previewObserve(p); }

protected:
    void transitionIdChanged(const TransitionPreview::Object*, const Types::String* id) override
    {
        // A null identifier is journaled as "null", so the test can tell a missing earlier value
        // from an empty one.
        journal.push_back("transitionId " + (id ? id->toStdString() : std::string("null")));
    }
    void compositionChanged(const TransitionPreview::Object*, const Composition::Object* c) override
    {
        journal.push_back(std::string("composition ") + (c ? "set" : "null"));
    }

private:
    Journal& journal;
};

// The earlier value is passed, not the new one. On observe both callbacks therefore see the
// default nulls. On the change, an equal text at a different address still counts as a change and
// passes the earlier "Wipe". previewPathA raises no callback of its own.
TEST(TransitionPreviewView, SplitComparesPointersAndPassesTheEarlierValue)
{
    Journal journal;
    const Types::String wipe("Wipe");
    const Types::String sameText("Wipe");
    const Types::String pathA("/a.png");
    Composition::Object composition;
    Owner<TransitionPreview::Object> owner;
    TransitionPreview::Object preview;
    preview.transitionId = &wipe;
    preview.composition = &composition;
    owner.own(&preview);
    PreviewRecorder view(journal);
    view.observe(&preview);
    EXPECT_EQ(journal, (Journal{"transitionId null", "composition null"}));

    journal.clear();
    owner.change(&preview, [&](auto& p) {
        p.previewPathA = &pathA;
        p.transitionId = &sameText;
        p.composition = nullptr;
    });
    EXPECT_EQ(journal, (Journal{"transitionId Wipe", "composition set"}));
}

// Sends the document commands.
class DocumentPanel : public State::View<Story::Object>
{
public:
    // The agent name "ClipSettings" is what each logged message head carries in the test below.
    DocumentPanel()
        : Message::Details::Agent("ClipSettings")
    {
    }
};

// Journals the kind of each save/load and transaction message it receives.
class DocumentListener : public Message::Subscriber<State::SaveLoad<Story::Object>, State::Transaction<Story::Object>>
{
public:
    explicit DocumentListener(Journal& journal)
        : Message::Details::Agent("State::Controller")
        , journal(journal)
    {
        // Subscribing with a null story makes the listener receive these messages for any story,
        // including the one the panel publishes about.
        Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
    }
    void notify(const State::SaveLoad<Story::Object>& m) override
    {
        journal.push_back("saveLoad " + std::to_string(m.kind));
    }
    void notify(const State::Transaction<Story::Object>& m) override
    {
        journal.push_back("transaction " + std::to_string(m.kind));
    }

private:
    Journal& journal;
};

// Three commands are published at command level, and each is both delivered to the listener in
// publish order and logged once under the panel's agent name.
TEST(StateView, DocumentCommandsAreLoggedAndDelivered)
{
    LogCapture log;
    Journal journal;
    DocumentListener listener(journal);
    DocumentPanel panel;
    Story::Object story;
    panel.publish(State::Transaction<Story::Object>(&story, 0), Message::commandLevel);
    panel.publish(State::Transaction<Story::Object>(&story, 2), Message::commandLevel);
    panel.publish(State::SaveLoad<Story::Object>(&story, nullptr, 5), Message::commandLevel);
    EXPECT_EQ(journal, (Journal{"transaction 0", "transaction 2", "saveLoad 5"}));
    EXPECT_EQ(log.heads(), (Journal{"ClipSettings: message", "ClipSettings: message", "ClipSettings: message"}));
}

} // namespace
} // namespace ModelTest
