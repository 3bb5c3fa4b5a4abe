// The message machinery of the media records, compiled once for the editor.

#include "Media/View.h"

MESSAGE_INSTANTIATE_RECORD(Media::Video)
MESSAGE_INSTANTIATE_RECORD(Media::Audio)
MESSAGE_INSTANTIATE_RECORD(Media::File)
