/*
 * Keeps condition-tagged controls in step with the editor. parse() registers each control under
 * the text of its "condition" property and sets it to the default at once. Each story, state,
 * composition or marker callback re-evaluates the conditions it can affect and pushes the result
 * to every control registered under them. setStory() starts observing the story and adds a
 * document-state record aimed at it, which the destructor removes. Destroyed controls leave the
 * map through removeControl.
 */
#include "application/Actions/ControlAvailabilityController.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

namespace {

const QString COND_COMPOSITION = QStringLiteral("composition");
const QString COND_SELECTION = QStringLiteral("selection");
const QString COND_UNDO = QStringLiteral("undo");
const QString COND_REDO = QStringLiteral("redo");
const QString COND_PASTE = QStringLiteral("paste");
const QString COND_GOFORWARD = QStringLiteral("canForward");
const QString COND_GOBACKWARD = QStringLiteral("canBackward");
const QString COND_SPLIT = QStringLiteral("split");
const QString COND_EDITABLE = QStringLiteral("editable");

const std::string COND_PROPERTY = "condition";
const std::string COND_ACTION = "conditionAction";
const QString COND_ACTION_HIDE = QStringLiteral("hide");

// The record-level view of document-state records, through which the state member is added and
// removed directly.
typedef Message::View<State::Object<Story::Object>> StateRecordView;

} // namespace

namespace Action {

void setState(QObject* control, bool value)
{
    const char* property = "enabled";
    const QVariant action = control->property(COND_ACTION.c_str());
    // Only an exact, case-sensitive "hide" switches to visibility; an unset or other value toggles
    // "enabled".
    if (action.isValid() && !action.toString().isEmpty() && action.toString() == COND_ACTION_HIDE)
        property = "visible";
    control->setProperty(property, QVariant(value));
}

ControlAvailabilityController::ControlAvailabilityController(QObject* parent)
    : Message::Details::Agent("ControlAvailabilityController")
    , QObject(parent)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
{
}

ControlAvailabilityController::~ControlAvailabilityController()
{
    // The state record is removed only if setStory() added it and it is still observed.
    if (story && stateIsObserved(&state))
        StateRecordView::doRemove(&state);
}

void ControlAvailabilityController::setStory(const Story::Object* newStory)
{
    story = newStory;
    storyObserve(newStory);
    // The target is set before the add, so the record goes in already aimed at the new story.
    state.target = newStory;
    StateRecordView::doAdd(&state, false);
}

void ControlAvailabilityController::setComposition(const Composition::Object* newComposition)
{
    // The previous composition is forgotten first, so its marker changes stop arriving.
    if (composition)
        compositionForget(composition);
    composition = newComposition;
    if (composition)
        compositionObserve(composition);
    // Back and forward depend on the composition's range and marker, so they are refreshed along
    // with it.
    updateControls(COND_COMPOSITION);
    updateControls(COND_GOBACKWARD);
    updateControls(COND_GOFORWARD);
}

void ControlAvailabilityController::setEditingEnalbed(bool enabled)
{
    editingEnabled = enabled;
    // Every registered condition is re-evaluated, since most of them depend on editingEnabled.
    for (const QString& name : controls.keys())
        updateControls(name);
}

void ControlAvailabilityController::parse(QMenuBar* menuBar)
{
    if (!menuBar)
        return;
    // findChildren searches recursively, so submenus are parsed as well.
    for (QMenu* menu : menuBar->findChildren<QMenu*>())
        parse(menu);
}

void ControlAvailabilityController::parse(QMenu* menu)
{
    if (menu)
        parse(menu->actions());
}

void ControlAvailabilityController::parse(QList<QAction*> actions)
{
    for (QAction* action : actions)
        parse(action);
}

void ControlAvailabilityController::parse(QAction* action)
{
    parseControl(action);
}

void ControlAvailabilityController::parse(QAbstractButton* button)
{
    parseControl(button);
}

void ControlAvailabilityController::parseControl(QObject* control)
{
    if (!control)
        return;
    const QVariant condition = control->property(COND_PROPERTY.c_str());
    if (!condition.isValid() || condition.toString().isEmpty())
        return;
    const QString name = condition.toString();
    // A control parsed twice is appended twice and set twice per update; UniqueConnection keeps a
    // single destroyed connection.
    controls[name].append(control);
    connect(control, &QObject::destroyed, this, &ControlAvailabilityController::removeControl,
            Qt::UniqueConnection);
    // The control stays at the default (false) until its condition is next updated.
    setState(control, defaultValue(name));
}

bool ControlAvailabilityController::defaultValue(const QString&) const
{
    return false;
}

void ControlAvailabilityController::removeControl(QObject* control)
{
    // removeAll drops every occurrence, duplicates included; the condition keys remain, possibly
    // with empty lists.
    for (QList<QObject*>& list : controls)
        list.removeAll(control);
}

const Composition::Marker* ControlAvailabilityController::watchedMarker() const
{
    if (!composition || composition->markers.empty())
        return nullptr;
    return *composition->markers.begin();
}

bool ControlAvailabilityController::evaluate(const QString& name) const
{
    if (name == COND_COMPOSITION)
        return composition != nullptr;
    if (name == COND_SELECTION) {
        // With editing disabled or no story, nothing counts as selected.
        if (!editingEnabled || !story)
            return false;
        // Only the parts list is searched; selected audio parts do not enable selection controls.
        for (const Story::Part* part : story->parts)
            if (part && part->selected)
                return true;
        return false;
    }
    if (name == COND_UNDO)
        return editingEnabled && state.canUndo;
    if (name == COND_REDO)
        return editingEnabled && state.canRedo;
    if (name == COND_PASTE)
        return editingEnabled && state.canPaste;
    if (name == COND_GOFORWARD || name == COND_GOBACKWARD) {
        const Composition::Marker* marker = watchedMarker();
        if (!composition || !composition->range || !marker)
            return false;
        if (name == COND_GOBACKWARD)
            return marker->position > 0;
        // Forward needs the marker before the range's length: a range from 1000 to 5000 is 4000
        // long, so a marker at 3999 enables forward and one at 4000 does not.
        return marker->position < composition->range->to - composition->range->from;
    }
    if (name == COND_SPLIT)
        return editingEnabled && story && story->splitAvailable;
    if (name == COND_EDITABLE)
        return editingEnabled;
    // Unknown condition names evaluate to false, so their controls stay disabled or hidden.
    return false;
}

void ControlAvailabilityController::updateControls(QString name)
{
    const bool value = evaluate(name);
    // A copy of the list is iterated, so registrations that change during setState do not affect
    // this pass.
    const QList<QObject*> list = controls.value(name);
    for (QObject* control : list)
        setState(control, value);
}

void ControlAvailabilityController::partSelectedChanged(const Story::Part*, bool)
{
    updateControls(COND_SELECTION);
}

void ControlAvailabilityController::splitAvailableChanged(const Story::Object*)
{
    updateControls(COND_SPLIT);
}

void ControlAvailabilityController::stateChanged()
{
    updateControls(COND_UNDO);
    updateControls(COND_REDO);
    updateControls(COND_PASTE);
}

void ControlAvailabilityController::markerChanged()
{
    updateControls(COND_GOBACKWARD);
    updateControls(COND_GOFORWARD);
}

} // namespace Action
