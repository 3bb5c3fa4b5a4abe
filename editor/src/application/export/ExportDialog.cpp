/*
 * Drives one export from the dialog. The constructor wires the preset and destination providers to
 * the form, and each tab, one per preset tag, selects its tag in the preset provider. The display
 * slots refresh the project settings, the preset's settings, the size estimate and the published
 * export state whenever the story, its video or audio, or the preset changes. exec publishes a
 * freshly reset export state record before the modal run. accept checks the name, the folder, the
 * preset and the target file and asks before overwriting; it then commits both providers' choices,
 * and runExport writes the movie through a replacing file under the progress dialog and shows the
 * result dialog.
 */
#include "application/export/ExportDialog.h"

#include "Composition/Object.h"
#include "Media/File.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/DestinationProvider.h"
#include "application/export/ExportDialogForm.h"
#include "application/export/ExportResultDialog.h"
#include "application/export/PresetProvider.h"
#include "application/export/TranscodingDialog.h"
#include "application/util/CleanPath.h"
#include "application/util/Dialog.h"
#include "application/util/Filesystem.h"
#include "application/util/Format.h"
#include "application/util/Workaround.h"

#include <Zolvex/Conf/PresetTags>
#include <Zolvex/Core/ReplacingFile>
#include <Zolvex/Util/Utils.h>

#include <memory>

#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>

// Q_INIT_RESOURCE must be expanded outside any namespace, hence a file-level function; the static
// local makes the registration happen once per process, however many dialogs are built.
static void initDialogPictures()
{
    // The settings button's picture the theme names lives in the library's
    // resources, which a static library links in only when asked for.
    static const bool done = [] {
        Q_INIT_RESOURCE(dialogs);
        return true;
    }();
    (void)done;
}

// The order matters: the form must exist before the providers get their combo boxes. The tabs must
// exist before retranslate, which names them and selects the current tab's preset tag.
ExportDialog::ExportDialog(QWidget* parent)
    : Message::Details::Agent("ExportDialog")
    , QDialog(parent)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , ui(new Ui_ExportDialog)
{
    initDialogPictures();
    ui->setupUi(this);
    QPushButton* ok = ui->exportButtonBox->button(QDialogButtonBox::Ok);
    ok->setProperty("styleHint", QStringLiteral("activeButton"));
    // A dynamic property change is not seen by a style sheet until the widget is repolished, so
    // the new styleHint only takes effect after unpolish and polish.
    style()->unpolish(ok);
    style()->polish(ok);
    if (QTabBar* bar = ui->tabWidget->findChild<QTabBar*>())
        bar->setExpanding(true);
    // Keeping the frame's room when hidden lets ControlsAside hide it during an export without the
    // dialog shrinking or its layout jumping.
    QSizePolicy keepRoom = ui->globalFrame->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    ui->globalFrame->setSizePolicy(keepRoom);
    Workaround::Ui::apply(this);
    presetProvider = new Export::PresetProvider(this);
    presetProvider->setComboBox(ui->preset);
    destinationProvider = new Export::DestinationProvider(this);
    destinationProvider->setComboBox(ui->destination);
    // String-based connections are checked only at run time; a renamed signal or slot fails
    // silently with a warning instead of at compile time.
    connect(presetProvider, SIGNAL(presetChanged()), this, SLOT(displayPresetSettings()));
    connect(ui->browse, SIGNAL(clicked()), destinationProvider, SLOT(browse()));
    connect(ui->projectSettingsButton, SIGNAL(clicked()), this, SIGNAL(projectSettingsRequested()));
    createTabs();
    retranslate();
}

// The export state record is withdrawn if still published, so no observer keeps a pointer to
// exportState once this dialog is gone.
ExportDialog::~ExportDialog()
{
    delete presetProvider;
    delete destinationProvider;
    delete ui;
    if (Story::ExportStateView::RecordView::knows(&exportState))
        Story::ExportStateView::RecordView::doRemove(&exportState);
}

// A null story is ignored. The story itself converts to a video and an audio source and is the
// fallback; a composition's own video or audio takes precedence when set. The observed checks keep
// the same source from being observed twice when setStory is called again.
void ExportDialog::setStory(const Story::Object* s)
{
    if (!s)
        return;
    storyObserve(s);
    const Media::Video* video = s;
    const Media::Audio* audio = s;
    if (s->storyComposition) {
        video = s->storyComposition->video ? s->storyComposition->video : video;
        audio = s->storyComposition->audio ? s->storyComposition->audio : audio;
    }
    if (!videoIsObserved(video))
        videoObserve(video);
    if (!audioIsObserved(audio))
        audioObserve(audio);
}

const Story::Object* ExportDialog::story() const
{
    // The exported story is the first record this view knows, not a stored pointer; it is null
    // until setStory has observed one.
    const auto& known = Story::Details::ObjectViewBase::RecordView::knownRecords();
    return known.empty() ? nullptr : known.begin()->first;
}

const Composition::Object* ExportDialog::composition() const
{
    const Story::Object* s = story();
    return s ? s->storyComposition : nullptr;
}

void ExportDialog::createTabs()
{
    // The tags are copied, and each page is an empty widget that carries its raw tag in the "tag"
    // property, because the tab text is localized and cannot be mapped back. The currentChanged
    // connection is made only after the initial index is set, so building the tabs never calls
    // displayTab; retranslate does that once at the end of the constructor.
    const std::vector<std::string> tags = presetProvider->tags;
    for (const std::string& tag : tags) {
        QWidget* page = new QWidget(this);
        QVBoxLayout* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setProperty("tag", Zolvex::Util::Utf8ToQString(tag));
        ui->tabWidget->addTab(page, presetProvider->localizeTag(tag));
    }
    const auto it = std::find(tags.begin(), tags.end(), presetProvider->selectedTag);
    if (it != tags.end())
        ui->tabWidget->setCurrentIndex(static_cast<int>(it - tags.begin()));
    connect(ui->tabWidget, SIGNAL(currentChanged(int)), this, SLOT(displayTab(int)));
}

void ExportDialog::retranslate()
{
    // Tab texts are rebuilt from each page's stored tag, so a language change relabels every tab
    // without losing which tag it stands for.
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        ui->tabWidget->setTabText(i, presetProvider->localizeTag(
                                         Zolvex::Util::QStringToUtf8(ui->tabWidget->widget(i)->property("tag").toString())));
    displayTab(ui->tabWidget->currentIndex());
    QPushButton* ok = ui->exportButtonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = ui->exportButtonBox->button(QDialogButtonBox::Cancel);
    ok->setToolTip(tr("Start saving the project"));
    cancel->setToolTip(tr("Get back to editing"));
    ok->setText(tr("Start"));
}

void ExportDialog::displayTab(int index)
{
    // widget returns null for an index of -1, which currentIndex gives when there are no tabs;
    // nothing is selected then.
    QWidget* page = ui->tabWidget->widget(index);
    if (!page)
        return;
    presetProvider->selectTag(Zolvex::Util::QStringToUtf8(page->property("tag").toString()));
}

void ExportDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The form's own texts change at once. retranslate is queued with a zero timeout, so it
        // runs from the event loop after this language change event has been handled.
        ui->retranslateUi(this);
        QTimer::singleShot(0, this, SLOT(retranslate()));
    }
}

void ExportDialog::rescale()
{
    // The fixed-size constraint is lifted so adjustSize can pick the new size hint, the dialog is
    // recentred over its parent, and then the size is fixed again so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    adjustSize();
    adjustPosition(parentWidget());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void ExportDialog::showEvent(QShowEvent* event)
{
    // Sizing happens before the base class shows the dialog. Both display calls come after because
    // they return early while the dialog is not visible.
    rescale();
    QDialog::showEvent(event);
    displayProjectSettings();
    displayPresetSettings();
}

void ExportDialog::showExportSettingsHelp()
{
    QToolTip::showText(QCursor::pos(),
                       tr("Your video will be saved with the same parameters as set for your project.\nIf you want "
                          "to use other settings for your video adjust the project settings."),
                       ui->exportSettingsHelpButton);
}

void ExportDialog::setProjectName(QString name)
{
    // The name is only preset while the dialog is hidden, so a name the user is typing is never
    // overwritten.
    if (!isVisible())
        ui->name->setText(name);
}

void ExportDialog::displayProjectSettings()
{
    const Composition::Object* c = composition();
    if (!isVisible() || !c)
        return;
    ui->projectSettings->setText(Format::projectSettings(c->video, c->audio));
}

// Does nothing while hidden or without a composition; showEvent refreshes it on the next show.
void ExportDialog::displayPresetSettings()
{
    const Composition::Object* c = composition();
    if (!isVisible() || !c)
        return;
    const Media::Video* v = c->video;
    const Media::Audio* a = c->audio;
    const Zolvex::Conf::IPresetConstPtr preset = presetProvider->preset();
    ui->exportSettingsHelpButton->setVisible(preset && presetProvider->presetHasSAISettings());
    ui->exportSettingsHelpButton->setToolTip(
        tr("Part of the output format follows the project settings"));

    // The range sums the video and audio bitrates. lower and upper are equal when the preset fixes
    // both rates, and that case shows a single size instead of a span.
    Export::BitrateRange rates = presetProvider->bitrate(v);
    rates += presetProvider->bitrate(a);
    const long long lower = rates.first, upper = rates.second;
    const bool hasVideo = presetProvider->videoExists(v);
    const bool hasAudio = presetProvider->audioExists(a);
    if (hasVideo && hasAudio)
        ui->exportSettings->setText(
            Format::projectSettings(presetProvider->frameInfo(v), presetProvider->sampleInfo(a)));
    else if (hasVideo)
        ui->exportSettings->setText(Format::videoSettings(presetProvider->frameInfo(v)));
    else if (hasAudio)
        ui->exportSettings->setText(Format::audioSettings(presetProvider->sampleInfo(a), lower, upper));

    // The range is divided by 1000 with integer division, so for example from 0 to 90500 gives
    // secs 90. With an upper bitrate of 8,000,000, size gives 8,000,000 × 90 / 8 = 90,000,000,
    // which is shown as the estimate. Without a range, secs is 0 and every size is 0.
    const long long secs = c->range ? (c->range->to - c->range->from) / 1000 : 0;
    auto size = [secs](long long bitrate) { return bitrate * secs / 8; };
    if (lower == upper)
        ui->fileSize->setText(Zolvex::Util::FormatFileSize(static_cast<unsigned long long>(size(upper)), -1));
    else
        ui->fileSize->setText(QStringLiteral("%1 - %2").arg(
            Zolvex::Util::FormatFileSize(static_cast<unsigned long long>(size(lower)), -1),
            Zolvex::Util::FormatFileSize(static_cast<unsigned long long>(size(upper)), -1)));

    // The record is published only between exec and its removal; outside that window the display
    // is updated but no observer is told.
    if (!Story::ExportStateView::RecordView::knows(&exportState))
        return;
    auto chain = Story::ExportStateView::RecordView::change(&exportState);
    chain->estimatedSize = size(upper);
    chain->presetId = preset ? preset->GetId() : std::string();
    chain->formatId = preset ? preset->GetContainer() : std::string();
    std::string videoCodec, audioCodec;
    // Only the first video stream and the first audio stream that carry a codec id are taken. A
    // later stream of the same type is skipped once its target is filled. Streams of any other
    // type are skipped before their target reference is used.
    for (std::size_t i = 0; preset && i < preset->GetStreamCount(); ++i) {
        const std::string type = preset->GetStreamType(i);
        const Zolvex::Core::Property& stream = preset->GetStreamAt(i);
        const bool video = type == Zolvex::Conf::IPreset::STREAM_TYPE_VIDEO;
        const bool audio = type == Zolvex::Conf::IPreset::STREAM_TYPE_AUDIO;
        std::string& target = video ? videoCodec : audioCodec;
        if ((!video && !audio) || !target.empty())
            continue;
        const std::string& key =
            video ? Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC : Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC;
        const auto codec = stream.FindChild(key);
        if (codec == stream.end())
            continue;
        const auto id = codec->FindChild(Zolvex::Conf::CodecTags::TAG_CODEC_ID);
        if (id != codec->end() && id->HasValue())
            target = id->GetString();
    }
    chain->videoCodecId = videoCodec;
    chain->audioCodecId = audioCodec;
    // Without a video stream, width and height are published from a default FrameInfo.
    const Zolvex::Conf::FrameInfo frame = hasVideo ? presetProvider->frameInfo(v) : Zolvex::Conf::FrameInfo();
    chain->width = static_cast<int>(frame.width);
    chain->height = static_cast<int>(frame.height);
}

void ExportDialog::updateSettings()
{
    destinationProvider->load();
}

// Any record left from an earlier run is withdrawn, and every field is reset before the new record
// is published. Observers therefore never see a previous export's progress, error or codecs under
// the new run.
int ExportDialog::exec()
{
    if (Story::ExportStateView::RecordView::knows(&exportState))
        Story::ExportStateView::RecordView::doRemove(&exportState);
    exportState.story = nullptr;
    exportState.isStarted = exportState.isFinished = exportState.isAborted = exportState.isFailed = false;
    exportState.presetId.clear();
    exportState.formatId.clear();
    exportState.videoCodecId.clear();
    exportState.audioCodecId.clear();
    exportState.errorMessage.clear();
    exportState.progress = 0.0;
    exportState.width = exportState.height = 0;
    exportState.estimatedSize = exportState.elapsedTime = 0;
    {
        // The chain publishes the record, and its story is set inside the block, so the assignment
        // is complete when the chain ends at the closing brace.
        Story::ExportStateView::RecordView::SetterChain chain(this, &exportState, true);
        chain->story = story();
    }
    return Dialogs::runModal(*this, [this]() { return QDialog::exec(); });
}

// Returns true as soon as one of the story's parts has a file with an audio track; parts without a
// file are skipped.
bool ExportDialog::projectHasAudio() const
{
    const Story::Object* s = story();
    if (!s)
        return false;
    for (const Story::Part* part : s->parts)
        if (part && part->file && !part->file->audioTracks.empty())
            return true;
    return false;
}

void ExportDialog::showError(const QString& text)
{
    // The error label's "format" property, set by the form's retranslateUi, wraps the text in a
    // rich-text paragraph; an empty text clears the label.
    ui->error->setText(text.isEmpty() ? QString() : ui->error->property("format").toString().arg(text));
}

// The checks run in order and each runs only while no earlier one failed, except the audio-only
// check, which always runs. createPath may create the destination folder even if a later check
// then fails.
void ExportDialog::accept()
{
    const QString name = ui->name->text();
    const QString folder = destinationProvider->path();
    const Zolvex::Conf::IPresetConstPtr preset = presetProvider->preset();
    const Composition::Object* c = composition();
    QString error;
    if (name.isEmpty())
        error = tr("Output name can not be empty");
    if (error.isEmpty() && folder.isEmpty())
        error = tr("Output path can not be empty");
    if (error.isEmpty())
        error = destinationProvider->createPath();
    if (error.isEmpty() && !preset)
        error = tr("No preset selected");
    if (!projectHasAudio() && !presetProvider->videoExists(c ? c->video : nullptr))
        error = tr("Cannot export project without audio to the audio only format");
    showError(error);
    if (!error.isEmpty())
        return;

    // The file is the folder, the platform separator, the name and the preset's default extension.
    // For example, "/home/u/Movies" with the name "Trip" and the extension "mp4" gives
    // "/home/u/Movies/Trip.mp4" before cleaning.
    const QString path = Filesystem::cleanPath(QStringLiteral("%1%2%3.%4").arg(
        folder, QString(QDir::separator()), name, Zolvex::Util::Utf8ToQString(preset->GetDefaultFileExtension())));
    // The export reads the story's clips while it writes.
    if (isStoryInput(path)) {
        showError(tr("The file \"%1\" is used in this project and cannot be replaced by the export. Please choose "
                     "another name.")
                      .arg(QFileInfo(path).fileName()));
        ui->name->setFocus();
        return;
    }
    // A folder is never replaced: told now, not once the movie is done.
    if (QFileInfo(path).isDir()) {
        showError(tr("\"%1\" is a folder. Please choose another name.").arg(QFileInfo(path).fileName()));
        ui->name->setFocus();
        return;
    }
    // What the user agrees to replace is the file there now, not whatever
    // has the name when the movie is complete.
    const Held agreed = Zolvex::Core::ReplacingFile::WhatIsAt(Zolvex::ioPath(Zolvex::Util::QStringToUtf8(path)));
    if (QFileInfo::exists(path) && !Dialog::alertOverwrite(QFileInfo(path).fileName())) {
        ui->name->setFocus();
        return;
    }
    // The folder and preset are remembered only once every check has passed and the user has
    // agreed, whether or not the export then succeeds.
    destinationProvider->commit();
    presetProvider->commit();
    runExport(path, agreed);
}

// Two paths match when their absolute paths are equal, or when both resolve to the same canonical
// path, which catches links. canonicalFilePath is empty for a file that does not exist, and the
// empty check keeps two missing files from matching. Both video parts and audio parts are checked.
bool ExportDialog::isStoryInput(const QString& path) const
{
    const Story::Object* s = story();
    if (!s)
        return false;
    const QFileInfo target(path);
    const QString canonical = target.canonicalFilePath();
    const auto same = [&](const Story::Part* part) {
        if (!part || !part->file || !part->file->path)
            return false;
        const QFileInfo input(*part->file->path);
        return input.absoluteFilePath() == target.absoluteFilePath()
            || (!canonical.isEmpty() && input.canonicalFilePath() == canonical);
    };
    for (const Story::Part* part : s->parts)
        if (same(part))
            return true;
    for (const Story::Part* part : s->audioParts)
        if (same(part))
            return true;
    return false;
}

// All three flags are set together, so observers see a finished, failed run even though the
// transcoder never started or its result was overridden.
void ExportDialog::markFailed(const QString& message)
{
    if (!Story::ExportStateView::RecordView::knows(&exportState))
        return;
    auto chain = Story::ExportStateView::RecordView::change(&exportState);
    chain->isStarted = chain->isFinished = chain->isFailed = true;
    chain->errorMessage = message.toStdString();
}

namespace {

// While the progress and result boxes stand over the export dialog, its own
// controls step aside (their room kept): nothing of them peeks out beside a
// box or is cut by it, and the boxes' buttons are the only ones to press.
class ControlsAside
{
public:
    // Hides on construction and shows again on destruction, so the controls come back on every
    // return from runExport, including the early return after a cancel.
    explicit ControlsAside(QWidget* controls)
        : controls(controls)
    {
        controls->hide();
    }
    ~ControlsAside() { controls->show(); }

private:
    QWidget* controls;
};

} // namespace

// The loop repeats until a commit succeeds or the user refuses. When the path now holds something
// and it is a folder, or the user declines to overwrite it, the loop gives up on the name.
// Otherwise it commits only if the path still holds what was just asked about; a failed commit
// refreshes found with what is there now, and the user is asked again about that.
QString ExportDialog::commitAfterTheNameWasTaken(Zolvex::Core::ReplacingFile& file, const QString& path, Held found)
{
    for (;;) {
        // A folder that came is not the user's to replace: the next free name.
        if (found.exists && (QFileInfo(path).isDir() || !Dialog::alertOverwrite(QFileInfo(path).fileName())))
            break;
        const Held asked = found;
        if (file.CommitIfStill(asked, &found))
            return path;
    }
    // Numbered beside the hidden file, where a rename can take it. The name
    // is the user's text, never a format.
    const QFileInfo chosen(path);
    // The multi-argument arg substitutes all three values in one pass, so a name containing "%1"
    // is not expanded again. For example, "clip.v2.mp4" with n = 3 gives "clip.v2_3.mp4".
    const Zolvex::ioPath saved = file.CommitUnderFreeName([&](int n) {
        return Zolvex::Util::QStringToUtf8(
            QStringLiteral("%1_%2.%3").arg(chosen.completeBaseName(), QString::number(n), chosen.suffix()));
    });
    return Zolvex::Util::Utf8ToQString(saved.utf8string());
}

void ExportDialog::runExport(const QString& path, const Held& agreed)
{
    // outputPath is set before the run so lastOutputPath reports it even if the run ends early; it
    // is set again once the final name is known.
    outputPath = path;
    QString savedPath = path;
    bool succeeded = false;
    QString errorText;
    ControlsAside aside(ui->globalFrame);
    // The movie is written beside the chosen file and takes its place only
    // when complete: a cancelled or failed run leaves an existing file as it was.
    std::unique_ptr<Zolvex::Core::ReplacingFile> target;
    // A failing ReplacingFile construction leaves target null. The transcoding block is then
    // skipped and the result dialog reports the failure.
    try {
        target.reset(new Zolvex::Core::ReplacingFile(Zolvex::ioPath(Zolvex::Util::QStringToUtf8(path))));
    } catch (const boost::exception& e) {
        errorText = tr("Can not create output file: %1")
                        .arg(QString::fromStdString(Zolvex::GetDescription(e)))
                        .toHtmlEscaped();
        markFailed(errorText);
    }
    if (target) {
        // Outlive the finisher's thread, which the progress dialog waits for.
        bool taken = false;
        Held found;
        TranscodingDialog transcoding(&exportState, this);
        Export::Transcoder::Data data;
        data.composition = composition();
        data.outputPath = Zolvex::Util::Utf8ToQString(target->GetPath().utf8string());
        data.presetProvider = presetProvider;
        // The complete movie takes the chosen file's place off the GUI thread.
        Zolvex::Core::ReplacingFile* file = target.get();
        // A file that took the name while the movie was written is asked
        // about afterwards, here on the GUI thread.
        transcoding.setFinisher([file, agreed, &taken, &found]() {
            try {
                // CommitIfStill returns false when the path no longer holds what the user agreed
                // to. That sets taken, and found describes what is there instead. An exception
                // becomes escaped error text for the result dialog.
                taken = !file->CommitIfStill(agreed, &found);
                return QString();
            } catch (const boost::exception& e) {
                return QString::fromStdString(Zolvex::GetDescription(e)).toHtmlEscaped();
            }
        });
        transcoding.start(data);
        succeeded = transcoding.succeeded();
        errorText = transcoding.errorText();
        // Cancelled: no result dialog.
        if (transcoding.result() != QDialog::Accepted && succeeded)
            return;
        // Only a successful movie whose name was taken goes through the second round of questions.
        // A failed commit there turns the run into a failure.
        if (succeeded && taken) {
            try {
                savedPath = commitAfterTheNameWasTaken(*target, path, found);
            } catch (const boost::exception& e) {
                succeeded = false;
                errorText = QString::fromStdString(Zolvex::GetDescription(e)).toHtmlEscaped();
                markFailed(errorText);
            }
        }
    }
    // A complete movie that could not take a name is kept, and named here.
    if (target && !target->KeptAt().utf8string().empty())
        savedPath = Zolvex::Util::Utf8ToQString(target->KeptAt().utf8string());
    // The replacing file is released before the result dialog, so whatever it does on destruction
    // is done before the user is told the outcome.
    target.reset();
    outputPath = savedPath;
    ExportResultDialog result(this);
    result.setResult(succeeded ? ExportResultDialog::Success : ExportResultDialog::Failure);
    result.setErrorDescription(errorText);
    result.setOutputFileName(QFileInfo(savedPath).fileName());
    result.setOutputFolder(QFileInfo(savedPath).absolutePath());
    // The taken name is shown only when the movie ended up under a different file than the one
    // chosen.
    if (savedPath != path)
        result.setTakenName(QFileInfo(path).fileName());
    if (result.exec() == QDialog::Accepted && result.openDirectorySelected())
        Filesystem::showFile(savedPath, parentWidget());
    // The export dialog closes only after a success; after a failure it stays open so the user can
    // change the settings and try again.
    if (succeeded)
        QDialog::accept();
}

// The displays are refreshed only when the changed story has a composition; both display slots
// return early without one anyway.
void ExportDialog::storyChanged(const Story::Object* s, const Story::Object*)
{
    if (s && s->storyComposition) {
        displayProjectSettings();
        displayPresetSettings();
    }
}

void ExportDialog::videoChanged()
{
    displayProjectSettings();
    displayPresetSettings();
}

void ExportDialog::audioChanged()
{
    displayProjectSettings();
    displayPresetSettings();
}

// Withdrawing the record keeps observers from following an export state whose story is gone.
void ExportDialog::storyRemoved(const Story::Object*)
{
    if (Story::ExportStateView::RecordView::knows(&exportState))
        Story::ExportStateView::RecordView::doRemove(&exportState);
}
