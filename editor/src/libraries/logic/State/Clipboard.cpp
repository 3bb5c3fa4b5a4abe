// Copy, cut and paste of storyboard parts. The clipboard names parts by id,
// so a paste makes fresh parts from what the ids stand for at that moment.

#include "libraries/logic/State/Controller.h"

#include <algorithm>

namespace State {

void Controller::copy(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e)
        return;
    // The previous ids are held until the new ones have taken their references, so an id copied
    // twice in a row keeps its count above zero throughout.
    const QList<long long> old = e->clipboard;
    e->clipboard.clear();
    for (const Story::Part* p : story->parts) {
        if (!p || !p->selected)
            continue;
        // Parts the bookkeeping does not track have no id and are left off the clipboard.
        const auto it = partsByPointer.find(p);
        if (it == partsByPointer.end())
            continue;
        e->clipboard.append(it->second->id);
        ++it->second->refcount;
    }
    // Releasing only after the new references are taken matters for ids on both lists; releasing
    // first could free their stored info.
    for (long long id : old)
        releasePart(id);
    // Publishes canPaste, which follows whether the clipboard is empty.
    updateState(story);
}

void Controller::cut(const Story::Object* story)
{
    if (!engine(story))
        return;
    // Runs even when nothing is selected; in that case the copy simply empties the clipboard and
    // the story is left unchanged.
    copy(story);
    const bool anySelected
        = std::any_of(story->parts.begin(), story->parts.end(), [](const Story::Part* p) { return p && p->selected; });
    if (!anySelected)
        return;
    auto chain = Message::View<Story::Object>::change(story);
    std::deque<const Story::Part*> kept;
    // Unselected parts and null entries keep their original order in the new list.
    for (const Story::Part* p : chain->parts)
        if (!p || !p->selected)
            kept.push_back(p);
    chain->parts = kept;
}

void Controller::paste(const Story::Object* story)
{
    Engine* e = engine(story);
    if (!e || e->clipboard.isEmpty())
        return;
    State::Parser parser;
    std::deque<const Story::Part*> fresh;
    for (long long id : e->clipboard) {
        // Ids whose info is gone are skipped, so a paste may add fewer parts than the clipboard
        // names.
        const auto info = partInfos.find(id);
        if (info == partInfos.end())
            continue;
        const PartInfo& from = info->second;
        Story::Part* part = nullptr;
        // A live part is copied field by field. Its file range is duplicated rather than shared,
        // so the copy and the original never point at one range object.
        if (const Story::Part* live = from.part) {
            part = new Story::Part;
            part->story = story;
            part->name = live->name;
            part->type = live->type;
            part->duration = live->duration;
            part->isVisible = live->isVisible;
            part->angle = live->angle;
            part->magicEnhance = live->magicEnhance;
            part->autoContrast = live->autoContrast;
            part->autoSaturation = live->autoSaturation;
            part->autoWhiteBalance = live->autoWhiteBalance;
            part->volume = live->volume;
            part->file = live->file;
            if (live->fileRange) {
                Composition::Range* range = new Composition::Range;
                range->parent = live->fileRange->parent;
                range->from = live->fileRange->from;
                range->to = live->fileRange->to;
                part->fileRange = range;
            }
        } else {
            // Without a live part, the part is rebuilt from its stored bytes. Its file comes from
            // the live file or from the file's bytes, and the range is re-parented to that file's
            // composition.
            part = readPart(from.bytes, parser);
            if (!part)
                continue;
            part->story = story;
            if (from.fileId != 0) {
                const auto file = fileInfos.find(from.fileId);
                if (file != fileInfos.end()) {
                    part->file = file->second.file ? file->second.file : readFile(file->second.bytes, parser);
                    if (part->file && part->fileRange)
                        const_cast<Composition::Range*>(part->fileRange)->parent = part->file->composition;
                }
            }
        }
        fresh.push_back(part);
    }
    if (fresh.empty())
        return;

    auto chain = Message::View<Story::Object>::change(story);
    auto& parts = chain->parts;
    // New parts go after the last selected one. With parts A, B(selected), C, D(selected) they go
    // after D; with none selected they go first.
    auto at = parts.begin();
    for (auto it = parts.begin(); it != parts.end(); ++it)
        if (*it && (*it)->selected)
            at = it + 1;
    parts.insert(at, fresh.begin(), fresh.end());
}

} // namespace State
