#pragma once

// Owns every task record and runs each started task's executor on a worker
// thread of one of two pools: decoding work (type 0) and everything else.
// Progress and the end of a run come back to the GUI thread as posted
// events; every change of a record is made there.

#include "Task/View.h"
#include "libraries/logic/Scheduler.h"

#include <QMap>
#include <QMultiMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThread>

namespace Task {

class Controller : public QObject, public Task::View
{
    Q_OBJECT

public:
    // Runs one task once.
    class Engine : public QObject, public Task::Object::Reporter
    {
    public:
        Engine(Task::Controller& controller, Task::Object::Executor* executor);
        ~Engine() override;

        // Called by the executor on the worker thread.
        void report(double x) override;
        // GUI thread: the executor stops at its next report; a run not yet
        // begun skips the executor.
        void cancel();

    protected:
        // Worker thread: the start event.
        void customEvent(QEvent* event) override;

    private:
        friend class Task::Controller;

        // GUI thread, through the scheduler.
        void scheduled();

        Task::Controller& controller;
        Task::Object::Executor* executor;
        Scheduler<Engine> scheduler;
        QMutex mutex;
        bool cancelled = false;
        bool finished = false;
        double progress = 0.0;
        // The executor of a task removed while this engine ran: deleted
        // once no engine runs it any longer.
        bool ownsExecutor = false;
        // Where the engine goes back to once its run is over.
        QThread* const home;
    };

    Controller();
    // Pool limits given outright, for tests.
    Controller(int maxDecodingThreads, int maxOtherThreads);
    ~Controller() override;

signals:
    void isBusy();
    void isIdle();

protected:
    void addRequested(Task::Object* task) override;
    void changeRequested(Task::Object* task, Task::Object* newState) override;
    void removeRequested(Task::Object* task) override;

private:
    void startTask(const Task::Object* task);
    QThread* obtainThreadFor(const Task::Object* task);
    QThread* allocateThread(Task::Object::Type type);
    void cancelTask(const Task::Object* task);
    void updateBusyStatus();
    void engineReported(Engine* engine);
    void engineFinished(Engine* engine);
    // Whether an engine other than except still runs executor.
    Engine* engineRunning(const Task::Object::Executor* executor, const Engine* except) const;

    QMap<Engine*, const Task::Object*> engineTasks;
    QMap<const Task::Object*, Engine*> taskEngines;
    QMap<Engine*, QThread*> engineThreads;
    QMultiMap<QThread*, Engine*> threadEngines;
    int maxDecodingThreads;
    int maxOtherThreads;
    bool busy = false;
    QSet<QThread*> decodingThreads;
    QSet<QThread*> otherThreads;
    QSet<QThread*> spareThreads;
};

} // namespace Task
