#pragma once

// The views of stories: the view bases of the story records, and Story::View,
// which follows the clips of the stories it knows, splits story and clip
// changes into one callback per field, and sends the story requests.

#include "Message/Commands.h"
#include "Message/Instances.h"
#include "Message/Publisher.h"
#include "Record/ViewBase.h"
#include "Story/ExportState.h"
#include "Story/LoadState.h"
#include "Story/Object.h"

#include <map>

// Compiled once, in Story/Instances.cpp.
MESSAGE_EXTERN_RECORD(Story::Object)
MESSAGE_EXTERN_RECORD(Story::Part)
MESSAGE_EXTERN_RECORD(Story::ExportState)
MESSAGE_EXTERN_RECORD(Story::LoadState)
MESSAGE_EXTERN_MESSAGE(Story::PartAddRequest)
MESSAGE_EXTERN_MESSAGE(Story::SplitRequest)
MESSAGE_EXTERN_MESSAGE(Story::PartCutRequest)

namespace Story {
namespace Details {

class ObjectViewBase : protected Message::View<Story::Object>
{
    RECORD_VIEW_BASE_BODY(Story::Object, story)
};

class PartViewBase : protected Message::View<Story::Part>
{
    RECORD_VIEW_BASE_BODY(Story::Part, part)
};

class ExportStateViewBase : protected Message::View<Story::ExportState>
{
    RECORD_VIEW_BASE_BODY(Story::ExportState, exportState)
};

class LoadStateViewBase : protected Message::View<Story::LoadState>
{
    RECORD_VIEW_BASE_BODY(Story::LoadState, loadState)
};

} // namespace Details

// The export and load states add no callbacks to their view bases.
typedef Details::ExportStateViewBase ExportStateView;
typedef Details::LoadStateViewBase LoadStateView;

// Every per-field callback passes the field's earlier value; the current
// one is in the record.
class View : public Details::ObjectViewBase,
             public Details::PartViewBase,
             public Message::Publisher<PartAddRequest, SplitRequest, PartCutRequest>
{
public:
    // Bits of the follow mask.
    enum
    {
        followParts = 2,
        followAudioParts = 4
    };

    // follow: which lists of every known story to follow (6: both).
    explicit View(int follow);

protected:
    using Details::ObjectViewBase::storyChanged;
    using Details::PartViewBase::partChanged;

    // The dispatcher of story changes: follows the parts, then calls the
    // per-field callbacks below.
    void storyChanged(const Story::Object* story, const Story::Object* old, const Story::Object* now) override;

    virtual void flagsChanged(const Story::Object* story, unsigned int flags);
    virtual void currentCompositionChanged(const Story::Object* story, const Composition::Object* composition);
    virtual void transitionsChanged(const Story::Object* story);
    virtual void partsChanged(const Story::Object* story);
    virtual void audioPartsChanged(const Story::Object* story);
    virtual void splitAvailableChanged(const Story::Object* story);
    // part and index: the earlier current part and its index in the list
    // of its type (-1 for none).
    virtual void currentPartPositionChanged(const Story::Object* story, const Story::Part* part, int index);
    virtual void positionInCurrentPartChanged(const Story::Object* story, int position);
    virtual void loopAudioChanged(const Story::Object* story);

    // The dispatcher of part changes: one callback per changed field.
    void partChanged(const Story::Part* part, const Story::Part* old, const Story::Part* now) override;

    virtual void partNameChanged(const Story::Part* part, const Types::String* name);
    virtual void partSelectedChanged(const Story::Part* part, bool selected);
    virtual void partFileChanged(const Story::Part* part, const Media::File* file);
    virtual void partFileRangeChanged(const Story::Part* part, const Composition::Range* range);
    virtual void partStoryRangeChanged(const Story::Part* part, const Composition::Range* range);
    virtual void partPreviewChanged(const Story::Part* part, const Types::Image* preview);
    virtual void partAngleChanged(const Story::Part* part, int angle);
    virtual void partMagicEnhanceChanged(const Story::Part* part, bool on);
    virtual void partAutoContrastChanged(const Story::Part* part, bool on);
    virtual void partAutoSaturationChanged(const Story::Part* part, bool on);
    virtual void partAutoWhiteBalanceChanged(const Story::Part* part, bool on);
    virtual void partVolumeChanged(const Story::Part* part, int volume);

    // The index of a state's current part in the list of its type, or -1.
    static int currentPartIndex(const Story::Object* state);

    const int follow;
    // Each followed part, to the story whose list holds it.
    std::map<const Story::Part*, const Story::Object*> followedParts;

private:
    void followList(const Story::Object* story, const std::deque<const Story::Part*>& old,
        const std::deque<const Story::Part*>& now);
};

} // namespace Story
