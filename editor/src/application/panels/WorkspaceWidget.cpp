/*
 * Runs the three side pages: adding media, the music list with stock tracks and the loop option,
 * and the choice of transitions. The widget keeps pointers to a story and a transition preview and
 * acts on them only while they are observed; edits to the transitions list and the duration stay
 * local until Apply compares them with the story's transitions description and sends one change
 * request. Story notifications come back through transitionsChanged, partsChanged, partChanged and
 * loopAudioChanged to resync the controls, with the updatingSelection flag and signal blocking
 * keeping those updates from being read back as user edits. Each transitions list item holds its
 * preset id in Qt::UserRole and each stock track item holds its file's base name as item data.
 */
#include "application/panels/WorkspaceWidget.h"

#include "application/panels/WorkspaceWidgetForm.h"
#include "application/musiclist/AudioListDelegate.h"
#include "application/musiclist/AudioListModel.h"
#include "libraries/logic/Story/TransitionProvider.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QToolTip>

#include <string>

namespace {

// English base names of the stock tracks, in the same order as the translated names in
// retranslateZolvexSamplesCombobox.
const char* const knownSamples[] = {"Travel", "Adventure", "Romantic", "Mystic"};

QTime durationTime(long long ms)
{
    // Turns milliseconds into a time of day counted from midnight, e.g. 1500 gives 00:00:01.500;
    // the value is narrowed to int and QTime wraps past 24 hours.
    return QTime(0, 0).addMSecs(int(ms));
}

} // namespace

WorkspaceWidget::WorkspaceWidget(QWidget* parent)
    : Message::Details::Agent("WorkspaceWidget")
    , QWidget(parent)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , ui(new Ui_WorkspaceWidget)
{
    // Registers std::string under that name for run-time meta type lookup, next to the
    // Q_DECLARE_METATYPE that lets QVariant hold the transition ids.
    qRegisterMetaType<std::string>("std::string");
    ui->setupUi(this);
    connect(ui->addMediaButton, SIGNAL(clicked()), this, SIGNAL(addFilesRequested()));
    connect(ui->addDirectoryButton, SIGNAL(clicked()), this, SIGNAL(addDirectoryRequested()));
    connect(ui->addAudioButton, SIGNAL(clicked()), this, SIGNAL(addAudioRequested()));
    connect(ui->applyButton, SIGNAL(clicked()), this, SLOT(appllyTransitionsSettings()));

    // The model is parented to the list view that shows it.
    audioModel = new AudioListModel(ui->audioListView);
    // Every row the model inserts gets a persistent editor opened from the delegate.
    connect(audioModel, SIGNAL(rowsInserted(QModelIndex, int, int)), this,
        SLOT(openAudioEditors(QModelIndex, int, int)));
    // The loop controls start disabled in the form and then follow whether the model has any
    // visible item.
    connect(audioModel, SIGNAL(hasVisibleItems(bool)), ui->loopAudioCheckBox, SLOT(setEnabled(bool)));
    connect(audioModel, SIGNAL(hasVisibleItems(bool)), ui->loopAudioLabel, SLOT(setEnabled(bool)));
    ui->audioListView->setModel(audioModel);
    ui->audioListView->setItemDelegate(new AudioListDelegate(this));

    // A zero duration cannot be entered; the smallest is 10 ms.
    ui->transitionDuration->setMinimumTime(QTime(0, 0, 0, 10));
    const TransitionProvider& provider = TransitionProvider::instance();
    // One list item per preset, showing its localized name and holding its id for idOf.
    for (const std::string& id : provider.presetIds()) {
        auto* item = new QListWidgetItem(provider.localizedName(id));
        item->setData(Qt::UserRole, QVariant::fromValue(id));
        ui->transitionsList->addItem(item);
    }
}

WorkspaceWidget::~WorkspaceWidget()
{
    delete ui;
    ui = nullptr;
}

std::string WorkspaceWidget::idOf(const QListWidgetItem* item)
{
    // An item without stored data yields an empty string.
    return item->data(Qt::UserRole).value<std::string>();
}

const Story::Object* WorkspaceWidget::observedStory() const
{
    // Both accessors return null for an object that is set but no longer observed, so callers need
    // a single test.
    return story && storyIsObserved(story) ? story : nullptr;
}

const TransitionPreview::Object* WorkspaceWidget::observedPreview() const
{
    return preview && previewIsObserved(preview) ? preview : nullptr;
}

void WorkspaceWidget::setStory(const Story::Object* newStory)
{
    // Only a still observed story is forgotten.
    if (const Story::Object* old = observedStory())
        storyForget(old);
    story = newStory;
    if (story)
        storyObserve(story);
    // The audio model follows the same story, null included.
    audioModel->setStory(story);
    // updateTransitionsSelection dereferences the story, so it is skipped for null, while the
    // availability update accepts null and then disables the transition controls.
    if (story)
        updateTransitionsSelection(story);
    updateTransitionsAvailability(story);
}

void WorkspaceWidget::setTransitionPreview(const TransitionPreview::Object* newPreview)
{
    if (const TransitionPreview::Object* old = observedPreview())
        previewForget(old);
    preview = newPreview;
    if (preview)
        previewObserve(preview);
}

void WorkspaceWidget::addAudioFiles(QStringList paths)
{
    audioModel->addAudioFiles(paths);
}

void WorkspaceWidget::gotoAddMediaPage()
{
    // Stack indices 0, 1 and 2 are the media, music and transitions pages in the order setupUi
    // adds them; leaving for the media or music page stops any transition preview, while the
    // transitions page keeps it.
    ui->stack->setCurrentIndex(0);
    clearPreviewTransition();
}

void WorkspaceWidget::gotoAddAudioPage()
{
    ui->stack->setCurrentIndex(1);
    clearPreviewTransition();
}

void WorkspaceWidget::gotoTransitionsPage()
{
    ui->stack->setCurrentIndex(2);
}

void WorkspaceWidget::stop()
{
    audioModel->stop();
}

void WorkspaceWidget::setPreviewTransition(const QString* id)
{
    const TransitionPreview::Object* p = observedPreview();
    if (!p)
        return;
    auto chain = Message::View<TransitionPreview::Object>::change(p);
    // Only the pointer goes into the change; a non-null id points at previewId, which outlives
    // this call.
    chain->transitionId = id;
}

void WorkspaceWidget::clearPreviewTransition()
{
    const TransitionPreview::Object* p = observedPreview();
    // A change is sent only when a preview id is set, so switching pages with no preview running
    // sends nothing.
    if (p && p->transitionId)
        setPreviewTransition(nullptr);
}

void WorkspaceWidget::updateTransitionsAvailability(const Story::Object* s)
{
    int count = 0;
    // Counts parts with a file and a story range of positive length; the controls need at least
    // two, e.g. three clips of which one has from equal to to give 2 and enable them.
    if (s)
        for (const Story::Part* part : s->parts)
            if (part->file && part->storyRange && part->storyRange->to - part->storyRange->from > 0)
                ++count;
    updateTransitionsApplyButton();
    ui->transitionsBottomFrame->setEnabled(count >= 2);
}

void WorkspaceWidget::updateTransitionsSelection(const Story::Object* s)
{
    // Each setSelected emits itemSelectionChanged; the flag makes handleTransitionsSelection
    // ignore those, so loading the story's choice neither starts a preview nor re-evaluates Apply
    // per item.
    updatingSelection = true;
    const auto& permitted = s->transitionsDescription.permittedTransitions;
    for (int i = 0; i < ui->transitionsList->count(); ++i) {
        QListWidgetItem* item = ui->transitionsList->item(i);
        item->setSelected(std::find(permitted.begin(), permitted.end(), idOf(item)) != permitted.end());
    }
    updatingSelection = false;
    // When this changes the time, timeChanged re-evaluates the Apply button through
    // changeTransitionsDuration after the flag is already cleared.
    ui->transitionDuration->setTime(durationTime(s->transitionsDescription.maxDuration));
}

void WorkspaceWidget::updateTransitionsApplyButton()
{
    const Story::Object* s = observedStory();
    bool differs = false;
    if (s) {
        const auto& permitted = s->transitionsDescription.permittedTransitions;
        // Apply is enabled when any item's selection differs from the story's permitted list or
        // the shown duration differs from maxDuration; the loop stops at the first difference, and
        // without an observed story Apply stays disabled.
        for (int i = 0; i < ui->transitionsList->count() && !differs; ++i) {
            QListWidgetItem* item = ui->transitionsList->item(i);
            const bool inStory = std::find(permitted.begin(), permitted.end(), idOf(item)) != permitted.end();
            differs = item->isSelected() != inStory;
        }
        if (!differs)
            differs = ui->transitionDuration->time() != durationTime(s->transitionsDescription.maxDuration);
    }
    ui->applyButton->setEnabled(differs);
}

void WorkspaceWidget::handleTransitionsSelection()
{
    if (updatingSelection)
        return;
    updateTransitionsApplyButton();
    updateCurrentTransition();
}

void WorkspaceWidget::updateCurrentTransition()
{
    if (!observedPreview())
        return;
    const QList<QListWidgetItem*> selected = ui->transitionsList->selectedItems();
    // With nothing selected the preview is cleared.
    if (selected.isEmpty()) {
        setPreviewTransition(nullptr);
        return;
    }
    // The last entry of selectedItems() is previewed; its id is kept in previewId so the pointer
    // passed on stays valid.
    previewId = QString::fromUtf8(idOf(selected.last()).c_str());
    setPreviewTransition(&previewId);
}

void WorkspaceWidget::changeTransitionsDuration()
{
    updateTransitionsApplyButton();
}

void WorkspaceWidget::appllyTransitionsSettings()
{
    const Story::Object* s = observedStory();
    if (!s)
        return;
    const QList<QListWidgetItem*> selected = ui->transitionsList->selectedItems();
    Story::TransitionsDescription description;
    // The description is rebuilt from the list and the duration edit alone; an empty selection
    // gives no transitions, an empty permitted list and seed 0.
    description.hasTransitions = !selected.isEmpty();
    for (QListWidgetItem* item : selected)
        description.permittedTransitions.push_back(idOf(item));
    // A non-empty selection takes the current time in milliseconds since the epoch as its seed.
    description.seed = selected.isEmpty() ? 0 : (unsigned long long)QDateTime::currentMSecsSinceEpoch();
    // The duration is read back as milliseconds from midnight, the inverse of durationTime.
    description.maxDuration = QTime(0, 0).msecsTo(ui->transitionDuration->time());
    // A change request is sent only when the new description compares unequal to the stored one.
    if (description != s->transitionsDescription) {
        auto chain = Message::View<Story::Object>::change(s);
        chain->transitionsDescription = description;
    }
    // After applying, the preview is dropped, Apply stays disabled until the next edit and focus
    // leaves the time edit.
    clearPreviewTransition();
    ui->applyButton->setEnabled(false);
    ui->transitionDuration->clearFocus();
}

void WorkspaceWidget::selectAllTransitions()
{
    // Selecting all only changes the list; itemSelectionChanged then re-evaluates Apply and the
    // preview, and the choice still has to be applied.
    ui->transitionsList->selectAll();
}

void WorkspaceWidget::deselectAllTransitions()
{
    // Deselecting also clears the current item and then applies at once, so the story ends up with
    // no transitions.
    ui->transitionsList->clearSelection();
    ui->transitionsList->setCurrentItem(nullptr);
    appllyTransitionsSettings();
}

void WorkspaceWidget::setLoopAudio(bool on)
{
    const Story::Object* s = observedStory();
    // No change is sent when the story already holds this value.
    if (!s || s->loopAudio == on)
        return;
    auto chain = Message::View<Story::Object>::change(s);
    chain->loopAudio = on;
}

void WorkspaceWidget::loopAudioChanged(const Story::Object* s)
{
    // Signals are blocked so setChecked does not emit toggled and reach setLoopAudio; the previous
    // blocking state is restored rather than forced off.
    const bool blocked = ui->loopAudioCheckBox->blockSignals(true);
    ui->loopAudioCheckBox->setChecked(s->loopAudio);
    ui->loopAudioCheckBox->blockSignals(blocked);
}

void WorkspaceWidget::transitionsChanged(const Story::Object* s)
{
    updateTransitionsSelection(s);
    updateTransitionsAvailability(s);
}

void WorkspaceWidget::partsChanged(const Story::Object* s)
{
    updateTransitionsAvailability(s);
}

void WorkspaceWidget::partChanged(const Story::Part* part)
{
    // Any part change re-counts the parts eligible for transitions on that part's story.
    updateTransitionsAvailability(part->story);
}

void WorkspaceWidget::openAudioEditors(QModelIndex, int start, int end)
{
    // start and end are inclusive row numbers.
    for (int row = start; row <= end; ++row)
        ui->audioListView->openPersistentEditor(audioModel->index(row, 0));
}

void WorkspaceWidget::loadAudioSamples(const QString& folder)
{
    // Files only, sorted by name ignoring case; each is appended to the combobox with its base
    // name as both text and item data.
    samples = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : samples)
        ui->zolvexTracksCombobox->insertItem(
            ui->zolvexTracksCombobox->count(), file.baseName(), QVariant(file.baseName()));
    // Known base names then get their translated text and their credit tooltip.
    retranslateZolvexSamplesCombobox();
}

QString WorkspaceWidget::sampleCredit(const QString& baseName)
{
    // The stock tracks are synthesised by the project's own script; the
    // credit names the piece and where it comes from.
    const char* const origin = QT_TRANSLATE_NOOP("WorkspaceWidget",
        "Synthesised by scripts/make-editor-samples.sh of the editor's sources, free to use with the editor");
    const char* title = nullptr;
    if (baseName == QLatin1String("Travel"))
        title = QT_TRANSLATE_NOOP("WorkspaceWidget", "\"Travel\" by the editor's sample generator (major arpeggio)");
    else if (baseName == QLatin1String("Adventure"))
        title = QT_TRANSLATE_NOOP("WorkspaceWidget", "\"Adventure\" by the editor's sample generator (pulse and drum)");
    else if (baseName == QLatin1String("Romantic"))
        title = QT_TRANSLATE_NOOP("WorkspaceWidget", "\"Romantic\" by the editor's sample generator (soft chords)");
    else if (baseName == QLatin1String("Mystic"))
        title = QT_TRANSLATE_NOOP("WorkspaceWidget", "\"Mystic\" by the editor's sample generator (slow drone)");
    // Base names other than the four known ones have no credit.
    if (!title)
        return QString();
    // The credit is the translated title, a line break and the translated origin.
    return QCoreApplication::translate("WorkspaceWidget", title) + QLatin1Char('\n')
        + QCoreApplication::translate("WorkspaceWidget", origin);
}

void WorkspaceWidget::retranslateZolvexSamplesCombobox()
{
    const char* const names[] = {QT_TRANSLATE_NOOP("WorkspaceWidget", "Travel"),
        QT_TRANSLATE_NOOP("WorkspaceWidget", "Adventure"), QT_TRANSLATE_NOOP("WorkspaceWidget", "Romantic"),
        QT_TRANSLATE_NOOP("WorkspaceWidget", "Mystic")};
    // Walks the four known names in step with knownSamples; a name with no matching item is
    // skipped, and items for other files keep their base name and get no tooltip. findData matches
    // the English base name exactly and case-sensitively and returns the first hit, so of two
    // files sharing a base name only the first is relabelled.
    for (int k = 0; k < 4; ++k) {
        const QString name = QString::fromLatin1(knownSamples[k]);
        const int i = ui->zolvexTracksCombobox->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i < 0)
            continue;
        ui->zolvexTracksCombobox->setItemText(i, QCoreApplication::translate("WorkspaceWidget", names[k]));
        ui->zolvexTracksCombobox->setItemData(i, sampleCredit(name), Qt::ToolTipRole);
    }
}

void WorkspaceWidget::selectZolvexSample(int index)
{
    // The base name stored in the item picks the first loaded file with that base name; with no
    // match nothing is added.
    const QString name = ui->zolvexTracksCombobox->itemData(index, Qt::UserRole).toString();
    for (const QFileInfo& file : samples)
        if (file.baseName() == name) {
            addAudioFiles({file.absoluteFilePath()});
            return;
        }
}

void WorkspaceWidget::retranslateTransitions()
{
    const TransitionProvider& provider = TransitionProvider::instance();
    for (int i = 0; i < ui->transitionsList->count(); ++i) {
        QListWidgetItem* item = ui->transitionsList->item(i);
        // Text is rebuilt from the stored id, which a language change leaves untouched.
        item->setText(provider.localizedName(idOf(item)));
    }
}

void WorkspaceWidget::showHelpLoopAudio()
{
    QToolTip::showText(QCursor::pos(),
        tr("If the audio track is shorter than video, it will be repeated from the beginning.") + QLatin1Char('\n')
            + tr("However, if audio length exceeds video length, the audio will be trimmed"),
        ui->loopAudioHelpButton);
}

void WorkspaceWidget::showHelpTransitions()
{
    QToolTip::showText(QCursor::pos(),
        tr("Please select below transitions you want to use in your movie.") + QLatin1Char('\n')
            + tr("Program will randomly pick transitions from your selection and add them between the clips."),
        ui->addTransitionsHelpButton);
}

void WorkspaceWidget::changeEvent(QEvent* event)
{
    // On a language change the form, the transition names and the stock track names are all
    // refreshed; ui is tested because the destructor nulls it.
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
        retranslateTransitions();
        retranslateZolvexSamplesCombobox();
    }
    QWidget::changeEvent(event);
}
