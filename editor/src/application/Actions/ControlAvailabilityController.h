#pragma once

// Enables and disables (or shows and hides) the controls that carry a
// "condition" property, from the story, its document state, the composition
// shown and that composition's play marker.

#include "Composition/View.h"
#include "State/Object.h"
#include "Story/View.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;

namespace Action {

// Sets "visible" when the control's "conditionAction" is "hide", else "enabled".
void setState(QObject* control, bool value);

class ControlAvailabilityController : public QObject,
                                      public Story::View,
                                      public State::View<Story::Object>,
                                      public Composition::View
{
    Q_OBJECT
public:
    explicit ControlAvailabilityController(QObject* parent);
    ~ControlAvailabilityController() override;

    void setStory(const Story::Object* story);
    void setComposition(const Composition::Object* composition);
    // Spelled so by its callers.
    void setEditingEnalbed(bool enabled);

    void parse(QMenuBar* menuBar);
    void parse(QMenu* menu);
    void parse(QList<QAction*> actions);
    void parse(QAction* action);
    void parse(QAbstractButton* button);
    void parseControl(QObject* control);

    bool defaultValue(const QString& name) const;
    void updateControls(QString name);

    // The controls registered under a condition, in registration order.
    QList<QObject*> controlsOf(const QString& name) const { return controls.value(name); }

private slots:
    void removeControl(QObject* control);

private:
    using Story::View::partSelectedChanged;
    void partSelectedChanged(const Story::Part* part, bool selected) override;
    void splitAvailableChanged(const Story::Object* story) override;
    void stateChanged() override;
    void markerChanged() override;

    bool evaluate(const QString& name) const;
    const Composition::Marker* watchedMarker() const;

    QMap<QString, QList<QObject*>> controls;
    State::Object<Story::Object> state;
    const Story::Object* story = nullptr;
    const Composition::Object* composition = nullptr;
    bool editingEnabled = true;
};

} // namespace Action
