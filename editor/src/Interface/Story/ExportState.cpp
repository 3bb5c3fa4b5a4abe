/*
 * Compares two snapshots of an export run field by field, so a mere progress tick can be told from
 * a real change.
 */
#include "Story/ExportState.h"

namespace Story {

bool ExportState::isSignificantChange(const ExportState* a, const ExportState* b)
{
    // The story compares by address and the id and message strings by content.
    return a->story != b->story || a->isStarted != b->isStarted || a->isFinished != b->isFinished
        || a->isAborted != b->isAborted || a->isFailed != b->isFailed || a->presetId != b->presetId
        || a->formatId != b->formatId || a->videoCodecId != b->videoCodecId || a->audioCodecId != b->audioCodecId
        || a->errorMessage != b->errorMessage || a->width != b->width || a->height != b->height
        || a->estimatedSize != b->estimatedSize;
}

} // namespace Story
