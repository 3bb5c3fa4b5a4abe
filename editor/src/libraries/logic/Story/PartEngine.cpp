/*
 * Keeps one story part's records in step. initPart takes the part record over, setPartOpened and
 * keepFileRange manage its file range, and fillStoryRanges rebuilds its story ranges and extra
 * file ranges from each layout. Most methods do nothing without a part, so initPart comes first.
 * fileRangesByLength indexes the own file range and the extra ones by length, at most one per
 * length, and storyRanges holds the story ranges this engine made. The removal hooks clear both
 * indexes and delete a removed part or range when it is observed here.
 */
#include "libraries/logic/Story/PartEngine.h"

#include "libraries/logic/Story/FileRangePlan.h"

#include <glog/logging.h>

#include <QColor>

#include <algorithm>

#include <vector>

namespace Story {

Controller::PartEngine::PartEngine(Controller& controller, const Story::Object* story)
    : Message::Details::Agent(controller.agent())
    , controller(&controller)
    , story(story)
{
}

Controller::PartEngine::~PartEngine()
{
    if (part && partIsOwned(part))
        PartRecords::doRemove(part);
    part = nullptr;
    // The known ranges are gathered before any is removed, since each removal runs rangeRemoved;
    // ranges owned elsewhere are only forgotten.
    std::vector<const Composition::Range*> ranges;
    for (const auto& known : RangeRecords::knownRecords())
        ranges.push_back(known.first);
    for (const Composition::Range* range : ranges) {
        if (RangeRecords::owns(range))
            RangeRecords::doRemove(range); // the hook disconnects and deletes it
        else
            RangeRecords::forget(range);
    }
}

void Controller::PartEngine::initPart(const Story::Part* p)
{
    part = p;
    // fixHolders runs before the record is added, so it is added already pointing at the engine's
    // copies.
    Story::Part* writable = partOwnerPointer(p);
    fixHolders(writable);
    PartRecords::doAdd(writable, true);
}

void Controller::PartEngine::fixHolders(Story::Part* p)
{
    if (!p)
        return;
    // A null name or preview stays null; otherwise the value is copied into the holder and the
    // part points there, so the text and picture live as long as the engine.
    nameHolder = p->name ? *p->name : QString();
    if (p->name)
        p->name = &nameHolder;
    previewHolder = p->preview ? *p->preview : QPixmap();
    if (p->preview)
        p->preview = &previewHolder;
}

void Controller::PartEngine::setPartOpened(Composition::Range* fileRange)
{
    if (!fileRange)
        return;
    if (!RangeRecords::knows(fileRange))
        RangeRecords::doAdd(fileRange, true);
    // Indexed by length, so [2000, 7000) is kept under 5000 and replaces any range of that length.
    fileRangesByLength[fileRange->to - fileRange->from] = fileRange;
    // The part's duration and bounds follow the file range only when it is a different range.
    if (part && part->fileRange != fileRange) {
        auto chain = PartRecords::change(part);
        chain->fileRange = fileRange;
        chain->duration = fileRange->to - fileRange->from;
        chain->from = fileRange->from;
        chain->to = fileRange->to;
    }
    ImageConnections::addSource(fileRange);
}

void Controller::PartEngine::keepFileRange(const Composition::Object* composition, long long length)
{
    const Composition::Range* own = part ? part->fileRange : nullptr;
    if (!own)
        return;
    if (!RangeRecords::knows(own))
        RangeRecords::doAdd(const_cast<Composition::Range*>(own), true);
    const std::map<long long, const Composition::Range*> ranges = fileRangesByLength;
    // Every owned file range, own and extra alike, moves under the new composition before the own
    // range is cut to fit.
    for (const auto& entry : ranges)
        if (entry.second->parent != composition && RangeRecords::owns(entry.second))
            RangeRecords::change(entry.second)->parent = composition;
    if (own->parent != composition && RangeRecords::owns(own))
        RangeRecords::change(own)->parent = composition;
    // Own [1000, 9000) with length 6000 is cut to [1000, 6000); with length 500 both ends become
    // 500 and cutFileRange rejects the empty range with a warning.
    const long long to = std::min(own->to, length);
    const long long from = std::min(own->from, to);
    if (to != own->to || from != own->from)
        cutFileRange(from, to);
}

void Controller::PartEngine::setPartFailed()
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    previewHolder = red;
    if (part)
        PartRecords::change(part)->preview = &previewHolder;
}

void Controller::PartEngine::connectionAdded(const Composition::Range*, const Types::Image* image)
{
    // An image connected from any of the engine's ranges becomes the part's preview.
    if (!image || !part)
        return;
    previewHolder = *image;
    PartRecords::change(part)->preview = &previewHolder;
}

void Controller::PartEngine::cutFileRange(long long from, long long to)
{
    if (!part || !part->fileRange) {
        LOG(WARNING) << "Cut of a part that has no file range ignored";
        return;
    }
    if (from < 0 || to <= from) {
        LOG(WARNING) << "Cut to an empty or negative range ignored: " << from << " to " << to;
        return;
    }
    // Every owned extra range is removed and the index reset to the own range under its new
    // length; music lengths still needed are made again by the next fillStoryRanges.
    const Composition::Range* own = part->fileRange;
    const std::map<long long, const Composition::Range*> extra = fileRangesByLength;
    for (const auto& entry : extra)
        if (entry.second != own && RangeRecords::owns(entry.second))
            RangeRecords::doRemove(entry.second);
    fileRangesByLength.clear();
    {
        auto chain = RangeRecords::change(own);
        chain->from = from;
        chain->to = to;
    }
    fileRangesByLength[to - from] = own;
    auto chain = PartRecords::change(part);
    chain->duration = to - from;
    chain->from = from;
    chain->to = to;
}

void Controller::PartEngine::partRemoved(const Story::Part* p)
{
    // The owned part is deleted only when observed, and part is cleared first so nothing keeps the
    // freed pointer.
    Story::Part* owned = partIsObserved(p) ? partOwnerPointer(p) : nullptr;
    if (p == part)
        part = nullptr;
    delete owned;
}

void Controller::PartEngine::partChanged(const Story::Part* p, const Story::Part* old)
{
    // Effect settings reconnect the part to its ranges; a new duration asks the controller to lay
    // the story out again.
    if (old->angle != p->angle || old->volume != p->volume || old->magicEnhance != p->magicEnhance ||
        old->autoContrast != p->autoContrast || old->autoSaturation != p->autoSaturation ||
        old->autoWhiteBalance != p->autoWhiteBalance)
        updateEffects(p);
    if (old->duration != p->duration)
        controller->updateComposition(story);
}

void Controller::PartEngine::rangeRemoved(const Composition::Range* range)
{
    // Connections go first, then every index that holds the range, and the range is deleted only
    // when observed here.
    disconnectAll(range);
    storyRanges.erase(range);
    for (auto it = fileRangesByLength.begin(); it != fileRangesByLength.end();) {
        if (it->second == range)
            it = fileRangesByLength.erase(it);
        else
            ++it;
    }
    Composition::Range* owned = rangeIsObserved(range) ? rangeOwnerPointer(range) : nullptr;
    delete owned;
}

void Controller::PartEngine::updateEffects(const Story::Part* p)
{
    // Every known range except the part's own file range, story ranges and extra file ranges
    // alike, is reconnected.
    std::vector<const Composition::Range*> ranges;
    for (const auto& known : RangeRecords::knownRecords())
        if (known.first != p->fileRange)
            ranges.push_back(known.first);
    for (const Composition::Range* range : ranges)
        connectPart(range, p);
}

void Controller::PartEngine::connectPart(const Composition::Range* range, const Story::Part* p)
{
    const auto& connected = PartConnections::state.targetsBySource;
    const auto it = connected.find(range);
    // An existing connection is removed and added again, so the add happens even when the range
    // already links to the part.
    if (it != connected.end() && it->second.count(p))
        PartConnections::removeConnection(range, p);
    PartConnections::addConnection(range, p);
}

void Controller::PartEngine::disconnectAll(const Composition::Range* range)
{
    FileConnections::removeSource(range);
    ImageConnections::removeSource(range);
    PartConnections::removeSource(range);
}

void Controller::PartEngine::fillStoryRanges(LayoutMap& layout, const Composition::Object* storyComposition)
{
    if (!part)
        return;
    // The steps run in this order: exact matches keep their range, leftover story ranges move to
    // unfilled entries, new ones fill the rest, and file ranges of the needed music lengths exist
    // before the story ranges are connected to them by length.
    assignMatchingStoryRanges(layout);
    moveNonMatchingStoryRanges(layout);
    createNeededStoryRanges(layout, storyComposition);
    moveOrCreateNeededFileRanges(layout);
    connectStoryRangesToFileRanges(layout);
    // A storyboard part with a file range and exactly one story range gets that range recorded as
    // its story range.
    if (part && part->fileRange && !part->storyRange && part->type == Story::Part::storyboardPart &&
        storyRanges.size() == 1)
        PartRecords::change(part)->storyRange = *storyRanges.begin();
}

void Controller::PartEngine::assignMatchingStoryRanges(LayoutMap& layout)
{
    // Matching is by part, from and to; fitFileRange takes no part in the key order, so clip and
    // music entries match alike.
    for (const Composition::Range* range : storyRanges) {
        RangeDesc key;
        key.part = part;
        key.from = range->from;
        key.to = range->to;
        const auto it = layout.find(key);
        if (it != layout.end())
            it.value() = range;
    }
}

void Controller::PartEngine::moveNonMatchingStoryRanges(LayoutMap& layout)
{
    // Spares are this engine's story ranges not assigned to any entry; each unfilled entry of this
    // part, latest start first, takes one and moves it to its times. Spares left over stay out of
    // the map and so drop out of the composition's ranges.
    std::set<const Composition::Range*> spares = storyRanges;
    for (auto it = layout.cbegin(); it != layout.cend(); ++it)
        spares.erase(it.value());
    for (auto it = layout.begin(); it != layout.end(); ++it) {
        if (it.key().part != part || it.value())
            continue;
        if (spares.empty())
            break;
        const Composition::Range* spare = *spares.begin();
        spares.erase(spares.begin());
        {
            auto chain = RangeRecords::change(spare);
            chain->from = it.key().from;
            chain->to = it.key().to;
        }
        it.value() = spare;
    }
}

void Controller::PartEngine::createNeededStoryRanges(LayoutMap& layout, const Composition::Object* storyComposition)
{
    for (auto it = layout.begin(); it != layout.end(); ++it) {
        if (it.key().part != part || it.value())
            continue;
        // New ranges belong to the story composition, take the part's type as level, are owned,
        // connected to the part and remembered.
        Composition::Range* range = new Composition::Range();
        range->parent = storyComposition;
        range->from = it.key().from;
        range->to = it.key().to;
        range->level = part->type;
        RangeRecords::doAdd(range, true);
        it.value() = range;
        connectPart(range, part);
        storyRanges.insert(range);
    }
}

void Controller::PartEngine::moveOrCreateNeededFileRanges(const LayoutMap& layout)
{
    std::set<long long> existing;
    for (const auto& entry : fileRangesByLength)
        existing.insert(entry.first);
    const Composition::Range* own = part->fileRange;
    std::vector<long long> wanted;
    for (auto it = layout.cbegin(); it != layout.cend(); ++it)
        if (it.key().part == part && it.key().fitFileRange)
            wanted.push_back(it.key().to - it.key().from);
    // Existing lengths come from the index and wanted ones from this part's music entries; -1
    // means there is no own range to keep.
    const FileRangePlan plan = planFileRanges(existing, own ? own->to - own->from : -1, wanted);
    for (const FileRangePlan::Move& move : plan.moves) {
        // Each move re-keys the range and sets its end to its from plus the new length, leaving
        // from unchanged.
        const Composition::Range* range = fileRangesByLength[move.fromLength];
        fileRangesByLength.erase(move.fromLength);
        fileRangesByLength[move.toLength] = range;
        const long long oldTo = range->to;
        {
            auto chain = RangeRecords::change(range);
            chain->to = chain->from + move.toLength;
        }
        VLOG(1) << "Moving file range from : " << oldTo << " to " << range->to;
    }
    // New ranges copy the own range's parent and start, so none are made without it.
    if (!own)
        return;
    for (long long length : plan.creates) {
        Composition::Range* range = new Composition::Range();
        range->parent = own->parent;
        range->from = own->from;
        range->to = own->from + length;
        range->level = 0;
        RangeRecords::doAdd(range, true);
        fileRangesByLength[length] = range;
        VLOG(1) << "Creating new file range from : " << range->from << " to " << range->to;
    }
}

void Controller::PartEngine::connectStoryRangesToFileRanges(const LayoutMap& layout)
{
    std::map<const Composition::Range*, const Composition::Range*> wanted;
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        if (it.key().part != part || !it.value())
            continue;
        // Clip entries connect to the part's file range and music entries to the file range of
        // exactly their length; an entry with no such range stays unconnected.
        const Composition::Range* target = part->fileRange;
        if (it.key().fitFileRange) {
            const auto found = fileRangesByLength.find(it.key().to - it.key().from);
            target = found == fileRangesByLength.end() ? nullptr : found->second;
        }
        if (target)
            wanted[it.value()] = target;
    }
    bool same = true;
    // Nothing changes when every wanted story range already has that single target; otherwise one
    // change clears the targets of each wanted story range and a second adds the new ones.
    const auto& connected = FileConnections::state.targetsBySource;
    for (const auto& w : wanted) {
        const auto it = connected.find(w.first);
        if (it == connected.end() || it->second.size() != 1 || *it->second.begin() != w.second) {
            same = false;
            break;
        }
    }
    if (same)
        return;
    {
        auto chain = FileConnections::change();
        for (const auto& w : wanted)
            chain->connections[w.first].clear();
    }
    auto chain = FileConnections::change();
    for (const auto& w : wanted)
        chain->connections[w.first].insert(w.second);
}

} // namespace Story
