/*
 * Modal message boxes the editor shows, plus a dialog with file details. Each box is parented to
 * the active window and carries the fixed-size dialog flags. Each function builds its box, runs
 * it, and turns the button clicked into its return value.
 */
#include "application/util/Dialog.h"

#include "application/util/Format.h"

#include "Media/File.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Conf/LayoutRecord>
#include <Zolvex/Gui/FileInfoDialog.h>
#include <Zolvex/Util/Utils.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QObject>
#include <QPushButton>

namespace Dialog {

namespace {

// Dialog window with the fixed-size hint, shared by every box here.
const Qt::WindowFlags boxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

} // namespace

// Returns false only for Cancel. save is true only for Save, so a true return with save false
// means the user chose not to save.
bool alertModifiedProject(bool& save)
{
    Zolvex::App::AlertBox box(Zolvex::App::AlertBox::Question, QObject::tr("Save project"),
                              QObject::tr("Warning! Current project is not saved. Save project before operation?"),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                              QApplication::activeWindow(), boxFlags);
    box.button(QMessageBox::Discard)->setText(QObject::tr("Don't save"));
    const QMessageBox::StandardButton answer = box.Exec();
    save = answer == QMessageBox::Save;
    return answer != QMessageBox::Cancel;
}

// True only when Yes is chosen.
bool alertOverwrite(QString name)
{
    return Zolvex::App::AlertBox::Exec(Zolvex::App::AlertBox::Question, QObject::tr("File exists"),
                                       QObject::tr("File \"%1\" already exists. Overwrite it?").arg(name),
                                       QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow(), boxFlags)
        == QMessageBox::Yes;
}

// older picks the text for a project saved after the session ended. Yes is the default button and
// the only answer that returns true.
bool alertRestoreSession(bool older)
{
    const QString text = older
        ? QObject::tr("Your last editing session ended unexpectedly. The project was saved after it, perhaps by "
                      "another editor, but the session may hold work the project lacks. Do you want to restore it?")
        : QObject::tr("Your last editing session ended unexpectedly. Do you want to restore it?");
    Zolvex::App::AlertBox box(Zolvex::App::AlertBox::Question, QObject::tr("Recover editing session"), text,
        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow(), boxFlags);
    box.setDefaultButton(QMessageBox::Yes);
    return box.Exec() == QMessageBox::Yes;
}

// Returns Dialog::browse or Dialog::abort for those buttons, and Dialog::skip for anything else,
// including Skip and closing the box without a click. All three buttons share AcceptRole, so any
// of them closes the box.
int alertMissingFile(QString name, QString location)
{
    Zolvex::App::AlertBox box(
        Zolvex::App::AlertBox::Question, QObject::tr("Can't open the file"),
        QObject::tr("Could not find the file %1 at the specified location: %2. The file may have been moved or "
                    "deleted. Click Browse to find the file at its new location.")
            .arg(name, location),
        QMessageBox::NoButton, QApplication::activeWindow(), boxFlags);
    QPushButton* browse = box.addButton(QObject::tr("Browse"), QMessageBox::AcceptRole);
    QPushButton* skipButton = box.addButton(QObject::tr("Skip"), QMessageBox::AcceptRole);
    QPushButton* abortButton = box.addButton(QObject::tr("Abort"), QMessageBox::AcceptRole);
    Q_UNUSED(skipButton);
    box.Exec();
    if (box.clickedButton() == browse)
        return Dialog::browse;
    if (box.clickedButton() == abortButton)
        return Dialog::abort;
    return Dialog::skip;
}

void showWarning(QString title, QString text)
{
    Zolvex::App::AlertBox box(Zolvex::App::AlertBox::Warning, title, text, QMessageBox::Ok,
                              QApplication::activeWindow(), boxFlags);
    // The text is shown as rich text, so markup in it is rendered.
    box.setTextFormat(Qt::RichText);
    box.Exec();
}

// Shows the name, the format, and details of the first video track and the first audio track. A
// null file shows nothing, and a file without a path gets an empty name.
void showFileInfo(const Media::File* file)
{
    if (!file)
        return;
    const QString name = file->path ? QFileInfo(*file->path).fileName() : QString();
    Zolvex::Gui::FileInfoDialog dialog(name, QApplication::activeWindow(), true);
    dialog.setFileFormatName(Zolvex::Util::Utf8ToQString(file->format));
    if (!file->videoTracks.empty() && file->videoTracks.front()) {
        const Media::File::Track::Video* track = file->videoTracks.front();
        dialog.setVideoCodecName(Zolvex::Util::Utf8ToQString(track->codecId));
        dialog.setVideoGeometry(QSize(track->width, track->height));
        dialog.setVideoAspectRatio(QSize(track->aspectX, track->aspectY));
        dialog.setVideoDuration(Format::msToQTime(track->length));
        // A track without a rate reads 0 rather than dividing by zero.
        dialog.setVideoFrameRate(track->frameRateD ? double(track->frameRateN) / double(track->frameRateD) : 0.0);
        dialog.setVideoBitRate(track->bitrate);
    }
    if (!file->audioTracks.empty() && file->audioTracks.front()) {
        const Media::File::Track::Audio* track = file->audioTracks.front();
        dialog.setAudioCodecName(Zolvex::Util::Utf8ToQString(track->codecId));
        // The channel count comes from the layout table entry for the track's channel layout
        // value.
        dialog.setAudioChannelCount(
            Zolvex::Conf::LayoutRecord::Find(static_cast<Zolvex::Conf::ChannelLayout>(track->channelLayout)).channels);
        dialog.setAudioDuration(Format::msToQTime(track->length));
        dialog.setAudioSampleRate(track->sampleRate);
        dialog.setAudioBitRate(track->bitrate);
    }
    dialog.exec();
}

} // namespace Dialog
