/*
 * Owns every story: it queues part-add requests, builds their parts and file records on a later
 * event, and marks each part opened or failed as its media file opens. Through the owner-side
 * hooks (addRequested, changeRequested, removeRequested) it creates a PartEngine for each part
 * that appears and deletes it when the part goes. It also keeps one CpstEngine per story, whose
 * published composition becomes the story's storyComposition and currentComposition. Three
 * schedulers defer part adding, composition publishing and file updates, each triggered by a
 * posted user event. After changes, the current part and the position in it are recomputed from
 * the marker, while suppressPositionUpdates blocks that recomputation during a change in progress.
 */
#include "libraries/logic/Story/Controller.h"

#include "libraries/logic/Story/CpstEngine.h"
#include "libraries/logic/Story/PartEngine.h"
#include "libraries/logic/Story/PartInsert.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace Story {

namespace {

// Length of the composition's main range (to - from), or 0 when there is no composition or range.
long long mainRangeLength(const Composition::Object* composition)
{
    if (!composition || !composition->range)
        return 0;
    return composition->range->to - composition->range->from;
}

bool lists(const std::deque<const Story::Part*>& list, const Story::Part* part)
{
    return std::find(list.begin(), list.end(), part) != list.end();
}

// Music parts are looked up in audioParts and all other parts in parts. The result is -1 for a
// null or unlisted part.
int indexIn(const Story::Object* state, const Story::Part* part)
{
    if (!part)
        return -1;
    const std::deque<const Story::Part*>& list =
        part->type == Story::Part::musicPart ? state->audioParts : state->parts;
    const auto it = std::find(list.begin(), list.end(), part);
    return it == list.end() ? -1 : int(it - list.begin());
}

} // namespace

Controller::Controller()
    : Message::Details::Agent("Story::Controller")
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , partAddScheduler(this, &Controller::scheduledPartAdd, 0)
    , cpstUpdateScheduler(this, &Controller::scheduledCpstUpdate, 0)
    , fileUpdateScheduler(this, &Controller::scheduledFileUpdate, 100)
{
    StoryRecords::subscribeOwnerAdder();
    // The story requests reach the subscribers of every story, so this one
    // subscription hears each request once, whichever story it names.
    Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
}

Controller::~Controller()
{
    // Stories are removed by their requesters first; what is left goes
    // without messages.
    for (auto& entry : partEngines)
        delete entry.second;
    partEngines.clear();
    for (auto& entry : cpstEngines)
        delete entry.second;
    cpstEngines.clear();
}

// Each call queues one QEvent::User for the given scheduler, so the bound handler runs later from
// the event loop.
void Controller::post(QObject* scheduler)
{
    QCoreApplication::postEvent(scheduler, new QEvent(QEvent::User));
}

void Controller::requestCpstUpdate()
{
    post(&cpstUpdateScheduler);
}

// ---- part add requests -------------------------------------------------

void Controller::notify(const PartAddRequest& request)
{
    // A part must belong to a story to be laid out, trimmed and saved; and
    // a request about no story reaches this controller twice (once for its
    // story, once for every story).
    if (!request.object) {
        LOG(WARNING) << "Part add request without a story ignored: "
                     << (request.path ? request.path->toStdString() : std::string());
        return;
    }
    QueuedAddRequest queued;
    queued.type = request.type;
    // The path is copied because the request holds only a pointer. The story is stored without
    // const so the deferred handler can change it.
    queued.path = request.path ? *request.path : QString();
    queued.story = const_cast<Story::Object*>(request.object);
    queued.index = int(request.index);
    queuedAddRequests.append(queued);
    // Requests collect in the queue, and the scheduled handler takes them all in one pass.
    post(&partAddScheduler);
}

void Controller::scheduledPartAdd()
{
    // The queue is copied and cleared first, so requests that arrive during this pass wait for the
    // next run.
    const QList<QueuedAddRequest> queue = queuedAddRequests;
    queuedAddRequests.clear();
    // New parts are grouped per story, so each story gets a single change that inserts all of its
    // arrivals.
    std::map<const Story::Object*, Arrivals> added;
    for (const QueuedAddRequest& request : queue) {
        if (request.type != Story::Part::storyboardPart && request.type != Story::Part::musicPart) {
            LOG(WARNING) << "Part add request of unknown type " << request.type << " ignored";
            continue;
        }
        Story::Object* story = request.story;
        // The story may have been removed between the request and this pass.
        if (!storyIsOwned(story)) {
            LOG(WARNING) << "Part add request for an unknown story ignored: " << request.path.toStdString();
            continue;
        }
        Media::File* file = nullptr;
        {
            // Creates a new file record that is marked as opening. fileOpened or fileFailed later
            // settles the part that points at it.
            auto chain = fileAdd(nullptr);
            file = chain.record();
            // Kept here as long as the file is ours: the file owner points
            // the record at its own copy, but there may be none yet.
            Types::String& path = requestedPaths[file];
            path = request.path;
            chain->path = &path;
            chain->isOpening = true;
        }
        PartEngine* engine = new PartEngine(*this, story);
        Story::Part* part = new Story::Part();
        const Types::String name = QFileInfo(request.path).fileName();
        part->story = story;
        part->name = &name;
        part->type = request.type;
        part->file = file;
        // The engine is registered before the story change, so processPartsAdded finds it and does
        // not create a second one.
        engine->initPart(part);
        partEngines[part] = engine;
        // Arrivals are keyed by the index each request asked for, and insertParts places them by
        // that index.
        added[story].insert(std::make_pair(request.index, part));
    }
    for (const auto& entry : added) {
        auto chain = StoryRecords::change(entry.first);
        insertParts(*chain, entry.second);
    }
}

// ---- files ---------------------------------------------------------------

void Controller::fileOpened(const Media::File* file)
{
    // Iterates over a copy of the map, so the loop is unaffected if partEngines changes during the
    // engine calls.
    const std::map<const Story::Part*, PartEngine*> engines = partEngines;
    for (const auto& entry : engines) {
        const Story::Part* part = entry.second->record();
        if (!part || part->file != file)
            continue;
        const Composition::Object* c = file->composition;
        long long length = mainRangeLength(c);
        // When the composition's video is a still image, the part gets a fixed length of 4000
        // instead of the range length.
        for (const Media::File::Track::Video* track : file->videoTracks)
            if (c && track && c->video == static_cast<const Media::Video*>(track) && track->isImage)
                length = 4000;
        // A storyboard part needs video and a music part needs audio. Without them the part is
        // marked failed.
        const bool usable = (part->type == Story::Part::storyboardPart && c && c->video) ||
                            (part->type == Story::Part::musicPart && c && c->audio);
        if (!usable) {
            entry.second->setPartFailed();
            continue;
        }
        // Music parts always take the full main-range length, which overrides the image length.
        if (part->type == Story::Part::musicPart)
            length = mainRangeLength(c);
        // A part that has its stretch of the file already (a half of a split,
        // a trimmed part whose file opens again) keeps it.
        if (part->fileRange) {
            entry.second->keepFileRange(c, length);
            continue;
        }
        // A part opening for the first time gets a new range whose end is the computed length,
        // with the file's composition as its parent.
        Composition::Range* range = new Composition::Range();
        range->parent = c;
        range->to = length;
        entry.second->setPartOpened(range);
    }
    // Posted once after all parts are handled, so every CpstEngine lays out again in one later
    // pass.
    post(&fileUpdateScheduler);
}

void Controller::fileFailed(const Media::File* file)
{
    const std::map<const Story::Part*, PartEngine*> engines = partEngines;
    for (const auto& entry : engines) {
        const Story::Part* part = entry.second->record();
        if (part && part->file == file)
            entry.second->setPartFailed();
    }
    post(&fileUpdateScheduler);
}

void Controller::scheduledFileUpdate()
{
    const std::map<const Story::Object*, CpstEngine*> engines = cpstEngines;
    for (const auto& entry : engines)
        entry.second->update(nullptr);
}

void Controller::scheduledCpstUpdate()
{
    const std::map<const Story::Object*, CpstEngine*> engines = cpstEngines;
    for (const auto& entry : engines) {
        const Composition::Object* x = entry.second->published();
        // A composition is written back only when the engine has published a different one, which
        // avoids empty story changes.
        if (entry.first->storyComposition == x)
            continue;
        auto chain = StoryRecords::change(entry.first);
        chain->storyComposition = x;
        chain->currentComposition = x;
    }
}

void Controller::updateComposition(const Story::Object* story)
{
    const auto it = cpstEngines.find(story);
    if (it != cpstEngines.end())
        it->second->update(story);
}

// ---- split and cut -------------------------------------------------------

void Controller::notify(const SplitRequest& request)
{
    Story::Object* story = const_cast<Story::Object*>(request.object);
    if (!story || !storyIsOwned(story)) {
        LOG(WARNING) << "Split request without a known story ignored";
        return;
    }
    const Story::Part* split = nullptr;
    // Finds the part whose story range holds the position, with from inclusive and to exclusive.
    // Where ranges overlap, the last match wins. For example, with ranges [0,5000) and
    // [4000,9000), position 4500 picks the second part.
    for (const Story::Part* part : story->parts) {
        const Composition::Range* r = part ? part->storyRange : nullptr;
        if (r && r->from <= request.position && request.position < r->to)
            split = part;
    }
    if (!split)
        return;
    const Layout::Split cut = Layout::splitAt(*split, request.position);
    if (!cut.valid)
        return;

    // Both halves copy the split part's file range. The first half ends at cut.fileSplit and the
    // second begins there. Their story ranges are cleared so the layout assigns new ones.
    const Composition::Range* fileRange = split->fileRange;
    Story::Part* first = new Story::Part(*split);
    Story::Part* second = new Story::Part(*split);
    Composition::Range* firstRange = new Composition::Range(*fileRange);
    Composition::Range* secondRange = new Composition::Range(*fileRange);
    firstRange->to = cut.fileSplit;
    secondRange->from = cut.fileSplit;
    first->storyRange = nullptr;
    first->fileRange = firstRange;
    first->duration = cut.firstDuration;
    first->from = firstRange->from;
    first->to = firstRange->to;
    second->storyRange = nullptr;
    second->fileRange = secondRange;
    second->duration = cut.secondDuration;
    second->from = secondRange->from;
    second->to = secondRange->to;

    // A copy of the story before the change, used afterwards to find which part went away.
    const Story::Object copy(*story);
    {
        auto chain = StoryRecords::change(story);
        chain->parts.clear();
        if (chain->currentPart == split)
            chain->currentPart = nullptr;
        for (const Story::Part* part : copy.parts) {
            if (part == split) {
                chain->parts.push_back(first);
                // Called after each pushed part, so engines exist for the first half before the
                // second is added. Parts that were already there have engines and are skipped.
                processPartsAdded(story, chain.record());
                chain->parts.push_back(second);
            } else {
                chain->parts.push_back(part);
            }
            processPartsAdded(story, chain.record());
        }
    }
    const Composition::Object* c = story->currentComposition;
    // Parts have moved, so the current part is recomputed from the marker's position.
    if (c && c->marker)
        handleCurrentPositionChanged(story, c->marker->position);
    // Deletes the split part's engine. fileCleanup keeps the shared file because both halves still
    // use it.
    processPartsRemoved(&copy, story);
}

void Controller::notify(const PartCutRequest& request)
{
    const auto it = partEngines.find(request.part);
    if (it == partEngines.end()) {
        LOG(WARNING) << "Cut request for a part the story controller does not know ignored";
        return;
    }
    // The cut goes to the engine of a known part only.
    it->second->cutFileRange(request.from, request.to);
}

// ---- the owner side of stories -------------------------------------------

void Controller::addRequested(Story::Object* story)
{
    // Engines for the new story's parts come first. Then the first layout's composition is set
    // directly on the story before it is committed, and observing starts only after the commit.
    processPartsAdded(story, story);
    CpstEngine* engine = new CpstEngine(*this, story);
    cpstEngines[story] = engine;
    const Composition::Object* c = engine->update(story);
    story->storyComposition = c;
    story->currentComposition = c;
    StoryRecords::addRequested(story);
    engine->observeStory();
}

void Controller::changeRequested(Story::Object* current, Story::Object* next)
{
    // A snapshot of the story before the change, used to detect removed parts and to compare
    // current parts.
    const Story::Object old(*current);
    processPartsAdded(current, next);
    // Blocks handleCurrentPositionChanged while the layout and commit run, so the current part is
    // not recomputed from a half-applied state.
    suppressPositionUpdates = true;
    const auto engine = cpstEngines.find(current);
    if (engine != cpstEngines.end()) {
        engine->second->update(next);
        next->storyComposition = engine->second->published();
        next->currentComposition = next->storyComposition;
    }
    // Going from two or more parts down to one or none resets the transitions.
    if (old.parts.size() >= 2 && next->parts.size() <= 1)
        next->transitionsDescription = TransitionsDescription();
    StoryRecords::changeRequested(current, next);
    suppressPositionUpdates = false;

    QPair<const Story::Part*, long long> result(nullptr, 0);
    if (findNewPartAndPosition(current, &old, result)) {
        long long position = 0;
        if (result.first)
            position = (result.first->storyRange ? result.first->storyRange->from : 0) + result.second;
        else if (result.second < 0)
            position = mainRangeLength(current->storyComposition);
        const Composition::Object* c = current->storyComposition;
        if (c && c->marker && engine != cpstEngines.end()) {
            const long long end = c->range ? c->range->to : 0;
            // The marker is clamped to the range end. For example, position 12000 with an end of
            // 10000 moves it to 10000.
            engine->second->moveMarker(std::min(position, end));
        } else {
            handleCurrentPositionChanged(current, position);
        }
    }
    processPartsRemoved(&old, current);
}

void Controller::removeRequested(Story::Object* story)
{
    const Story::Object copy(*story);
    const auto engine = cpstEngines.find(story);
    if (engine != cpstEngines.end()) {
        const Story::Object empty;
        // Laying out an empty story first lets the engine drop its composition before the records
        // are cleared.
        engine->second->update(&empty);
    }
    {
        auto chain = StoryRecords::change(story);
        chain->parts.clear();
        chain->audioParts.clear();
        chain->currentPart = nullptr;
        chain->storyComposition = nullptr;
        chain->currentComposition = nullptr;
    }
    StoryRecords::removeRequested(story);
    const Story::Object none;
    // Comparing with an empty story removes the engine of every part, and the files that no other
    // part uses.
    processPartsRemoved(&copy, &none);
    if (engine != cpstEngines.end()) {
        delete engine->second;
        cpstEngines.erase(engine);
    }
    // The story is deleted here, so no pointer to it may be kept after this call.
    delete story;
}

void Controller::storyChanged(const Story::Object* story, const Story::Object* old, const Story::Object* now)
{
    // A new layout is needed only when parts, audio parts, transitions or loopAudio differ, and
    // only for stories this controller owns.
    const bool relayout = old->parts != now->parts || old->audioParts != now->audioParts ||
                          old->transitionsDescription != now->transitionsDescription ||
                          old->loopAudio != now->loopAudio;
    Story::View::storyChanged(story, old, now);
    if (relayout && storyIsOwned(story)) {
        const auto it = cpstEngines.find(story);
        if (it != cpstEngines.end())
            it->second->update(now);
    }
}

// ---- engines ---------------------------------------------------------------

void Controller::processPartsAdded(const Story::Object* story, const Story::Object* state)
{
    // A set removes duplicates, so a part listed twice gets one engine.
    std::set<const Story::Part*> fresh;
    for (const Story::Part* part : state->parts)
        if (part && !partEngines.count(part))
            fresh.insert(part);
    for (const Story::Part* part : state->audioParts)
        if (part && !partEngines.count(part))
            fresh.insert(part);
    for (const Story::Part* part : fresh) {
        // A part's file is registered only if it is not observed yet, so files shared by several
        // parts are added once.
        if (part->file && !fileIsObserved(part->file))
            fileAdd(const_cast<Media::File*>(part->file));
        PartEngine* engine = new PartEngine(*this, story);
        partEngines[part] = engine;
        engine->initPart(part);
        // Parts that already have a file range, such as split halves, are marked opened at once
        // without waiting for the file.
        if (part->fileRange)
            engine->setPartOpened(const_cast<Composition::Range*>(part->fileRange));
    }
}

void Controller::processPartsRemoved(const Story::Object* old, const Story::Object* now)
{
    std::set<const Story::Part*> gone;
    // A part counts as gone only if it is in neither list of the new state, so moving it between
    // lists keeps its engine.
    for (const Story::Part* part : old->parts)
        if (!lists(now->parts, part) && !lists(now->audioParts, part))
            gone.insert(part);
    for (const Story::Part* part : old->audioParts)
        if (!lists(now->parts, part) && !lists(now->audioParts, part))
            gone.insert(part);
    for (const Story::Part* part : gone) {
        const auto it = partEngines.find(part);
        if (it == partEngines.end())
            continue;
        PartEngine* engine = it->second;
        partEngines.erase(it);
        // The file is read before the engine is deleted, because the part record comes from the
        // engine.
        const Media::File* file = engine->record() ? engine->record()->file : nullptr;
        delete engine;
        if (file)
            fileCleanup(file);
    }
}

void Controller::fileCleanup(const Media::File* file)
{
    // The file stays while the part of any engine still uses it.
    for (const auto& entry : partEngines)
        if (entry.second->record() && entry.second->record()->file == file)
            return;
    FileRecords::doRemove(file);
    // The requested path is dropped only once the file is no longer observed, because the file
    // record may still point at it.
    if (!fileIsObserved(file))
        requestedPaths.erase(file);
}

// ---- position --------------------------------------------------------------

void Controller::handleCurrentPositionChanged(const Story::Object* story, long long position)
{
    // Ignored while changeRequested is applying a change, and for stories this controller does not
    // own.
    if (suppressPositionUpdates || !storyIsOwned(story))
        return;
    const Layout::Current current = Layout::currentAt(*story, position);
    // Unchanged values commit no story change.
    if (story->currentPart == current.part && story->positionInCurrentPart == current.positionInPart &&
        story->splitAvailable == current.splitAvailable)
        return;
    auto chain = StoryRecords::change(story);
    chain->currentPart = current.part;
    chain->positionInCurrentPart = current.positionInPart;
    chain->splitAvailable = current.splitAvailable;
}

bool Controller::findNewPartAndPosition(const Story::Object* now, const Story::Object* old,
                                        QPair<const Story::Part*, long long>& result)
{
    const int a = indexIn(now, now->currentPart);
    const int d = indexIn(old, old->currentPart);
    const Story::Part* g = a >= 0 ? now->currentPart : nullptr;
    const TransitionsDescription& tn = now->transitionsDescription;
    const TransitionsDescription& to = old->transitionsDescription;
    // Returns false, meaning the position need not move, when transitions, the current part, its
    // index and the position in it all match the old state.
    if (tn.hasTransitions == to.hasTransitions && tn.maxDuration == to.maxDuration && old->currentPart == g &&
        a == d && now->positionInCurrentPart == old->positionInCurrentPart)
        return false;
    const Composition::Object* c = now->storyComposition;
    // Without parts or a composition range, the target is the start.
    if (now->parts.empty() || !c || !c->range) {
        result = qMakePair(static_cast<const Story::Part*>(nullptr), 0LL);
        return true;
    }
    if (!g || !g->storyRange) {
        // Once the current part is lost, the target is the start if there was no old current part
        // or the old one is still listed. Otherwise the index of the first selected old part picks
        // the new part. An index past the end gives -1, meaning the end.
        if (!old->currentPart || lists(now->parts, old->currentPart)) {
            result = qMakePair(static_cast<const Story::Part*>(nullptr), 0LL);
            return true;
        }
        int i = -1;
        for (std::size_t k = 0; k < old->parts.size(); ++k)
            if (old->parts[k] && old->parts[k]->selected) {
                i = int(k);
                break;
            }
        if (i < 0) {
            result = qMakePair(static_cast<const Story::Part*>(nullptr), 0LL);
            return true;
        }
        if (std::size_t(i) >= now->parts.size()) {
            result = qMakePair(static_cast<const Story::Part*>(nullptr), -1LL);
            return true;
        }
        g = now->parts[std::size_t(i)];
        if (!g || !g->storyRange) {
            result = qMakePair(static_cast<const Story::Part*>(nullptr), 0LL);
            return true;
        }
    }
    long long offset = now->positionInCurrentPart;
    const auto at = std::find(now->parts.begin(), now->parts.end(), g);
    // With transitions, a zero offset in a part that is not the first skips its overlap with the
    // previous part. For example, a previous end of 5000 and a start of 4000 give an offset of
    // 1000, which lands at 5000.
    if (offset == 0 && tn.hasTransitions && at != now->parts.end() && at != now->parts.begin()) {
        const Story::Part* before = *(at - 1);
        offset = before && before->storyRange ? before->storyRange->to - g->storyRange->from : 0;
    }
    result = qMakePair(g, offset);
    return true;
}

} // namespace Story
