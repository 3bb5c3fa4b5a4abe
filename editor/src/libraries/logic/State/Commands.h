#pragma once

// The undo commands. Each knows the state before and after its change; a
// redo while the controller is applying (the push of a step that already
// happened) does nothing.

#include "libraries/logic/State/Controller.h"

#include <QUndoCommand>

namespace State {

class Controller::PartCommand : public QUndoCommand
{
public:
    PartCommand(Controller& controller, long long id, const Story::Part& before, const Story::Part& after,
        QUndoCommand* parent);
    void undo() override;
    void redo() override;

private:
    Controller& controller;
    long long id;
    Story::Part before;
    Story::Part after;
};

class Controller::TransitionCommand : public QUndoCommand
{
public:
    TransitionCommand(Controller& controller, const Story::Object* story, const Story::TransitionsDescription& before,
        const Story::TransitionsDescription& after, QUndoCommand* parent);
    void undo() override;
    void redo() override;

private:
    Controller& controller;
    const Story::Object* story;
    Story::TransitionsDescription before;
    Story::TransitionsDescription after;
};

class Controller::AudioLoopCommand : public QUndoCommand
{
public:
    AudioLoopCommand(
        Controller& controller, const Story::Object* story, bool before, bool after, QUndoCommand* parent);
    void undo() override;
    void redo() override;

private:
    Controller& controller;
    const Story::Object* story;
    bool before;
    bool after;
};

// Holds a reference on every id it names, so stored parts stay available
// while the step is in the history.
class Controller::ReorderCommand : public QUndoCommand
{
public:
    ReorderCommand(Controller& controller, const Story::Object* story, const QList<long long>& oldIds,
        const QList<long long>& newIds, QUndoCommand* parent);
    ~ReorderCommand() override;
    void undo() override;
    void redo() override;

private:
    Controller& controller;
    const Story::Object* story;
    QList<long long> oldIds;
    QList<long long> newIds;
};

} // namespace State
