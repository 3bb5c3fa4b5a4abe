/*
 * Drives the edit bar from the observed story: updateView reads the story's parts and the
 * selection set kept by PartSelectionBase to enable the buttons and set the enhance button's
 * state, and the four slots turn clicks into change requests or a split request. setStory must be
 * called to attach a story; until then, and once the story is no longer observed, each of those
 * slots returns without effect. Part, split availability and selection notifications all end in
 * updateView, so button state follows the story without polling.
 */
#include "application/panels/EditPanel.h"

#include "application/panels/EditPanelForm.h"

#include <QEvent>
#include <QStyle>
#include <QVariant>

#include <algorithm>

EditPanel::EditPanel(QWidget* parent)
    : Message::Details::Agent("EditPanel")
    , QWidget(parent)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , ui(new Ui_EditPanel)
{
    // setupUi must run before the connection and before updateView, since both use the buttons it
    // creates; the form does not wire the settings button to a slot, so its click is forwarded
    // here as the settingsRequested signal.
    ui->setupUi(this);
    connect(ui->settingsButton, SIGNAL(clicked()), this, SIGNAL(settingsRequested()));
    // With no story yet all five buttons start disabled and the enhance state is 0.
    updateView();
}

EditPanel::~EditPanel()
{
    // ui is nulled after deletion so updateView and changeEvent, which test it, do nothing if
    // reached afterwards.
    delete ui;
    ui = nullptr;
}

void EditPanel::setStory(const Story::Object* newStory)
{
    // The old story is forgotten only while it is still observed.
    if (story && storyIsObserved(story))
        storyForget(story);
    story = newStory;
    if (story)
        storyObserve(story);
    updateView();
}

bool EditPanel::isEnhanced(const Story::Part* part)
{
    // A part counts as enhanced when any one of the four automatic flags is set.
    return part->magicEnhance || part->autoContrast || part->autoSaturation || part->autoWhiteBalance;
}

void EditPanel::updateView()
{
    if (!ui)
        return;
    bool anySelected = false, anyEnhanced = false, anyPlain = false, split = false;
    if (story && storyIsObserved(story)) {
        split = story->splitAvailable;
        for (const Story::Part* part : story->parts) {
            if (!isSelected(part))
                continue;
            anySelected = true;
            (isEnhanced(part) ? anyEnhanced : anyPlain) = true;
        }
    }
    // 0 when no selected part is enhanced, 1 when enhanced and plain selected parts are mixed, 2
    // when every selected part is enhanced; e.g. two selected parts, one with autoContrast, set
    // both anyEnhanced and anyPlain and give 1. With nothing selected the value is 0.
    const int activated = !anyEnhanced ? 0 : anyPlain ? 1 : 2;
    ui->splitButton->setEnabled(split);
    for (QToolButton* b : {ui->rotateButton, ui->deleteButton, ui->magicEnhanceButton, ui->settingsButton})
        b->setEnabled(anySelected);
    ui->magicEnhanceButton->setProperty("activatedState", activated);
    // A style sheet does not re-evaluate property selectors by itself, so the button is unpolished
    // and polished again to pick up the new activatedState.
    ui->magicEnhanceButton->style()->unpolish(ui->magicEnhanceButton);
    ui->magicEnhanceButton->style()->polish(ui->magicEnhanceButton);
}

void EditPanel::splitCurrent()
{
    if (!story || !storyIsObserved(story) || !story->currentComposition)
        return;
    const Composition::Object* current = story->currentComposition;
    // Without a marker there is no position to split at.
    if (!current->marker)
        return;
    // The marker position is relative to the current composition; on the story composition it is
    // already a story position.
    long long position = current->marker->position;
    if (current != story->storyComposition) {
        // For a file's own composition, the first selected part that shows that file and has a
        // story range supplies the offset: a marker at 2000 in a part starting at 5000 on the
        // story yields 7000.
        const Story::Part* owner = nullptr;
        for (const Story::Part* part : story->parts)
            if (part->selected && part->file && part->storyRange && part->file->composition == current) {
                owner = part;
                break;
            }
        // Without a clip showing that file there is no place on the story.
        if (!owner)
            return;
        position += owner->storyRange->from;
    }
    // The split is published as a request at command level rather than changed here.
    Story::View::publish(Story::SplitRequest(story, position), Message::commandLevel);
}

void EditPanel::rotateSelected()
{
    if (!story || !storyIsObserved(story))
        return;
    // The loop walks a local copy of the part list while it issues one change per selected part.
    const std::deque<const Story::Part*> parts = story->parts;
    for (const Story::Part* part : parts) {
        if (!isSelected(part))
            continue;
        auto chain = Message::View<Story::Part>::change(part);
        // Each click adds a quarter turn, so 270 wraps to 0.
        chain->angle = (part->angle + 90) % 360;
    }
}

void EditPanel::deleteSelected()
{
    if (!story || !storyIsObserved(story))
        return;
    // All removals go into a single change of the story; music parts are erased from audioParts
    // and every other part from parts, by pointer.
    auto chain = Message::View<Story::Object>::change(story);
    for (const Story::Part* part : story->parts) {
        if (!isSelected(part))
            continue;
        auto& list = part->type == Story::Part::musicPart ? chain->audioParts : chain->parts;
        list.erase(std::remove(list.begin(), list.end(), part), list.end());
    }
}

void EditPanel::magicEnhanceSelected()
{
    if (!story || !storyIsObserved(story))
        return;
    // Works on a copy of the selection set rather than on story->parts, so parts are not checked
    // against the story here.
    const std::set<const Story::Part*> selection = state.selected;
    bool any = false;
    // If any selected part is enhanced the click turns enhancement off for all of them, otherwise
    // it sets magicEnhance on all; either way the three auto flags are cleared, leaving
    // magicEnhance as the only flag that can be set afterwards.
    for (const Story::Part* part : selection)
        any = any || isEnhanced(part);
    for (const Story::Part* part : selection) {
        auto chain = Message::View<Story::Part>::change(part);
        chain->magicEnhance = !any;
        chain->autoContrast = false;
        chain->autoSaturation = false;
        chain->autoWhiteBalance = false;
    }
}

void EditPanel::partAdded(const Story::Part* part)
{
    onPartAdded(part);
}

void EditPanel::partRemoved(const Story::Part* part)
{
    onPartRemoved(part);
}

void EditPanel::partChanged(const Story::Part* part, const Story::Part* old)
{
    onPartChanged(part, old);
    // Only a selected part with one of these fields changed refreshes the bar; any other part
    // change reaches onPartChanged alone.
    if (isSelected(part)
        && (part->angle != old->angle || part->volume != old->volume || part->magicEnhance != old->magicEnhance
            || part->autoContrast != old->autoContrast || part->autoSaturation != old->autoSaturation
            || part->autoWhiteBalance != old->autoWhiteBalance))
        updateView();
}

void EditPanel::splitAvailableChanged(const Story::Object*)
{
    updateView();
}

void EditPanel::selectionChanged()
{
    updateView();
}

void EditPanel::changeEvent(QEvent* event)
{
    // Retranslates the tooltips on a language change; the base handler still runs for every event.
    if (event->type() == QEvent::LanguageChange && ui)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
