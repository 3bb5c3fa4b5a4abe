// Part and file ids that outlive the objects: a part that leaves a story is
// kept as its project-file bytes, from which undo, redo and paste make an
// equal part again.

#include "libraries/logic/State/Controller.h"

#include "libraries/logic/State/ProjectFile.h"

#include <algorithm>
#include <map>

namespace State {

// Gives 0 for a pointer the bookkeeping does not know.
long long Controller::partId(const Story::Part* part) const
{
    const auto it = partsByPointer.find(part);
    return it == partsByPointer.end() ? 0 : it->second->id;
}

// Points into the std::map, whose nodes stay put, so the pointer is valid until this id is
// forgotten.
const Controller::PartInfo* Controller::partInfo(long long id) const
{
    const auto it = partInfos.find(id);
    return it == partInfos.end() ? nullptr : &it->second;
}

const Controller::FileInfo* Controller::fileInfo(long long id) const
{
    const auto it = fileInfos.find(id);
    return it == fileInfos.end() ? nullptr : &it->second;
}

// Unknown ids are ignored.
void Controller::holdPart(long long id)
{
    const auto it = partInfos.find(id);
    if (it != partInfos.end())
        ++it->second.refcount;
}

void Controller::releasePart(long long id)
{
    const auto it = partInfos.find(id);
    if (it == partInfos.end())
        return;
    // Each hold is undone by one release. At zero, or below it, the count is reset to zero.
    if (--it->second.refcount > 0)
        return;
    it->second.refcount = 0;
    // A part still in a story keeps its id, or later edits of it would go
    // unrecorded (a cleared history releases every id).
    if (it->second.part)
        return;
    forgetPart(id);
}

void Controller::rememberPart(const Story::Part* part)
{
    // partsByPointer stores the address of this map node, which stays stable as other ids are
    // added and erased.
    PartInfo& info = partInfos[nextPartId];
    info.id = nextPartId;
    info.part = part;
    partsByPointer[part] = &info;
    ++nextPartId;
}

void Controller::rememberFile(const Media::File* file)
{
    FileInfo& info = fileInfos[nextFileId];
    info.id = nextFileId;
    info.file = file;
    filesByPointer[file] = &info;
    ++nextFileId;
}

// Turns a live part into bytes. The pointer mapping goes, while the info keeps the id, the part's
// project-file blob and the id of its file, from which raisePart() rebuilds it.
void Controller::slaughterPart(const Story::Part* part)
{
    const auto it = partsByPointer.find(part);
    if (it == partsByPointer.end())
        return;
    PartInfo& info = *it->second;
    partsByPointer.erase(it);
    info.part = nullptr;
    info.bytes.clear();

    // The copy drops its story, file and story-range links and its selection, so the blob holds
    // the part alone. The file range is copied into a local range that lives through the blob()
    // call.
    Story::Part kept(*part);
    kept.story = nullptr;
    kept.selected = false;
    kept.file = nullptr;
    kept.storyRange = nullptr;
    Composition::Range range;
    if (part->fileRange) {
        range.from = part->fileRange->from;
        range.to = part->fileRange->to;
        kept.fileRange = &range;
    }
    // The file is kept by id, because its pointer may later be slaughtered and raised as a
    // different object; a file the bookkeeping does not know leaves fileId unchanged.
    if (part->file) {
        const auto file = filesByPointer.find(part->file);
        if (file != filesByPointer.end())
            info.fileId = file->second->id;
    }
    info.bytes = ProjectFile::blob(&kept);
}

void Controller::slaughterFile(const Media::File* file)
{
    const auto it = filesByPointer.find(file);
    if (it == filesByPointer.end())
        return;
    FileInfo& info = *it->second;
    filesByPointer.erase(it);
    info.file = nullptr;
    // The file keeps its id and is stored as its blob.
    info.bytes = ProjectFile::blob(file);
}

Story::Part* Controller::readPart(const QByteArray& bytes, State::Parser& parser)
{
    Message::Details::Serializer::Allocations objects;
    Story::Part* part = ProjectFile::readBlob<Story::Part>(bytes, parser, objects);
    if (part) {
        // The story's owner takes the part and its file range.
        objects.release(part);
        if (part->fileRange)
            objects.release(part->fileRange);
    }
    keep(std::move(objects));
    return part;
}

Media::File* Controller::readFile(const QByteArray& bytes, State::Parser& parser)
{
    Message::Details::Serializer::Allocations objects;
    Media::File* file = ProjectFile::readBlob<Media::File>(bytes, parser, objects);
    if (file)
        ProjectFile::handOver(file, objects);
    keep(std::move(objects));
    return file;
}

// A live file is returned as it is; otherwise it is rebuilt from its bytes and is live again under
// the same id.
const Media::File* Controller::raiseFile(long long id, State::Parser& parser)
{
    const auto it = fileInfos.find(id);
    if (it == fileInfos.end())
        return nullptr;
    FileInfo& info = it->second;
    if (info.file)
        return info.file;
    Media::File* file = readFile(info.bytes, parser);
    // An unreadable blob returns null and leaves the id and its bytes untouched.
    if (!file)
        return nullptr;
    info.file = file;
    info.bytes.clear();
    filesByPointer[file] = &info;
    return file;
}

// Rebuilds a slaughtered part under its old id and attaches it to `story`. Through fileId it finds
// the part's file, raising that file too when needed, and points the file range's parent at the
// file's composition.
const Story::Part* Controller::raisePart(long long id, const Story::Object* story, State::Parser& parser)
{
    const auto it = partInfos.find(id);
    if (it == partInfos.end())
        return nullptr;
    PartInfo& info = it->second;
    if (info.part)
        return info.part;
    Story::Part* part = readPart(info.bytes, parser);
    if (!part)
        return nullptr;
    part->story = story;
    if (info.fileId != 0) {
        const Media::File* file = raiseFile(info.fileId, parser);
        part->file = file;
        if (file && part->fileRange)
            const_cast<Composition::Range*>(part->fileRange)->parent = file->composition;
    }
    info.part = part;
    info.bytes.clear();
    partsByPointer[part] = &info;
    return part;
}

void Controller::forgetPart(long long id)
{
    const auto it = partInfos.find(id);
    if (it == partInfos.end())
        return;
    if (it->second.part)
        partsByPointer.erase(it->second.part);
    partInfos.erase(it);
    // Dropping a part may leave file ids that no part refers to, so those are swept.
    cleanupFileInfos();
}

void Controller::forgetFile(long long id)
{
    const auto it = fileInfos.find(id);
    if (it == fileInfos.end())
        return;
    if (it->second.file)
        filesByPointer.erase(it->second.file);
    fileInfos.erase(it);
}

void Controller::cleanupFileInfos()
{
    // A file id is in use when some part info names it in fileId, or a live part points at a file
    // that is itself live.
    std::set<long long> used;
    for (const auto& entry : partInfos) {
        const PartInfo& info = entry.second;
        if (info.fileId != 0)
            used.insert(info.fileId);
        if (info.part && info.part->file) {
            const auto file = filesByPointer.find(info.part->file);
            if (file != filesByPointer.end())
                used.insert(file->second->id);
        }
    }
    // Ids are gathered first, since forgetFile() erases from the map being walked.
    std::vector<long long> unused;
    for (const auto& entry : fileInfos)
        if (!used.count(entry.first))
            unused.push_back(entry.first);
    for (long long id : unused)
        forgetFile(id);
}

// Compares a story's old and new part lists, marking old as 1 and new as 2, so a part in both gets
// 3. Parts and files only in the new lists get ids, those only in the old lists are slaughtered,
// and the ids of both lists are appended, in list order, to oldIds and newIds.
void Controller::trackPartLists(const Story::Object* story, const Story::Object* old, QList<long long>& oldIds,
    QList<long long>& newIds)
{
    enum
    {
        oldMark = 1,
        newMark = 2
    };
    // Files are marked over both lists: a file that leaves the storyboard
    // while music still plays it stays live.
    std::map<const Media::File*, int> files;
    for (const auto* list : {&old->parts, &old->audioParts})
        for (const Story::Part* p : *list)
            if (p && p->file)
                files[p->file] |= oldMark;
    for (const auto* list : {&story->parts, &story->audioParts})
        for (const Story::Part* p : *list)
            if (p && p->file)
                files[p->file] |= newMark;
    // Only files marked 2 alone get ids here; files marked 3 are live already or get one below.
    for (const auto& f : files)
        if (f.second == newMark && !filesByPointer.count(f.first))
            rememberFile(f.first);

    auto track = [&](const std::deque<const Story::Part*>& before, const std::deque<const Story::Part*>& after) {
        std::map<const Story::Part*, int> parts;
        for (const Story::Part* p : before)
            if (p)
                parts[p] |= oldMark;
        for (const Story::Part* p : after)
            if (p)
                parts[p] |= newMark;
        for (const auto& p : parts)
            if (p.second == newMark && !partsByPointer.count(p.first))
                rememberPart(p.first);
        // A part the bookkeeping never saw (it was in the story before the
        // controller knew the story) gets an id now.
        for (const auto& p : parts) {
            if (!partsByPointer.count(p.first)) {
                if (p.first->file && !filesByPointer.count(p.first->file))
                    rememberFile(p.first->file);
                rememberPart(p.first);
            }
        }
        // Every non-null part has an id by now, so these lookups never take a missing entry.
        for (const Story::Part* p : before)
            if (p)
                oldIds.append(partsByPointer[p]->id);
        for (const Story::Part* p : after)
            if (p)
                newIds.append(partsByPointer[p]->id);
        // Parts only in the old list are slaughtered after their ids were taken, since slaughter
        // removes the pointer mapping.
        for (const auto& p : parts)
            if (p.second == oldMark)
                slaughterPart(p.first);
    };
    track(old->parts, story->parts);
    track(old->audioParts, story->audioParts);
    // Files go last, after both part lists, so slaughtered parts could still find their file's id.
    for (const auto& f : files)
        if (f.second == oldMark)
            slaughterFile(f.first);
}

// Makes `story`'s part lists hold the parts of toIds, in that order. Parts of fromIds missing from
// toIds become bytes, every id in toIds is raised, and files that only leaving parts used become
// bytes too. Nothing happens while `applying` is set or when engine(story) gives nothing.
void Controller::reorder(const Story::Object* story, const QList<long long>& fromIds, const QList<long long>& toIds)
{
    if (applying || !engine(story))
        return;
    std::set<long long> staying(toIds.begin(), toIds.end());
    std::set<long long> leaving;
    for (long long id : fromIds)
        if (!staying.count(id))
            leaving.insert(id);
    for (long long id : leaving) {
        const auto it = partInfos.find(id);
        if (it != partInfos.end() && it->second.part)
            slaughterPart(it->second.part);
    }
    State::Parser parser;
    for (long long id : toIds)
        raisePart(id, story, parser);

    std::set<long long> filesInUse;
    for (long long id : toIds) {
        const auto it = partInfos.find(id);
        if (it == partInfos.end() || !it->second.part || !it->second.part->file)
            continue;
        const auto file = filesByPointer.find(it->second.part->file);
        if (file != filesByPointer.end())
            filesInUse.insert(file->second->id);
    }
    // A part that is no longer live, whose file no part of toIds uses, lets that file turn into
    // bytes.
    for (long long id : fromIds) {
        const auto it = partInfos.find(id);
        if (it == partInfos.end() || it->second.part || it->second.fileId == 0 || filesInUse.count(it->second.fileId))
            continue;
        const auto file = fileInfos.find(it->second.fileId);
        if (file != fileInfos.end() && file->second.file)
            slaughterFile(file->second.file);
    }

    // While `applying` is set, any reorder reached during this change returns at once.
    bool& flag = applying;
    flag = true;
    {
        auto chain = Message::View<Story::Object>::change(story);
        chain->parts.clear();
        chain->audioParts.clear();
        // Both lists are rebuilt from toIds alone; an id whose part could not be raised is left
        // out.
        for (long long id : toIds) {
            const auto it = partInfos.find(id);
            if (it != partInfos.end() && it->second.part)
                chain->partAdd(it->second.part);
        }
        const auto& parts = chain->parts;
        const auto& music = chain->audioParts;
        // A current part that is in neither rebuilt list is cleared, along with its position.
        if (std::find(parts.begin(), parts.end(), chain->currentPart) == parts.end()
            && std::find(music.begin(), music.end(), chain->currentPart) == music.end()) {
            chain->currentPart = nullptr;
            chain->positionInCurrentPart = 0;
        }
    }
    flag = false;
}

} // namespace State
