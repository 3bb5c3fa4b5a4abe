#pragma once

// The message the user reads for a failed conversion.

#include <Zolvex/Proc/ProcessingError>

#include <QString>

namespace Export {

// Empty for the codes that have no text. Safe on any thread.
QString describeTranscodingError(Zolvex::Proc::ProcessingError error);

} // namespace Export
