/*
 * Runs task executors on pooled worker threads and turns their progress and their end into record
 * changes on the GUI thread. startTask gives each task a new Engine, moves it to a thread picked
 * by obtainThreadFor and posts it a start event; the engine runs the executor there, moves itself
 * home and wakes its scheduler, whose scheduled() reports progress and then calls engineFinished.
 * Four maps tie engines, tasks and threads together, and ownsExecutor decides who deletes an
 * executor shared by engines.
 */
#include "libraries/logic/Task/Controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>

#include <glog/logging.h>

#include <exception>

namespace Task {

namespace {

// Equal to QEvent::User; both the engine's start event and the scheduler's wake-up use it.
const QEvent::Type wakeUp = QEvent::Type(1000);

bool isProgress(double x)
{
    return x >= 0.0 && x <= 1.0; // NaN fails both
}

int idealDecodingThreads()
{
    const int ideal = QThread::idealThreadCount();
    // QThread gives -1 when the core count cannot be found; two decoding threads are then used.
    return ideal == -1 ? 2 : ideal;
}

} // namespace

// Engine ------------------------------------------------------------------

Controller::Engine::Engine(Task::Controller& controller, Task::Object::Executor* executor)
    : QObject(nullptr)
    , controller(controller)
    , executor(executor)
    , scheduler(this, &Engine::scheduled, 0, true)
    , home(QThread::currentThread())
{
}

Controller::Engine::~Engine() = default;

void Controller::Engine::customEvent(QEvent*)
{
    bool skip;
    {
        QMutexLocker lock(&mutex);
        // A cancel that comes before the start event skips the executor, but the run still
        // finishes and is reported.
        skip = cancelled;
    }
    if (!skip && executor) {
        try {
            executor->execute(this);
        } catch (const Task::Object::Cancelled&) {
        } catch (const std::exception& e) {
            // A failure must not take the whole editor down; the task still ends.
            LOG(ERROR) << "Task failed: " << e.what();
        } catch (...) {
            LOG(ERROR) << "Task failed";
        }
    }
    // Back to the GUI thread, where the engine is deleted.
    moveToThread(home);
    // Posted under the lock: once the GUI side sees the run finished it may
    // delete the scheduler, so the post must be over by then.
    QMutexLocker lock(&mutex);
    finished = true;
    QCoreApplication::postEvent(&scheduler, new QEvent(wakeUp));
}

void Controller::Engine::report(double x)
{
    bool changed = false;
    bool stop;
    {
        QMutexLocker lock(&mutex);
        // Only a valid value that differs from the last one posts a wake-up, so repeated reports
        // cost only the lock.
        if (isProgress(x) && x != progress) {
            progress = x;
            changed = true;
        }
        stop = cancelled;
    }
    if (changed)
        QCoreApplication::postEvent(&scheduler, new QEvent(wakeUp));
    // The throw comes after the lock is released and after any post, so the last progress still
    // reaches the GUI thread.
    if (stop)
        throw Task::Object::Cancelled();
}

void Controller::Engine::cancel()
{
    QMutexLocker lock(&mutex);
    cancelled = true;
}

void Controller::Engine::scheduled()
{
    double now;
    bool done;
    {
        QMutexLocker lock(&mutex);
        now = progress;
        done = finished;
    }
    // Progress goes out before the end, so the record holds the last value when it turns finished;
    // nothing may touch the engine after engineFinished.
    if (isProgress(now))
        controller.engineReported(this);
    if (done)
        controller.engineFinished(this); // deletes this engine
}

// Controller ---------------------------------------------------------------

Controller::Controller()
    : Controller(idealDecodingThreads(), 16)
{
}

Controller::Controller(int maxDecodingThreads, int maxOtherThreads)
    : Message::Details::Agent("Task::Controller")
    , QObject(nullptr)
    , maxDecodingThreads(maxDecodingThreads)
    , maxOtherThreads(maxOtherThreads)
{
    subscribeOwnerAdder();
}

Controller::~Controller()
{
    // Normally nothing runs by now; whatever still does is stopped before
    // its engine and executor go.
    for (Engine* engine : engineThreads.keys())
        engine->cancel();
    // Cancelling first makes a running executor throw at its next report, so quit() and wait() can
    // return once its event is over.
    QSet<QThread*> threads = spareThreads;
    threads.unite(decodingThreads).unite(otherThreads);
    for (QThread* thread : threads) {
        thread->quit();
        thread->wait();
    }
    // Several engines or records may point at one executor, so they are gathered in a set and each
    // is deleted once, last.
    QSet<Task::Object::Executor*> executors;
    for (Engine* engine : engineThreads.keys()) {
        if (engine->ownsExecutor && engine->executor)
            executors.insert(engine->executor);
        delete engine;
    }
    engineThreads.clear();
    engineTasks.clear();
    threadEngines.clear();
    taskEngines.clear();
    // Records still owned go with their owner.
    QList<Task::Object*> owned;
    for (const auto& known : RecordView::knownRecords())
        if (known.second)
            owned.append(known.second);
    for (Task::Object* task : owned) {
        RecordView::forget(task);
        if (task->executor)
            executors.insert(task->executor);
        delete task;
    }
    for (Task::Object::Executor* executor : executors)
        delete executor;
}

void Controller::addRequested(Task::Object* task)
{
    RecordView::addRequested(task);
    if (task->isStarted)
        startTask(task);
}

void Controller::changeRequested(Task::Object* task, Task::Object* newState)
{
    // Example: a running task asked to cancel gets its new state reset to idle, so the start check
    // below does not fire even if isStarted was also set; no finished state follows.
    if (newState->isCancelled && taskEngines.contains(task)) {
        newState->isStarted = false;
        newState->isCancelled = false;
        newState->isFinished = false;
        cancelTask(task);
    }
    // Starting a task that has no engine clears leftover cancel and finish flags; a running task
    // is not started twice.
    if (newState->isStarted && !taskEngines.contains(task)) {
        newState->isCancelled = false;
        newState->isFinished = false;
        startTask(task);
    }
    RecordView::changeRequested(task, newState);
}

void Controller::removeRequested(Task::Object* task)
{
    Engine* engine = taskEngines.value(task, nullptr);
    RecordView::removeRequested(task);
    if (!engine) {
        // A cancelled engine may still be inside the executor: it frees it then.
        if (task->executor) {
            if (Engine* running = engineRunning(task->executor, nullptr))
                running->ownsExecutor = true;
            else
                delete task->executor;
        }
    } else {
        // The engine keeps a map entry with a null task, so its later reports and its finish
        // change no record, and it becomes the one to delete the executor.
        engineTasks[engine] = nullptr;
        taskEngines.remove(task);
        engine->cancel();
        engine->ownsExecutor = true;
    }
    delete task;
}

void Controller::startTask(const Task::Object* task)
{
    QThread* thread = obtainThreadFor(task);
    Engine* engine = new Engine(*this, task->executor);
    engineTasks.insert(engine, task);
    taskEngines.insert(task, engine);
    engineThreads.insert(engine, thread);
    threadEngines.insert(thread, engine);
    engine->moveToThread(thread);
    // The start event is delivered on the worker thread, where customEvent runs the executor.
    QCoreApplication::postEvent(engine, new QEvent(wakeUp));
    updateBusyStatus();
}

QThread* Controller::obtainThreadFor(const Task::Object* task)
{
    const bool decoding = task->type == Task::Object::decoder;
    QSet<QThread*>& pool = decoding ? decodingThreads : otherThreads;
    const int limit = decoding ? maxDecodingThreads : maxOtherThreads;
    // Example: limit 2 with two threads carrying 3 and 1 engines picks the second; ties go to
    // whichever thread the QSet yields first.
    if (pool.size() < limit) {
        QThread* thread = allocateThread(task->type);
        pool.insert(thread);
        return thread;
    }
    QThread* best = nullptr;
    int bestLoad = 0;
    for (QThread* thread : pool) {
        const int load = threadEngines.count(thread);
        if (!best || load < bestLoad) {
            best = thread;
            bestLoad = load;
        }
    }
    return best;
}

QThread* Controller::allocateThread(Task::Object::Type type)
{
    // A spare thread keeps the priority it was started with, which may be that of the other pool.
    if (!spareThreads.isEmpty()) {
        QThread* thread = *spareThreads.begin();
        spareThreads.erase(spareThreads.begin());
        return thread;
    }
    QThread* thread = new QThread(this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(type == Task::Object::decoder ? QThread::LowPriority : QThread::LowestPriority);
    return thread;
}

void Controller::cancelTask(const Task::Object* task)
{
    Engine* engine = taskEngines.value(task, nullptr);
    if (!engine)
        return;
    engine->cancel();
    // Dropping both mappings now lets the task start again at once with a new engine while the old
    // one winds down unseen.
    engineTasks.remove(engine);
    taskEngines.remove(task);
}

void Controller::updateBusyStatus()
{
    if (!busy && !engineThreads.isEmpty()) {
        busy = true;
        emit isBusy();
    }
    if (busy && engineThreads.isEmpty()) {
        busy = false;
        emit isIdle();
    }
}

void Controller::engineReported(Engine* engine)
{
    const Task::Object* task = engineTasks[engine];
    if (!task)
        return;
    double progress;
    {
        // Read again under the lock, so the newest value is used and not the one that caused the
        // wake-up.
        QMutexLocker lock(&engine->mutex);
        progress = engine->progress;
    }
    if (isProgress(progress) && progress != task->progress) {
        Task::Object next(*task);
        next.progress = progress;
        RecordView::doChange(task, &next);
    }
}

void Controller::engineFinished(Engine* engine)
{
    QThread* thread = engineThreads.value(engine, nullptr);
    engineThreads.remove(engine);
    threadEngines.remove(thread, engine);
    // A thread leaves its pool once its last engine ends; up to maxDecodingThreads such threads
    // are kept as spares, and the rest are stopped and waited for.
    if (thread && !threadEngines.contains(thread)) {
        decodingThreads.remove(thread);
        otherThreads.remove(thread);
        if (spareThreads.size() < maxDecodingThreads) {
            spareThreads.insert(thread);
        } else {
            thread->quit();
            thread->wait();
        }
    }
    // The task lets go of its engine before observers hear of the end, so
    // that one who restarts or removes it at once finds it idle.
    const Task::Object* task = engineTasks.value(engine, nullptr);
    engineTasks.remove(engine);
    if (task)
        taskEngines.remove(task);
    if (engine->ownsExecutor) {
        // Another engine on the same executor, as after a cancel and restart, takes over the duty
        // to delete it.
        if (Engine* running = engineRunning(engine->executor, engine))
            running->ownsExecutor = true;
        else
            delete engine->executor;
    }
    delete engine;
    // The record turns finished and idle only if the task was still attached, so a cancelled run
    // leaves its reset state alone.
    if (task) {
        Task::Object next(*task);
        next.isFinished = true;
        next.isStarted = false;
        next.isCancelled = false;
        RecordView::doChange(task, &next);
    }
    updateBusyStatus();
}

Controller::Engine* Controller::engineRunning(const Task::Object::Executor* executor, const Engine* except) const
{
    for (Engine* engine : engineThreads.keys())
        if (engine != except && engine->executor == executor)
            return engine;
    return nullptr;
}

} // namespace Task
