// Questions left open when a recording starts: they would be filmed, and an
// answer given later would land on whatever is current by then.
#pragma once

class QWidget;

namespace Zolvex {
namespace Pindrel {

// Closes every shown modal dialog (those inside `within` only, when given)
// as cancelled: its caller's Exec() returns no button, which acts on nothing.
// Returns how many were closed.
int CloseOpenQuestions(const QWidget* within = nullptr);

} // namespace Pindrel
} // namespace Zolvex
