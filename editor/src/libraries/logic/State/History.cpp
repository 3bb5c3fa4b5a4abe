// Undo history: the changes observed during one pass of the event loop (or
// one transaction) become one step on the story's undo stack.

#include "libraries/logic/State/Commands.h"

#include <QCoreApplication>
#include <QEvent>
#include <QUndoStack>

namespace State {

namespace {

// Guards the controller's own changes from being recorded again.
class Applying
{
public:
    // Sets the flag for the scope of the guard and clears it on exit. Guards do not nest: an inner
    // guard clears the flag while the outer one is still alive.
    explicit Applying(bool& flag)
        : flag(flag)
    {
        flag = true;
    }
    ~Applying() { flag = false; }

private:
    bool& flag;
};

// Compares only the clip settings that PartCommand stores and part() restores; a change to any
// other field records no step.
bool clipSettingsDiffer(const Story::Part& a, const Story::Part& b)
{
    return a.duration != b.duration || a.angle != b.angle || a.volume != b.volume || a.magicEnhance != b.magicEnhance
        || a.autoContrast != b.autoContrast || a.autoSaturation != b.autoSaturation
        || a.autoWhiteBalance != b.autoWhiteBalance || a.from != b.from || a.to != b.to;
}

// Compares the video and audio settings through the two base-class views of the story.
bool projectSettingsDiffer(const Story::Object& a, const Story::Object& b)
{
    const Media::Video& va = a;
    const Media::Video& vb = b;
    const Media::Audio& aa = a;
    const Media::Audio& ab = b;
    return va.width != vb.width || va.height != vb.height || va.frameRateN != vb.frameRateN
        || va.frameRateD != vb.frameRateD || va.aspectX != vb.aspectX || va.aspectY != vb.aspectY
        || va.resizeMode != vb.resizeMode || aa.channelLayout != ab.channelLayout || aa.sampleRate != ab.sampleRate
        || aa.sampleFormat != ab.sampleFormat;
}

// Keeps the order of the visible, non-null parts, so storyChanged can compare what the project
// shows.
std::deque<const Story::Part*> shownParts(const std::deque<const Story::Part*>& parts)
{
    std::deque<const Story::Part*> shown;
    for (const Story::Part* p : parts)
        if (p && p->isVisible)
            shown.push_back(p);
    return shown;
}

} // namespace

// Commands.

Controller::PartCommand::PartCommand(
    Controller& controller, long long id, const Story::Part& before, const Story::Part& after, QUndoCommand* parent)
    : QUndoCommand(parent)
    , controller(controller)
    , id(id)
    , before(before)
    , after(after)
{
}

void Controller::PartCommand::undo() { controller.part(id, before); }
void Controller::PartCommand::redo() { controller.part(id, after); }

Controller::TransitionCommand::TransitionCommand(Controller& controller, const Story::Object* story,
    const Story::TransitionsDescription& before, const Story::TransitionsDescription& after, QUndoCommand* parent)
    : QUndoCommand(parent)
    , controller(controller)
    , story(story)
    , before(before)
    , after(after)
{
}

void Controller::TransitionCommand::undo() { controller.transition(story, before); }
void Controller::TransitionCommand::redo() { controller.transition(story, after); }

Controller::AudioLoopCommand::AudioLoopCommand(
    Controller& controller, const Story::Object* story, bool before, bool after, QUndoCommand* parent)
    : QUndoCommand(parent)
    , controller(controller)
    , story(story)
    , before(before)
    , after(after)
{
}

void Controller::AudioLoopCommand::undo() { controller.loopAudio(story, before); }
void Controller::AudioLoopCommand::redo() { controller.loopAudio(story, after); }

Controller::ReorderCommand::ReorderCommand(Controller& controller, const Story::Object* story,
    const QList<long long>& oldIds, const QList<long long>& newIds, QUndoCommand* parent)
    : QUndoCommand(parent)
    , controller(controller)
    , story(story)
    , oldIds(oldIds)
    , newIds(newIds)
{
    // Each id in both lists is held for the command's lifetime, so a part that leaves the story
    // can still be found by id on undo or redo. An id in both lists is held twice and released
    // twice.
    for (long long id : oldIds)
        controller.holdPart(id);
    for (long long id : newIds)
        controller.holdPart(id);
}

Controller::ReorderCommand::~ReorderCommand()
{
    for (long long id : oldIds)
        controller.releasePart(id);
    for (long long id : newIds)
        controller.releasePart(id);
}

// Undo swaps the order of the arguments, putting the new order back to the old one.
void Controller::ReorderCommand::undo() { controller.reorder(story, newIds, oldIds); }
void Controller::ReorderCommand::redo() { controller.reorder(story, oldIds, newIds); }

// Collecting and committing.

QUndoCommand* Controller::scheduledCommand(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return nullptr;
    // Only the first change in a pass creates the parent step and posts one event of type 1000 to
    // the scheduler; later changes add children to the same step.
    if (!e->scheduled) {
        e->scheduled = new QUndoCommand;
        QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::Type(1000)));
    }
    return e->scheduled;
}

bool Controller::isCommitPending() const
{
    // A story inside a transaction does not count: its step waits for transactionCommit.
    for (const auto& entry : engines)
        if (entry.second->scheduled && !entry.second->inTransaction)
            return true;
    return false;
}

void Controller::commitScheduledCommands()
{
    for (auto& entry : engines) {
        Engine* e = entry.second;
        if (!e->scheduled || e->inTransaction)
            continue;
        // Steps with no children are pushed as well.
        QUndoCommand* step = e->scheduled;
        {
            // QUndoStack::push calls redo on the step. The guard stops the changes that redo makes
            // from being recorded as a new step.
            Applying guard(applying);
            // Cleared before the push, so any change during the push starts a new step instead of
            // adding to the one being pushed.
            e->scheduled = nullptr;
            e->stack->push(step);
        }
        updateState(entry.first);
    }
}

void Controller::storyChanged(const Story::Object* story, const Story::Object* old)
{
    if (!engine(story))
        return;
    const bool partsDiffer = story->parts != old->parts;
    const bool audioPartsDiffer = story->audioParts != old->audioParts;
    const bool transitionsDiffer = story->transitionsDescription != old->transitionsDescription;
    const bool loopDiffers = story->loopAudio != old->loopAudio;
    // Transitions, the audio loop and the project settings count as changes even when the parts
    // are unchanged.
    const bool beyondParts = transitionsDiffer || loopDiffers || projectSettingsDiffer(*story, *old);
    // Hidden parts are out of the project: adding or removing one alone
    // changes nothing it shows.
    const bool shownDiffer = (partsDiffer || audioPartsDiffer)
        && (shownParts(story->parts) != shownParts(old->parts)
            || shownParts(story->audioParts) != shownParts(old->audioParts));
    // The story is marked dirty even while applying, so undo and redo also mark it.
    if (shownDiffer || beyondParts)
        markAsDirty(story, beyondParts);
    // Changes made by undo, redo or a controller setter are not recorded again.
    if (applying)
        return;

    // Copies: making the commands may change the story again.
    const Story::Object before(*old);
    const Story::Object now(*story);
    if (partsDiffer || audioPartsDiffer) {
        QList<long long> oldIds;
        QList<long long> newIds;
        // Fills the two id lists from the copies. When both orders come out the same, no
        // ReorderCommand is made.
        trackPartLists(&now, &before, oldIds, newIds);
        if (oldIds != newIds)
            new ReorderCommand(*this, story, oldIds, newIds, scheduledCommand(story));
    }
    if (transitionsDiffer)
        new TransitionCommand(
            *this, story, before.transitionsDescription, now.transitionsDescription, scheduledCommand(story));
    if (loopDiffers)
        new AudioLoopCommand(*this, story, before.loopAudio, now.loopAudio, scheduledCommand(story));
}

void Controller::partChanged(const Story::Part* part, const Story::Part* old)
{
    // A part that was just hidden is handled even without a fileRange and without changed
    // settings, so that settleHidden runs.
    const bool hidden = old->isVisible && !part->isVisible;
    if (!hidden && (!old->fileRange || !clipSettingsDiffer(*part, *old)))
        return;
    const Story::Object* story = part->story;
    if (!engine(story)) {
        // A part whose own story has no engine can still belong to a followed story through
        // followedParts.
        const auto followed = followedParts.find(part);
        story = followed == followedParts.end() ? nullptr : followed->second;
    }
    if (!engine(story))
        return;
    if (hidden)
        settleHidden(story);
    // The same test as above, now only for a part that was hidden: hiding alone records no command
    // and marks nothing dirty.
    if (!old->fileRange || !clipSettingsDiffer(*part, *old))
        return;
    markAsDirty(story);
    if (applying)
        return;
    const auto known = partsByPointer.find(part);
    // A part the bookkeeping never saw cannot be named by a command.
    if (known == partsByPointer.end())
        return;
    // The command stores full copies of the old and new part, but undo and redo restore only the
    // clip settings.
    new PartCommand(*this, known->second->id, *old, *part, scheduledCommand(story));
}

// Applying stored states.

void Controller::part(long long id, const Story::Part& state)
{
    if (applying)
        return;
    const auto info = partInfos.find(id);
    if (info == partInfos.end() || !info->second.part)
        return;
    // The guard is declared before the chain, so the chain is destroyed first, while applying is
    // still true.
    Applying guard(applying);
    auto chain = Message::View<Story::Part>::change(info->second.part);
    chain->duration = state.duration;
    chain->angle = state.angle;
    chain->volume = state.volume;
    chain->magicEnhance = state.magicEnhance;
    chain->autoContrast = state.autoContrast;
    chain->autoSaturation = state.autoSaturation;
    chain->autoWhiteBalance = state.autoWhiteBalance;
    chain->from = state.from;
    chain->to = state.to;
}

void Controller::transition(const Story::Object* story, const Story::TransitionsDescription& description)
{
    if (applying || !engine(story))
        return;
    // Written with !=, the only comparison used on the description; setting an equal description
    // is skipped.
    if (!(story->transitionsDescription != description))
        return;
    Applying guard(applying);
    auto chain = Message::View<Story::Object>::change(story);
    chain->transitionsDescription = description;
}

void Controller::loopAudio(const Story::Object* story, bool value)
{
    // There is no equality test here, so the same value is still set.
    if (applying || !engine(story))
        return;
    Applying guard(applying);
    auto chain = Message::View<Story::Object>::change(story);
    chain->loopAudio = value;
}

// Transactions.

void Controller::transactionStart(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->inTransaction = true;
    // Dirtiness is counted from the start of each transaction.
    e->dirtyInTransaction = false;
}

void Controller::transactionCommit(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->inTransaction = false;
    // Dirtiness noted during the transaction is applied once, on commit.
    if (e->dirtyInTransaction) {
        e->dirtyInTransaction = false;
        markAsDirty(story);
    }
    // This commits the scheduled steps of every engine that is not in a transaction, not just this
    // story's.
    commitScheduledCommands();
}

void Controller::transactionRollback(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    if (QUndoCommand* pending = e->scheduled) {
        e->scheduled = nullptr;
        // The default QUndoCommand::undo undoes the children in reverse order, reverting the
        // changes made so far. applying is false here, so the setters run. Deleting the parent
        // then deletes its children, and any ReorderCommand releases its holds.
        pending->undo();
        delete pending;
    }
    e->inTransaction = false;
    e->dirtyInTransaction = false;
}

// Undo, redo, clear.

void Controller::undo(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    // QUndoStack ignores undo and redo when there is nothing to undo or redo; updateState runs
    // either way.
    e->stack->undo();
    updateState(story);
}

void Controller::redo(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    e->stack->redo();
    updateState(story);
}

void Controller::nodo(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    // Live parts keep their ids however low their counts drop (see
    // releasePart), so later edits still find them.
    e->stack->clear();
    updateState(story);
}

} // namespace State
