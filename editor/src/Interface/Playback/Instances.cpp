// The message machinery of the playback records, compiled once for the editor.

#include "Playback/View.h"

MESSAGE_INSTANTIATE_RECORD(Playback::Object)
