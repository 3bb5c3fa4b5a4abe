/*
 * Finds the media files that cannot be used where the story places them, reports them, and hides
 * the parts that use them. fileChanged notices a file whose opening has just ended, resolve
 * classifies it, and onFileFailed records it in errors. A posted call to showErrorNotification
 * then shows either a single warning (sound used as a clip) or adds the file to one shared list
 * dialog. When that dialog finishes, showFinished handles every pending error. While other files
 * are still opening, later failures are handled at once and no new dialog appears.
 */
#include "application/dialogs/ImportErrorHandler.h"

#include "application/dialogs/ImportErrorDialog.h"
#include "application/util/Dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ImportErrorHandler", text);
}

} // namespace

ImportErrorHandler::ImportErrorHandler(QWidget* parent)
    : Message::Details::Agent("ImportErrorHandler")
    , QObject(parent)
{
}

ImportErrorHandler::~ImportErrorHandler() = default;

void ImportErrorHandler::setStory(const Story::Object* newStory)
{
    story = newStory;
}

ImportErrorHandler::ErrorType ImportErrorHandler::resolve(const Media::File* file) const
{
    if (!file)
        return NoError;
    if (story) {
        // Only the first clip part that uses the file decides. With video tracks the loop breaks
        // and the music check follows. With only audio tracks the result is AudioAsClip, and with
        // no tracks at all it is ClipWithoutTracks.
        for (const Story::Part* part : story->parts) {
            if (!part || part->file != file)
                continue;
            if (!file->videoTracks.empty())
                break;
            return file->audioTracks.empty() ? ClipWithoutTracks : AudioAsClip;
        }
        for (const Story::Part* part : story->audioParts) {
            if (!part || part->file != file)
                continue;
            if (file->audioTracks.empty())
                return MusicWithoutAudio;
            break;
        }
    }
    // A file that no part uses wrongly still counts as an error when its opening failed.
    return file->isFailed ? OpenFailed : NoError;
}

bool ImportErrorHandler::openingInProgress() const
{
    // The media controller leaves isOpening set once a file has opened or
    // failed: only a file with neither outcome yet is still opening.
    for (const auto& known : Message::View<Media::File>::knownRecords()) {
        const Media::File* file = known.first;
        // knownRecords pairs each record pointer with other data; only the record in first is read
        // here.
        if (file->isOpening && !file->isOpened && !file->isFailed)
            return true;
    }
    return false;
}

void ImportErrorHandler::fileChanged(const Media::File* file, const Media::File* old)
{
    // Both flags compare with the previous record, so a file is reported once, on the change that
    // ends its opening. Later changes to a file that has already failed leave both false.
    const bool newlyFailed = file->isFailed && old->isOpening && !old->isFailed;
    const bool newlyOpened = file->isOpened && old->isOpening && !old->isOpened;
    const ErrorType type = resolve(file);
    if ((newlyFailed || newlyOpened) && type != NoError)
        onFileFailed(file, type);
    // Silent handling ends once nothing is opening any more, except on a change that resolves to
    // AudioAsClip, which leaves it as it is.
    if (!openingInProgress() && handleSilently && type != AudioAsClip)
        handleSilently = false;
}

void ImportErrorHandler::fileRemoved(const Media::File* file)
{
    // Dropping the pending error keeps a later posted notification or handleAll from touching the
    // removed file.
    errors.remove(file);
}

void ImportErrorHandler::onFileFailed(const Media::File* file, ErrorType type)
{
    if (type == NoError)
        return;
    // A second failure of the same file replaces its recorded type rather than adding an entry.
    errors[file] = type;
    if (handleSilently) {
        handleError(file);
        return;
    }
    // After the current delivery, so the failures of one import gather in one dialog.
    QTimer::singleShot(0, this, [this, file]() { showErrorNotification(file); });
}

void ImportErrorHandler::showErrorNotification(const Media::File* file)
{
    // The error may already have been handled, or the file removed, before this posted call runs.
    if (!errors.contains(file))
        return;
    const ErrorType type = errors.value(file);
    if (type == AudioAsClip) {
        const QString name = file->path ? QFileInfo(*file->path).fileName() : QString();
        Dialog::showWarning(tr("Invalid file type"),
                            tr("Cannot add the audio file '%1' to the project. If you want to use it as a "
                               "background audio, please use the 'Audio' tab. The file will be removed from the "
                               "project.")
                                .arg(name));
        // The warning is its own message; the file is handled straight after it, without the list
        // dialog.
        handleError(file);
        return;
    }
    if (!dialog) {
        // One dialog gathers every failure until it closes. Later notifications only add rows,
        // because exec runs only while the dialog is not visible yet. parent() is the widget given
        // to the constructor.
        dialog = new ImportErrorDialog(qobject_cast<QWidget*>(parent()));
        connect(dialog, &QDialog::finished, this, &ImportErrorHandler::showFinished);
    }
    dialog->addFile(file);
    if (!dialog->isVisible())
        dialog->exec();
}

void ImportErrorHandler::showFinished()
{
    // Files still opening when the user closes the dialog will fail into this same batch silently,
    // instead of opening a new dialog.
    handleSilently = openingInProgress();
    // deleteLater, because finished is emitted from inside the dialog's own code.
    if (dialog)
        dialog->deleteLater();
    dialog = nullptr;
    handleAll();
}

void ImportErrorHandler::handleAll()
{
    // keys() returns a copy, so handleError removing entries does not disturb the loop.
    for (const Media::File* file : errors.keys())
        handleError(file);
}

void ImportErrorHandler::hideParts(const std::deque<const Story::Part*>& parts, const Media::File* file)
{
    for (const Story::Part* part : parts) {
        if (!part || part->file != file)
            continue;
        // Every part that uses the file gets a change request that sets isVisible to false.
        Message::View<Story::Part>::SetterChain chain = Message::View<Story::Part>::change(part);
        chain->isVisible = false;
    }
}

void ImportErrorHandler::handleError(const Media::File* file)
{
    if (!errors.contains(file))
        return;
    const ErrorType type = errors.value(file);
    // Copies: each request is delivered at once and may change the lists.
    if (story && (type == ClipWithoutTracks || type == AudioAsClip || type == OpenFailed)) {
        const std::deque<const Story::Part*> parts = story->parts;
        hideParts(parts, file);
    }
    // A file without any track cannot be music either.
    if (story && (type == MusicWithoutAudio || type == OpenFailed || type == ClipWithoutTracks)) {
        const std::deque<const Story::Part*> parts = story->audioParts;
        hideParts(parts, file);
    }
    // The error is cleared even without a story, so the same file is never handled twice.
    errors.remove(file);
}
