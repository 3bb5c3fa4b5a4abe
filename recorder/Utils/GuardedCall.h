// The boundary for Qt slots, event filters and timer handlers, which no
// exception may leave: the failure is logged with its diagnostic text and
// shown to the user in the recorder's error alert.
#pragma once

#include <QString>

#include <utility>

namespace Zolvex {
namespace Pindrel {

// Logs the exception being handled and, when `showAlert`, shows it.
// Call only inside a catch block.
void ReportCurrentException(const char* where, bool showAlert);

// What a user may read of the exception being handled: its own text, never
// a call stack. Call only inside a catch block.
QString CurrentExceptionText();

// Runs `f`; false when it threw (reported as above).
template <class F>
bool GuardedCall(const char* where, F&& f, bool showAlert = true)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        ReportCurrentException(where, showAlert);
        return false;
    }
}

} // namespace Pindrel
} // namespace Zolvex
