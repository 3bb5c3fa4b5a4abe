#pragma once

// Adjustments of the platform: every newly built window is tidied the same
// way, and the process may keep as many files open as the system allows.

class QWidget;

namespace Workaround {
namespace Ui {

void apply(QWidget* window);

} // namespace Ui

namespace System {

// Raises the soft open-files limit to the hard one (10240 when the hard
// limit is unlimited), logging before and after.
void apply();

} // namespace System
} // namespace Workaround
