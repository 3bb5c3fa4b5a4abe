#pragma once

// The message the user reads for a failed conversion.

#include <Zolvex/Proc/ProcessingError>

#include <QString>

namespace Export {

// Rich text (links are tags, the failure's own reason is escaped); empty for
// the codes that have no text. Safe on any thread.
QString describeTranscodingError(Zolvex::Proc::ProcessingError error);

} // namespace Export
