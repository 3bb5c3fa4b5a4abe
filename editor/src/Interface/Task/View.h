/*
 * Subclasses get a task record's changes through changed(), which compares the earlier and current
 * copies field by field and calls the callbacks in a fixed order: type, executor, progress, then
 * the three flags. A flag that turns back off raises nothing. Each record-taking callback forwards
 * to its no-argument twin, so overriding either form is enough to be told.
 */
#pragma once

// The view of task records: one callback per changed field; the flags call
// only when they turn on.

#include "Message/Instances.h"
#include "Record/ViewBase.h"
#include "Task/Object.h"

#include <cmath>

// Compiled once, in Task/Instances.cpp.
MESSAGE_EXTERN_RECORD(Task::Object)

namespace Task {
namespace Details {

class ObjectViewBase : protected Message::View<Task::Object>
{
    RECORD_VIEW_BASE_BODY(Task::Object, task)
};

} // namespace Details

class View : public Details::ObjectViewBase
{
protected:
    using Details::ObjectViewBase::changed;

    void changed(const Task::Object* p, const Task::Object* old, const Task::Object* now) override
    {
        if (old->type != now->type)
            typeChanged(p);
        if (old->executor != now->executor)
            executorChanged(p);
        // A NaN on either side counts as a change, so while progress is NaN every delivered change
        // of the record raises progressChanged.
        if (old->progress != now->progress || std::isnan(old->progress) || std::isnan(now->progress))
            progressChanged(p);
        if (!old->isStarted && now->isStarted)
            isStarted(p);
        if (!old->isCancelled && now->isCancelled)
            isCancelled(p);
        if (!old->isFinished && now->isFinished)
            isFinished(p);
    }

    // The record-taking forms call the no-argument forms only by default; an override of a
    // record-taking form no longer reaches its twin unless it calls it itself.
    virtual void typeChanged(const Task::Object*) { typeChanged(); }
    virtual void executorChanged(const Task::Object*) { executorChanged(); }
    virtual void progressChanged(const Task::Object*) { progressChanged(); }
    virtual void isStarted(const Task::Object*) { isStarted(); }
    virtual void isCancelled(const Task::Object*) { isCancelled(); }
    virtual void isFinished(const Task::Object*) { isFinished(); }
    virtual void typeChanged() {}
    virtual void executorChanged() {}
    virtual void progressChanged() {}
    virtual void isStarted() {}
    virtual void isCancelled() {}
    virtual void isFinished() {}
};

} // namespace Task
