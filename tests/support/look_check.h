// A look check over any window's widget tree, for the windows and dialogs of
// both programs: texts are whole, icons and controls are drawn, check box
// indicators show, nothing lies outside the window. Each tab of the window's
// tab widgets is visited in turn.
#pragma once

#include <QStringList>

class QWidget;

namespace LookCheck {

// Each problem reads "<window>: <widget>: <what>". The window must be shown,
// with its theme applied.
QStringList Problems(QWidget* window);

// The same check on every top-level widget shown now.
QStringList ProblemsOfShownWindows();

} // namespace LookCheck
