#pragma once

// A starting editor that gives way to a running one passes the file it was
// started with on, the way the recorder does: one path over the running
// editor's hand-off socket.

#include <QString>

namespace CommandParser {

// True once the path was written to the running editor.
bool handToRunningEditor(const QString& path, int timeoutMs = 5000);

} // namespace CommandParser
