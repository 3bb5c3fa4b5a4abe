#pragma once

// A piece of slow work handed to the task controller, which runs its
// executor on a worker thread and reports progress and the end through the
// record. The creator sets type, executor and isStarted and adds the record
// without owning it.

#include "Message/Serializable.h"

namespace Task {

class Object : public Message::Serializable<Object>
{
public:
    // The worker pool that runs the task.
    enum Type : int
    {
        decoder = 0,    // decoding and preview extraction
        fileOpener = 1, // opening a media file
        player = 2      // creating, updating or destroying a player
    };

    class Base
    {
    public:
        virtual ~Base() {}
    };

    // Thrown from report() to end a cancelled executor.
    class Cancelled
    {
    };

    // Passed to the executor; report(x) gives its progress from 0 to 1 and
    // throws Cancelled once the task was cancelled.
    class Reporter : public Base
    {
    public:
        virtual void report(double progress) = 0;
    };

    // The work of a task; it overrides one of the two execute operations.
    class Executor : public Base
    {
    public:
        // Makes executors of one kind.
        template <class T>
        class Factory
        {
        public:
            virtual ~Factory() {}
            virtual T* create() = 0;
        };

        virtual void execute() {}
        // What the task controller calls on the worker thread.
        virtual void execute(Reporter*) { execute(); }
    };

    Type type = player;
    // Not owned by the record.
    Executor* executor = nullptr;
    double progress = 0.0;
    // Set by the creator to ask for a run; true while it runs.
    bool isStarted = false;
    // Set by a change request to cancel a running task.
    bool isCancelled = false;
    // Set by the task controller when the executor has returned.
    bool isFinished = false;

    template <class A>
    void serialize(A& a)
    {
        a.type("Task");
        a.field("type", type);
        a.field("executor", executor);
        a.field("progress", progress);
        a.field("isStarted", isStarted);
        a.field("isCancelled", isCancelled);
        a.field("isFinished", isFinished);
    }
};

} // namespace Task
