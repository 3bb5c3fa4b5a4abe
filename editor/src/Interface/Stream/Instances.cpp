// The message machinery of the stream records and their view bases, compiled once for the editor.

#include "Stream/View.h"

MESSAGE_INSTANTIATE_RECORD(Stream::VideoObject)
MESSAGE_INSTANTIATE_RECORD(Stream::AudioObject)
template class Stream::ObjectViewBase<Stream::VideoObject>;
template class Stream::ObjectViewBase<Stream::AudioObject>;
