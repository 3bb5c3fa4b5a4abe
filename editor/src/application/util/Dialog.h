#pragma once

// The editor's modal questions and warnings, and the file-information
// window. Each runs modally over the active window and returns the answer.

#include <QString>

namespace Media {
class File;
}

namespace Dialog {

// The answer to the missing-file question.
enum MissingFileAnswer
{
    abort = 0,
    skip = 1,
    browse = 2
};

// False when the user cancelled; `save` tells whether to save first.
bool alertModifiedProject(bool& save);
bool alertOverwrite(QString name);
// `older`: the project was saved after the session's autosave.
bool alertRestoreSession(bool older = false);
int alertMissingFile(QString name, QString location);
void showWarning(QString title, QString text);

void showFileInfo(const Media::File* file);

} // namespace Dialog
