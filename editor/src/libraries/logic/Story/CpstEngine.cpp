/*
 * Builds one story composition record with its own main range and the story's video and audio
 * formats, and keeps it in step with the story's layout. update collects clip and music ranges
 * into a layout map and lets each part engine of the same story fill in its story ranges. It then
 * sets the main range's end to the story length and the composition's range set to what the map
 * holds. The playback marker is kept at the same place in its clip across each new layout, and
 * markers that others list on the composition are observed while listed. The composition is
 * published only while its main range is non-empty.
 */
#include "libraries/logic/Story/CpstEngine.h"

#include "libraries/logic/Story/PartEngine.h"

#include <algorithm>

namespace Story {

Controller::CpstEngine::CpstEngine(Controller& controller, Story::Object* story)
    : Message::Details::Agent(controller.agent())
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , controller(&controller)
    , story(story)
{
    // With no story, the engine's own default formats stand in; otherwise the story itself serves
    // as the video and audio record.
    video = story ? static_cast<Media::Video*>(story) : &defaultVideo;
    audio = story ? static_cast<Media::Audio*>(story) : &defaultAudio;
    VideoRecords::doAdd(video, true);
    AudioRecords::doAdd(audio, true);

    range = new Composition::Range();
    RangeRecords::doAdd(range, true);

    composition = new Composition::Object();
    {
        // The chain is scoped so its changes end before the range's parent is pointed back at the
        // composition.
        CompositionRecords::SetterChain chain(this, composition, false);
        chain->videos.insert(video);
        chain->video = video;
        chain->audios.insert(audio);
        chain->audio = audio;
        chain->ranges.insert(range);
        chain->range = range;
    }
    RangeRecords::change(range)->parent = composition;
    if (story)
        TransitionConnections::addConnection(composition, &story->transitionsDescription);
}

Controller::CpstEngine::~CpstEngine()
{
    // Teardown runs in the reverse of construction; the range and composition were made with new
    // in the constructor and are deleted last, while video and audio belong to the story or to the
    // engine.
    if (story)
        TransitionConnections::removeConnection(composition, &story->transitionsDescription);
    RangeRecords::change(range)->parent = nullptr;
    CompositionRecords::doRemove(composition);
    RangeRecords::doRemove(range);
    VideoRecords::doRemove(video);
    AudioRecords::doRemove(audio);
    // Markers the composition listed are their owners' to delete.
    while (!MarkerRecords::knownRecords().empty())
        MarkerRecords::forget(MarkerRecords::knownRecords().begin()->first);
    if (CompositionRecords::knows(composition))
        CompositionRecords::forget(composition);
    delete range;
    delete composition;
}

void Controller::CpstEngine::observeStory()
{
    if (story && !storyIsObserved(story))
        storyObserve(story);
}

const Composition::Object* Controller::CpstEngine::published() const
{
    // A main range whose from equals its to, such as a story of length 0, publishes nothing.
    return range->from == range->to ? nullptr : composition;
}

bool Controller::CpstEngine::moveMarker(long long position)
{
    const Composition::Marker* marker = composition->marker;
    if (!marker)
        return false;
    MarkerRecords::change(marker)->position = position;
    return true;
}

const Composition::Object* Controller::CpstEngine::update(const Story::Object* state)
{
    if (!state)
        state = story;
    Layout::Anchor anchor;
    const Composition::Marker* marker = composition->marker;
    // The anchor is taken before the layout changes, and only while the composition is non-empty
    // and has a marker: a marker at 1500 in a clip at [1000, 3000) gives rel 0.25, and if that
    // clip moves to [800, 2800) the marker moves to 1300, never past the new story length.
    if (range->from != range->to && marker && state)
        anchor = Layout::anchorAt(*state, marker->position);

    LayoutMap map;
    const long long length = fillPartRanges(state, map);
    fillAudioRanges(state, map, length);
    // Only engines of this story fill ranges, and none do when the engine has no story.
    for (const auto& entry : controller->engines())
        if (entry.second->storyOf() == story && story)
            entry.second->fillStoryRanges(map, composition);
    updateCompositionIfNeeded(map, length);

    marker = composition->marker;
    if (anchor.part && marker && anchor.part->storyRange) {
        const Composition::Range* r = anchor.part->storyRange;
        const long long p = Layout::anchoredPosition(anchor, r->from, r->to, range->to);
        if (p != marker->position)
            MarkerRecords::change(marker)->position = p;
    }
    return published();
}

long long Controller::CpstEngine::fillPartRanges(const Story::Object* state, LayoutMap& map)
{
    const TransitionsDescription own = story ? story->transitionsDescription : TransitionsDescription();
    return Layout::fillPartRanges(state, own, map);
}

void Controller::CpstEngine::fillAudioRanges(const Story::Object* state, LayoutMap& map, long long length)
{
    const long long maxDuration = story ? story->transitionsDescription.maxDuration : TransitionsDescription().maxDuration;
    Layout::fillAudioRanges(state, maxDuration, map, length);
}

void Controller::CpstEngine::updateCompositionIfNeeded(const LayoutMap& map, long long length)
{
    // The wanted set is the main range plus every range the part engines assigned; map entries
    // left without a range are skipped, so a story range that no entry holds drops out of the
    // composition.
    std::set<const Composition::Range*> wanted;
    wanted.insert(range);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value())
            wanted.insert(it.value());
    // Changes are issued only when a value differs, and the controller hears only when emptiness
    // flips, as when the length goes from 0 to 4000.
    const bool wasEmpty = range->from == range->to;
    if (range->to != length)
        RangeRecords::change(range)->to = length;
    if (composition->ranges != wanted)
        CompositionRecords::change(composition)->ranges = wanted;
    const bool isEmpty = range->from == range->to;
    if (wasEmpty != isEmpty)
        controller->requestCpstUpdate();
}

void Controller::CpstEngine::storyChanged(const Story::Object* p, const Story::Object* other)
{
    // Other stories and changes outside the transitions description are ignored; the connection is
    // made afresh for the new description, and the layout is redone only when hasTransitions
    // flips.
    if (p != story || p->transitionsDescription == other->transitionsDescription)
        return;
    TransitionConnections::removeConnection(composition, &story->transitionsDescription);
    TransitionConnections::addConnection(composition, &story->transitionsDescription);
    if (p->transitionsDescription.hasTransitions != other->transitionsDescription.hasTransitions)
        update(nullptr);
}

void Controller::CpstEngine::markerChanged(const Composition::Marker* marker, const Composition::Marker*,
                                           const Composition::Marker* now)
{
    // Once per change, and when the marker becomes known; not when it goes.
    if (now == marker && story && composition->marker == marker)
        controller->handleCurrentPositionChanged(story, marker->position);
}

void Controller::CpstEngine::compositionChanged(const Composition::Object* p, const Composition::Object* old,
                                                const Composition::Object* now)
{
    if (p != composition)
        return;
    // The markers others put on the story composition are followed here.
    const std::set<const Composition::Marker*> before = old->markers;
    const std::set<const Composition::Marker*> after = now->markers;
    // Markers newly listed are observed unless already known; dropped ones are forgotten only when
    // known and not owned here.
    for (const Composition::Marker* m : after)
        if (m && !before.count(m) && !MarkerRecords::knows(m))
            MarkerRecords::observe(m);
    for (const Composition::Marker* m : before)
        if (m && !after.count(m) && MarkerRecords::knows(m) && !MarkerRecords::owns(m))
            MarkerRecords::forget(m);
    if (now->marker && now->marker != old->marker && !MarkerRecords::knows(now->marker))
        MarkerRecords::observe(now->marker);
}

} // namespace Story
