// The message machinery of the story records, compiled once for the editor.

#include "Story/View.h"

MESSAGE_INSTANTIATE_RECORD(Story::Object)
MESSAGE_INSTANTIATE_RECORD(Story::Part)
MESSAGE_INSTANTIATE_RECORD(Story::ExportState)
MESSAGE_INSTANTIATE_RECORD(Story::LoadState)
MESSAGE_INSTANTIATE_MESSAGE(Story::PartAddRequest)
MESSAGE_INSTANTIATE_MESSAGE(Story::SplitRequest)
MESSAGE_INSTANTIATE_MESSAGE(Story::PartCutRequest)
