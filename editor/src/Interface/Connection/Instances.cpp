// The message machinery of the connection records, compiled once for the editor.

#include "Connection/RawView.h"

MESSAGE_INSTANTIATE_RECORD(Connection::RawObject)
