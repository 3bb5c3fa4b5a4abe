/*
 * Implements the comparisons that decide whether a story or part change shows on the movie, and
 * the routine that files a part into the story list for its type.
 */
#include "Story/Object.h"

namespace Story {

// The name, file and fileRange compare by address, so an equal value in a new record still counts
// as a change.
bool Part::isSignificantChange(const Part* a, const Part* b)
{
    return a->name != b->name || a->duration != b->duration || a->isVisible != b->isVisible || a->angle != b->angle
        || a->magicEnhance != b->magicEnhance || a->autoContrast != b->autoContrast
        || a->autoSaturation != b->autoSaturation || a->autoWhiteBalance != b->autoWhiteBalance
        || a->volume != b->volume || a->file != b->file || a->fileRange != b->fileRange;
}

// All four fields take part; operator== in the header is the negation of this.
bool TransitionsDescription::operator!=(const TransitionsDescription& other) const
{
    // The order of the ids matters.
    return seed != other.seed || maxDuration != other.maxDuration || hasTransitions != other.hasTransitions
        || permittedTransitions != other.permittedTransitions;
}

void Object::partAdd(const Part* part)
{
    if (!part)
        return;
    // A part of any other type, such as the fresh-record type 1, lands in neither list and is
    // dropped without notice.
    if (part->type == Part::musicPart)
        audioParts.push_back(part);
    else if (part->type == Part::storyboardPart)
        parts.push_back(part);
}

bool Object::isSignificantChange(const Object* a, const Object* b)
{
    // The lists compare element by element, so reordering the same parts is significant.
    return a->parts != b->parts || a->audioParts != b->audioParts
        || a->transitionsDescription != b->transitionsDescription || a->loopAudio != b->loopAudio;
}

} // namespace Story
