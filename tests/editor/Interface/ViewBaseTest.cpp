// The view bases of every record type: prefixed operations and the chains
// of typed hooks.

#include "Support.h"

#include "Composition/View.h"
#include "Device/View.h"
#include "Media/View.h"
#include "Playback/View.h"
#include "State/Object.h"
#include "Story/View.h"
#include "Stream/View.h"
#include "Task/View.h"
#include "TransitionPreview/View.h"

#include <gtest/gtest.h>

namespace ModelTest {
namespace {

// Notes every hook of a view base under its generic name and lets the
// chain go on as the base does.
#define HOOK_RECORDER(Name, Base, T, prefix)                                                             \
    class Name : public Base                                                                             \
    {                                                                                                    \
    public:                                                                                              \
        typedef T Type;                                                                                  \
        explicit Name(Journal& journal)                                                                  \
            : Message::Details::Agent("Recorder")                                                        \
            , journal(journal)                                                                           \
        {                                                                                                \
        }                                                                                                \
        void own(T* p) { RecordView::doAdd(p, true); }                                                   \
        void change(const T* p, T* next) { RecordView::doChange(p, next); }                              \
        void remove(const T* p) { RecordView::doRemove(p); }                                             \
        void observe(const T* p) { this->prefix##Observe(p); }                                           \
        void forget(const T* p) { this->prefix##Forget(p); }                                             \
        bool isObserved(const T* p) const { return this->prefix##IsObserved(p); }                        \
        bool isOwned(const T* p) const { return this->prefix##IsOwned(p); }                              \
        T* ownerPointer(const T* p) const { return this->prefix##OwnerPointer(p); }                      \
                                                                                                         \
    protected:                                                                                           \
        void added() override { note("added()"); }                                                      \
        void removed() override { note("removed()"); }                                                  \
        void changed() override { note("changed()"); }                                                  \
        void changed(const T* p) override                                                                \
        {                                                                                                \
            note("changed(p)");                                                                          \
            Base::changed(p);                                                                            \
        }                                                                                                \
        void prefix##Added(const T* p) override                                                          \
        {                                                                                                \
            note("typedAdded(p)");                                                                       \
            Base::prefix##Added(p);                                                                      \
        }                                                                                                \
        void prefix##Removed(const T* p) override                                                        \
        {                                                                                                \
            note("typedRemoved(p)");                                                                     \
            Base::prefix##Removed(p);                                                                    \
        }                                                                                                \
        void prefix##Changed(const T* p) override                                                        \
        {                                                                                                \
            note("typedChanged(p)");                                                                     \
            Base::prefix##Changed(p);                                                                    \
        }                                                                                                \
        void prefix##Changed(const T* p, const T* o) override                                            \
        {                                                                                                \
            note("typedChanged(p, old)");                                                                \
            Base::prefix##Changed(p, o);                                                                 \
        }                                                                                                \
        void prefix##Changed(const T* p, const T* o, const T* n) override                                \
        {                                                                                                \
            note(n == p ? "typedChanged(p, old, p)" : "typedChanged(p, p, default)");                   \
            Base::prefix##Changed(p, o, n);                                                              \
        }                                                                                                \
        void prefix##Added() override { note("typedAdded()"); }                                         \
        void prefix##Removed() override { note("typedRemoved()"); }                                     \
        void prefix##Changed() override { note("typedChanged()"); }                                     \
                                                                                                         \
    private:                                                                                             \
        void note(const char* what) { journal.push_back(what); }                                         \
        Journal& journal;                                                                                \
    };

HOOK_RECORDER(StoryRecorder, Story::Details::ObjectViewBase, Story::Object, story)
HOOK_RECORDER(PartRecorder, Story::Details::PartViewBase, Story::Part, part)
HOOK_RECORDER(ExportStateRecorder, Story::Details::ExportStateViewBase, Story::ExportState, exportState)
HOOK_RECORDER(LoadStateRecorder, Story::Details::LoadStateViewBase, Story::LoadState, loadState)
HOOK_RECORDER(StateRecorder, State::ObjectViewBase<Story::Object>, State::Object<Story::Object>, state)
HOOK_RECORDER(FileRecorder, Media::Details::FileViewBase, Media::File, file)
HOOK_RECORDER(VideoRecorder, Media::Details::VideoViewBase, Media::Video, video)
HOOK_RECORDER(AudioRecorder, Media::Details::AudioViewBase, Media::Audio, audio)
HOOK_RECORDER(CompositionRecorder, Composition::Details::ObjectViewBase, Composition::Object, composition)
HOOK_RECORDER(MarkerRecorder, Composition::Details::MarkerViewBase, Composition::Marker, marker)
HOOK_RECORDER(RangeRecorder, Composition::Details::RangeViewBase, Composition::Range, range)
HOOK_RECORDER(AreaRecorder, Composition::Details::AreaViewBase, Composition::Area, area)
HOOK_RECORDER(VideoStreamRecorder, Stream::ObjectViewBase<Stream::VideoObject>, Stream::VideoObject, stream)
HOOK_RECORDER(AudioStreamRecorder, Stream::ObjectViewBase<Stream::AudioObject>, Stream::AudioObject, stream)
HOOK_RECORDER(TaskRecorder, Task::Details::ObjectViewBase, Task::Object, task)
HOOK_RECORDER(PlaybackRecorder, Playback::Details::ObjectViewBase, Playback::Object, playback)
HOOK_RECORDER(VideoOutputRecorder, Device::OutputViewBase<Media::Video>, Device::VideoOutput, output)
HOOK_RECORDER(AudioOutputRecorder, Device::OutputViewBase<Media::Audio>, Device::AudioOutput, output)
HOOK_RECORDER(PreviewRecorder, TransitionPreview::Details::ObjectViewBase, TransitionPreview::Object, preview)

template <class R>
class ViewBase : public ::testing::Test
{
protected:
    typedef typename R::Type T;

    Journal journal;
    R view{journal};
    T record;
    T next;
};

typedef ::testing::Types<StoryRecorder, PartRecorder, ExportStateRecorder, LoadStateRecorder, StateRecorder,
    FileRecorder, VideoRecorder, AudioRecorder, CompositionRecorder, MarkerRecorder, RangeRecorder, AreaRecorder,
    VideoStreamRecorder, AudioStreamRecorder, TaskRecorder, PlaybackRecorder, VideoOutputRecorder,
    AudioOutputRecorder, PreviewRecorder>
    Recorders;
TYPED_TEST_SUITE(ViewBase, Recorders);

const Journal becomesKnown{
    "typedAdded(p)", "typedAdded()", "added()", "typedChanged(p, old, p)", "typedChanged(p)", "typedChanged()"};
const Journal goesAway{
    "typedChanged(p, p, default)", "typedChanged(p)", "typedChanged()", "removed()", "typedRemoved(p)", "typedRemoved()"};

TYPED_TEST(ViewBase, HookChainsOfAnOwnedRecord)
{
    this->view.own(&this->record);
    EXPECT_EQ(this->journal, becomesKnown);

    this->journal.clear();
    this->view.change(&this->record, &this->next);
    EXPECT_EQ(this->journal,
        (Journal{"typedChanged(p, old)", "typedChanged(p)", "typedChanged()", "changed(p)", "changed()",
            "typedChanged(p, old, p)", "typedChanged(p)", "typedChanged()"}));

    this->journal.clear();
    this->view.remove(&this->record);
    EXPECT_EQ(this->journal, goesAway);
    EXPECT_FALSE(this->view.isObserved(&this->record));
}

TYPED_TEST(ViewBase, ObserveAndForgetRunTheSameChainsWithoutOwning)
{
    this->view.observe(&this->record);
    EXPECT_EQ(this->journal, becomesKnown);
    EXPECT_TRUE(this->view.isObserved(&this->record));
    EXPECT_FALSE(this->view.isOwned(&this->record));

    this->journal.clear();
    this->view.forget(&this->record);
    EXPECT_EQ(this->journal, goesAway);
    EXPECT_FALSE(this->view.isObserved(&this->record));
}

TYPED_TEST(ViewBase, OwnerPointerOfUnknownObservedAndOwnedRecords)
{
    typedef typename TestFixture::T T;
    const T* p = &this->record;
    EXPECT_FALSE(this->view.isObserved(p));
    EXPECT_FALSE(this->view.isOwned(p));
    EXPECT_EQ(this->view.ownerPointer(p), p);

    this->view.observe(p);
    EXPECT_EQ(this->view.ownerPointer(p), nullptr);

    this->view.forget(p);
    this->view.own(&this->record);
    EXPECT_TRUE(this->view.isOwned(p));
    EXPECT_EQ(this->view.ownerPointer(p), &this->record);
    this->view.remove(p);
}

} // namespace
} // namespace ModelTest
