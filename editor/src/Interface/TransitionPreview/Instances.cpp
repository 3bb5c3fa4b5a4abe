// The message machinery of the transition preview records, compiled once for the editor.

#include "TransitionPreview/View.h"

MESSAGE_INSTANTIATE_RECORD(TransitionPreview::Object)
