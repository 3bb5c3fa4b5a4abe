/*
 * Turns whole-record changes of a story and its parts into narrow typed callbacks. storyChanged
 * first updates which parts the view follows, then compares the old and new story and fires one
 * hook for each field group that differs. partChanged does the same for each part field.
 * followList keeps followedParts and the observed set in step with the story lists by counting how
 * often each part appears before and after. All hooks are empty by default, and the follow mask,
 * set at construction, picks which lists are followed.
 */
#include "Story/View.h"

#include <algorithm>

namespace Story {

// Follow is a mask of followParts and followAudioParts; with zero, no part is observed or
// forgotten, but the story hooks still fire.
View::View(int follow)
    : follow(follow)
{
}

// Following runs before any hook, so a hook called here already finds newly listed parts observed.
void View::storyChanged(const Story::Object* story, const Story::Object* old, const Story::Object* now)
{
    // Copies: a callback may change the story, which may be old or now.
    const Story::Object before(*old);
    const Story::Object after(*now);
    if (follow & followParts)
        followList(story, before.parts, after.parts);
    if (follow & followAudioParts)
        followList(story, before.audioParts, after.audioParts);

    // The hooks fire in a fixed order: composition, transitions, flags, the two lists, split,
    // loop, then current part and position.
    if (before.currentComposition != after.currentComposition)
        currentCompositionChanged(story, before.currentComposition);
    if (before.transitionsDescription != after.transitionsDescription)
        transitionsChanged(story);
    if (before.flags != after.flags)
        flagsChanged(story, before.flags);
    if (before.parts != after.parts)
        partsChanged(story);
    if (before.audioParts != after.audioParts)
        audioPartsChanged(story);
    if (before.splitAvailable != after.splitAvailable)
        splitAvailableChanged(story);
    if (before.loopAudio != after.loopAudio)
        loopAudioChanged(story);
    const int oldIndex = currentPartIndex(&before);
    // The same currentPart can move within its list. For example, if the two parts before it are
    // cut, its index drops from 2 to 0, and the index comparison catches that.
    if (before.currentPart != after.currentPart || oldIndex != currentPartIndex(&after))
        currentPartPositionChanged(story, before.currentPart, oldIndex);
    if (before.positionInCurrentPart != after.positionInCurrentPart)
        positionInCurrentPartChanged(story, static_cast<int>(before.positionInCurrentPart));
}

// Counts the net appearances of each part: minus one per entry in old, plus one per entry in now.
// For old [A,B] and now [B,C], A gets −1, B gets 0 and C gets +1, so C is followed, A is let go
// and B is left alone.
void View::followList(const Story::Object* story, const std::deque<const Story::Part*>& old,
    const std::deque<const Story::Part*>& now)
{
    std::map<const Story::Part*, int> counts;
    for (const Story::Part* part : old)
        --counts[part];
    for (const Story::Part* part : now)
        ++counts[part];
    for (const auto& entry : counts) {
        const Story::Part* part = entry.first;
        // Null entries are skipped, and a part listed as often before as after nets 0.
        if (!part || entry.second == 0)
            continue;
        if (entry.second > 0) {
            // The part is only observed when the view does not know it already.
            followedParts[part] = story;
            if (!partIsObserved(part))
                partObserve(part);
            continue;
        }
        // A part this view owns stays; one it never knew (gone before the
        // story let go of it) is not touched.
        if (partIsObserved(part) && !partIsOwned(part))
            partForget(part);
        // The entry is erased even when the part stays owned.
        followedParts.erase(part);
    }
}

// Returns the index of currentPart within its own list, or -1 when there is none or it is in
// neither list. For parts [A,B,C] and currentPart C, the result is 2, while a music part at
// audioParts[0] gives 0.
int View::currentPartIndex(const Story::Object* state)
{
    const Story::Part* part = state->currentPart;
    if (!part)
        return -1;
    // Every part of "parts" has type 2 and every one of "audioParts" type 4,
    // so the list that holds the part is the list of its type. The part is
    // not read: an earlier state may name one that is gone.
    const auto inParts = std::find(state->parts.begin(), state->parts.end(), part);
    if (inParts != state->parts.end())
        return static_cast<int>(inParts - state->parts.begin());
    const auto inMusic = std::find(state->audioParts.begin(), state->audioParts.end(), part);
    if (inMusic != state->audioParts.end())
        return static_cast<int>(inMusic - state->audioParts.begin());
    return -1;
}

// Duration, type, isVisible, story, from and to fire no hook here.
void View::partChanged(const Story::Part* part, const Story::Part* old, const Story::Part* now)
{
    // The pointer fields compare by address, not by the content they point to.
    if (old->name != now->name)
        partNameChanged(part, old->name);
    if (old->selected != now->selected)
        partSelectedChanged(part, old->selected);
    if (old->file != now->file)
        partFileChanged(part, old->file);
    if (old->fileRange != now->fileRange)
        partFileRangeChanged(part, old->fileRange);
    if (old->storyRange != now->storyRange)
        partStoryRangeChanged(part, old->storyRange);
    if (old->preview != now->preview)
        partPreviewChanged(part, old->preview);
    if (old->angle != now->angle)
        partAngleChanged(part, old->angle);
    if (old->magicEnhance != now->magicEnhance)
        partMagicEnhanceChanged(part, old->magicEnhance);
    if (old->autoContrast != now->autoContrast)
        partAutoContrastChanged(part, old->autoContrast);
    if (old->autoSaturation != now->autoSaturation)
        partAutoSaturationChanged(part, old->autoSaturation);
    if (old->autoWhiteBalance != now->autoWhiteBalance)
        partAutoWhiteBalanceChanged(part, old->autoWhiteBalance);
    if (old->volume != now->volume)
        partVolumeChanged(part, old->volume);
}

// Each default hook does nothing, so a derived view overrides only those it uses.
void View::flagsChanged(const Story::Object*, unsigned int) {}
void View::currentCompositionChanged(const Story::Object*, const Composition::Object*) {}
void View::transitionsChanged(const Story::Object*) {}
void View::partsChanged(const Story::Object*) {}
void View::audioPartsChanged(const Story::Object*) {}
void View::splitAvailableChanged(const Story::Object*) {}
void View::currentPartPositionChanged(const Story::Object*, const Story::Part*, int) {}
void View::positionInCurrentPartChanged(const Story::Object*, int) {}
void View::loopAudioChanged(const Story::Object*) {}
void View::partNameChanged(const Story::Part*, const Types::String*) {}
void View::partSelectedChanged(const Story::Part*, bool) {}
void View::partFileChanged(const Story::Part*, const Media::File*) {}
void View::partFileRangeChanged(const Story::Part*, const Composition::Range*) {}
void View::partStoryRangeChanged(const Story::Part*, const Composition::Range*) {}
void View::partPreviewChanged(const Story::Part*, const Types::Image*) {}
void View::partAngleChanged(const Story::Part*, int) {}
void View::partMagicEnhanceChanged(const Story::Part*, bool) {}
void View::partAutoContrastChanged(const Story::Part*, bool) {}
void View::partAutoSaturationChanged(const Story::Part*, bool) {}
void View::partAutoWhiteBalanceChanged(const Story::Part*, bool) {}
void View::partVolumeChanged(const Story::Part*, int) {}

} // namespace Story
