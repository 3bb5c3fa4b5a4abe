// The message machinery of the composition records, compiled once for the editor.

#include "Composition/View.h"

MESSAGE_INSTANTIATE_RECORD(Composition::Object)
MESSAGE_INSTANTIATE_RECORD(Composition::Marker)
MESSAGE_INSTANTIATE_RECORD(Composition::Range)
MESSAGE_INSTANTIATE_RECORD(Composition::Area)
