#pragma once

// Whether the editor an autosave's record names still runs. An editor is
// named by its machine and its single-instance lock file ("host:lock"); the
// lock file names the process that holds it. This tells another editor's
// autosave apart even where the autosave locks cannot be made.

#include <QString>

namespace State {
namespace RunningEditors {

enum class Presence
{
    running,
    gone,
    // Another machine's, or a name that tells nothing.
    unknown
};

// The name of the editor whose single-instance lock is `lockFile`.
QString identity(const QString& lockFile);
Presence of(const QString& identity);

} // namespace RunningEditors
} // namespace State
