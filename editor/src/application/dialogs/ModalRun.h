#pragma once

// How the editor's dialogs run modally, with one test hook that answers
// them without a person.

#include <functional>

class QDialog;

namespace Dialogs {

// While set, every dialog run through runModal is handed to the answerer
// once the dialog's own loop runs; a dialog it leaves open is rejected.
typedef std::function<void(QDialog& dialog)> Answerer;
void setTestAnswerer(Answerer answerer);

// Runs `loop` (the dialog's own exec) and returns its result.
int runModal(QDialog& dialog, const std::function<int()>& loop);

} // namespace Dialogs
