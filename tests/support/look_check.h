// A look check over any window's widget tree, for the windows and dialogs of
// both programs: texts are whole, icons and controls are drawn, check box
// indicators show, nothing lies outside the window, greyed-out menu entries
// look greyed out. Each tab of the window's tab widgets is visited in turn,
// and each menu of the window (the window itself when it is one).
#pragma once

#include <QStringList>

class QWidget;

namespace LookCheck {

// Each problem reads "<window>: <widget>: <what>". The window must be shown,
// with its theme applied.
QStringList Problems(QWidget* window);

// The same check on every top-level widget shown now.
QStringList ProblemsOfShownWindows();

// Texts of the window that a shown window standing over it (one it opened,
// directly or through another) covers in part: a few letters peeking out
// beside it, or words its edge cuts. A text wholly hidden or wholly clear is
// fine. Each problem reads "<window>: <widget>: <what>".
QStringList CoveredTexts(QWidget* window);

} // namespace LookCheck
