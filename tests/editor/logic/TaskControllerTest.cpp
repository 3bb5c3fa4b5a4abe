// The task controller with fake executors: worker pools, progress, cancel,
// removal while running and the busy state.

#include "libraries/logic/Task/Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <class Condition>
bool spinUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// What a fake executor did; outlives the executor, which the controller may free.
struct Probe
{
    // Set on the worker thread inside execute and read on the test thread, hence atomics.
    std::atomic<QThread*> thread{nullptr};
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> destroyed{false};
    // execute releases started as soon as it begins. If the plan blocks, it then waits on gate
    // until the test releases it.
    QSemaphore started;
    QSemaphore gate;
};

class FakeExecutor : public Task::Object::Executor
{
public:
    // block waits on the gate before any report; reports are passed to the reporter in order;
    // fails throws after all reports.
    struct Plan
    {
        bool block = false;
        std::vector<double> reports;
        bool fails = false;
    };

    FakeExecutor(std::shared_ptr<Probe> probe, Plan plan)
        : probe(std::move(probe))
        , plan(std::move(plan))
    {
    }
    ~FakeExecutor() override { probe->destroyed = true; }

    void execute(Task::Object::Reporter* reporter) override
    {
        probe->thread = QThread::currentThread();
        probe->ran = true;
        // Released before blocking, so a test that acquires started knows execute is running and
        // the thread is recorded.
        probe->started.release();
        if (plan.block)
            probe->gate.acquire();
        try {
            for (double x : plan.reports)
                reporter->report(x);
        } catch (const Task::Object::Cancelled&) {
            probe->cancelled = true;
            throw;
        }
        if (plan.fails)
            throw std::runtime_error("unreadable file");
        // Reached only when neither a cancel nor the planned failure ended execute.
        probe->returned = true;
    }

private:
    std::shared_ptr<Probe> probe;
    Plan plan;
};

// Adds tasks the way the media and playback controllers do, and notes what
// it hears about them.
class Starter : public Task::View
{
public:
    Starter()
        : Message::Details::Agent("Starter")
    {
    }

    // Creates the record and hands it to the view's store; the returned pointer identifies it for
    // later change and remove. The executor goes with it.
    const Task::Object* add(Task::Object::Executor* executor, Task::Object::Type type = Task::Object::fileOpener,
                            bool started = true)
    {
        auto* task = new Task::Object;
        task->type = type;
        task->executor = executor;
        task->isStarted = started;
        RecordView::doAdd(task, false);
        return task;
    }
    void remove(const Task::Object* task) { RecordView::doRemove(task); }
    void change(const Task::Object* task, const std::function<void(Task::Object&)>& edit)
    {
        // The record is const to the view, so a change is made on a copy that is passed together
        // with the original.
        Task::Object next(*task);
        edit(next);
        RecordView::doChange(task, &next);
    }
    bool knowsTask(const Task::Object* task) const { return RecordView::knows(task); }

    std::vector<std::string> journal;
    int finished = 0;
    bool offGuiThread = false;

protected:
    void progressChanged(const Task::Object* p) override
    {
        note();
        // std::to_string prints six decimals, so 0.5 is journalled as "progress 0.500000".
        journal.push_back("progress " + std::to_string(p->progress));
    }
    void isFinished(const Task::Object* p) override
    {
        note();
        ++finished;
        // The journal marks a finish that still carries the started or cancelled flag; the tests
        // expect both cleared before the notice.
        journal.push_back(std::string("finished") + (p->isStarted || p->isCancelled ? " with flags" : ""));
    }
    void taskRemoved(const Task::Object*) override { journal.push_back("removed"); }

private:
    void note()
    {
        // Set when any notice arrives on a thread other than the application's main thread.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
    }
};

struct TaskControllerTest : ::testing::Test
{
    // Small pools, so that sharing shows with few tasks.
    Task::Controller controller{2, 3};
    Starter starter;
    int busy = 0;
    int idle = 0;

    void SetUp() override
    {
        // busy counts entries into a busy period and idle counts returns to idle, so busy == idle
        // with idle > 0 means all work has ended.
        QObject::connect(&controller, &Task::Controller::isBusy, [this] { ++busy; });
        QObject::connect(&controller, &Task::Controller::isIdle, [this] { ++idle; });
    }

    // The executor is handed over as a raw pointer; the task owns it from then on.
    FakeExecutor* executor(const std::shared_ptr<Probe>& probe, FakeExecutor::Plan plan = {})
    {
        return new FakeExecutor(probe, std::move(plan));
    }
    bool waitIdle()
    {
        return spinUntil([this] { return idle > 0 && busy == idle; });
    }
};

TEST_F(TaskControllerTest, AStartedTaskRunsOnAWorkerAndFinishesOnTheGuiThread)
{
    auto probe = std::make_shared<Probe>();
    const Task::Object* task = starter.add(executor(probe));
    ASSERT_TRUE(spinUntil([&] { return starter.finished == 1; }));
    EXPECT_TRUE(probe->ran);
    EXPECT_NE(probe->thread.load(), QThread::currentThread());
    EXPECT_FALSE(starter.offGuiThread);
    // No reports were planned, so the only notice is the finish.
    EXPECT_EQ(starter.journal, std::vector<std::string>({"finished"}));
    EXPECT_TRUE(task->isFinished);
    EXPECT_FALSE(task->isStarted);
    EXPECT_FALSE(probe->destroyed);

    // Removing an idle task frees its executor with it.
    starter.remove(task);
    EXPECT_TRUE(probe->destroyed);
    EXPECT_FALSE(starter.knowsTask(task));
}

TEST_F(TaskControllerTest, BusyOnceAndIdleOnceForABurstOfTasks)
{
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<const Task::Object*> tasks;
    for (int i = 0; i < 5; ++i) {
        probes.push_back(std::make_shared<Probe>());
        // {true} makes each executor block, so all five are running together when busy is checked.
        tasks.push_back(starter.add(executor(probes.back(), {true}), i % 2 ? Task::Object::decoder
                                                                            : Task::Object::player));
    }
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(idle, 0);
    for (auto& probe : probes)
        probe->gate.release();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(starter.finished, 5);
    for (const Task::Object* task : tasks)
        starter.remove(task);
}

TEST_F(TaskControllerTest, AnUnstartedTaskWaitsForAChangeThatStartsIt)
{
    auto probe = std::make_shared<Probe>();
    const Task::Object* task = starter.add(executor(probe), Task::Object::decoder, false);
    settle();
    EXPECT_FALSE(probe->ran);
    EXPECT_EQ(busy, 0);
    // An unstarted task runs only once a change sets isStarted; a finished task restarts the same
    // way.
    starter.change(task, [](Task::Object& t) { t.isStarted = true; });
    ASSERT_TRUE(spinUntil([&] { return starter.finished == 1; }));
    EXPECT_TRUE(probe->ran);

    // A finished task can run again.
    starter.change(task, [](Task::Object& t) { t.isStarted = true; });
    ASSERT_TRUE(spinUntil([&] { return starter.finished == 2; }));
    starter.remove(task);
}

TEST_F(TaskControllerTest, OnlyValidChangedProgressReachesTheRecordBeforeTheEnd)
{
    auto probe = std::make_shared<Probe>();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Task::Object* task =
        starter.add(executor(probe, {false, {0.5, 0.5, 1.5, -0.1, nan, 0.5}}), Task::Object::decoder);
    ASSERT_TRUE(spinUntil([&] { return starter.finished == 1; }));
    EXPECT_EQ(starter.journal, std::vector<std::string>({"progress 0.500000", "finished"}));
    EXPECT_EQ(task->progress, 0.5);
    starter.remove(task);
}

TEST_F(TaskControllerTest, ACancelStopsTheExecutorAtItsNextReportWithoutFinishing)
{
    auto probe = std::make_shared<Probe>();
    const Task::Object* task = starter.add(executor(probe, {true, {0.25}}));
    // Waits until execute is blocked on the gate, so the cancel arrives while it runs.
    ASSERT_TRUE(probe->started.tryAcquire(1, 3000));
    starter.change(task, [](Task::Object& t) { t.isCancelled = true; });
    // The cancel clears all three flags at once, before the executor has even noticed.
    EXPECT_FALSE(task->isStarted);
    EXPECT_FALSE(task->isCancelled);
    EXPECT_FALSE(task->isFinished);
    probe->gate.release();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(probe->cancelled);
    EXPECT_FALSE(probe->returned);
    EXPECT_EQ(starter.finished, 0);
    // The report threw before anything was recorded, so progress stays at 0 and no finish is
    // announced.
    EXPECT_EQ(task->progress, 0.0);
    starter.remove(task);
    EXPECT_TRUE(probe->destroyed);
}

TEST_F(TaskControllerTest, AFailingExecutorStillEndsItsTask)
{
    auto probe = std::make_shared<Probe>();
    // The executor throws a runtime_error; the task must still finish and the controller must
    // still return to idle.
    const Task::Object* task = starter.add(executor(probe, {false, {}, true}));
    ASSERT_TRUE(spinUntil([&] { return starter.finished == 1; }));
    ASSERT_TRUE(waitIdle());
    starter.remove(task);
}

// Removal while the executor runs: Removed goes out at once, the engine runs
// out, nothing touches the freed record, and the executor goes with the engine.
struct RemovalCase
{
    const char* name;
    std::vector<double> reports;
    bool cancelsFirst;
    bool expectCancelled;
};

// Lets gtest print a case by its name.
void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemovalWhileRunning : public TaskControllerTest, public ::testing::WithParamInterface<RemovalCase>
{
};

// After removal the journal holds only "removed", and the executor is freed only once execute has
// run out.
TEST_P(RemovalWhileRunning, RunsOutWithoutTouchingTheRecord)
{
    const RemovalCase& c = GetParam();
    auto probe = std::make_shared<Probe>();
    const Task::Object* task = starter.add(executor(probe, {true, c.reports}));
    ASSERT_TRUE(probe->started.tryAcquire(1, 3000));
    if (c.cancelsFirst)
        starter.change(task, [](Task::Object& t) { t.isCancelled = true; });
    starter.remove(task);
    EXPECT_EQ(starter.journal.back(), "removed");
    EXPECT_FALSE(probe->destroyed); // still inside execute
    probe->gate.release();
    ASSERT_TRUE(waitIdle());
    // A report after removal throws Cancelled; with no reports, execute returns normally.
    EXPECT_EQ(probe->cancelled.load(), c.expectCancelled);
    EXPECT_TRUE(probe->destroyed);
    EXPECT_EQ(starter.journal, std::vector<std::string>({"removed"}));
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Task, RemovalWhileRunning,
                         ::testing::Values(RemovalCase{"Reporting", {0.5}, false, true},
                                           RemovalCase{"Silent", {}, false, false},
                                           RemovalCase{"CancelledFirst", {0.5}, true, true}),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST_F(TaskControllerTest, AFullPoolGivesWorkToItsLeastLoadedThread)
{
    // Decoding pool of 2: A and B open the threads, C joins one of them,
    // D must take the other.
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<const Task::Object*> tasks;
    for (int i = 0; i < 4; ++i) {
        probes.push_back(std::make_shared<Probe>());
        // Decoder tasks all share the pool limited to 2 threads, and each blocks until released.
        tasks.push_back(starter.add(executor(probes.back(), {true}), Task::Object::decoder));
    }
    for (auto& probe : probes)
        probe->gate.release();
    ASSERT_TRUE(waitIdle());
    std::set<QThread*> used;
    for (auto& probe : probes)
        used.insert(probe->thread);
    // Four tasks spread over exactly two threads, each thread taking two of them.
    EXPECT_EQ(used.size(), 2u);
    EXPECT_NE(probes[0]->thread.load(), probes[1]->thread.load());
    EXPECT_NE(probes[2]->thread.load(), probes[3]->thread.load());
    for (const Task::Object* task : tasks)
        starter.remove(task);
}

TEST_F(TaskControllerTest, TheOtherPoolIsCappedToo)
{
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<const Task::Object*> tasks;
    for (int i = 0; i < 5; ++i) {
        probes.push_back(std::make_shared<Probe>());
        // Players and file openers alternate; both are expected to share the pool capped at 3
        // threads.
        tasks.push_back(starter.add(executor(probes.back(), {true}), i % 2 ? Task::Object::player
                                                                            : Task::Object::fileOpener));
    }
    for (auto& probe : probes)
        probe->gate.release();
    ASSERT_TRUE(waitIdle());
    std::set<QThread*> used;
    for (auto& probe : probes)
        used.insert(probe->thread);
    EXPECT_EQ(used.size(), 3u);
    for (const Task::Object* task : tasks)
        starter.remove(task);
}

TEST_F(TaskControllerTest, AnIdleThreadIsKeptAndServesTheNextPool)
{
    auto first = std::make_shared<Probe>();
    const Task::Object* opener = starter.add(executor(first), Task::Object::fileOpener);
    ASSERT_TRUE(waitIdle());
    auto second = std::make_shared<Probe>();
    const Task::Object* decoder = starter.add(executor(second), Task::Object::decoder);
    ASSERT_TRUE(spinUntil([&] { return starter.finished == 2; }));
    // The opener's thread sat idle when the decoder task arrived, so the decoder is expected to
    // run on it.
    EXPECT_EQ(first->thread.load(), second->thread.load());
    starter.remove(opener);
    starter.remove(decoder);
}

TEST_F(TaskControllerTest, WithTheSpareSetFullAnIdleThreadIsStopped)
{
    // Spare set bounded by the decoding limit (2): of three idle threads
    // one is stopped and goes.
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<const Task::Object*> tasks;
    for (int i = 0; i < 3; ++i) {
        probes.push_back(std::make_shared<Probe>());
        tasks.push_back(starter.add(executor(probes.back(), {true}), Task::Object::fileOpener));
    }
    // The worker threads are children of the controller, so findChildren counts them.
    EXPECT_EQ(controller.findChildren<QThread*>().size(), 3);
    for (auto& probe : probes)
        probe->gate.release();
    ASSERT_TRUE(waitIdle());
    // Stopping the third thread takes time, hence the spin rather than an immediate check.
    ASSERT_TRUE(spinUntil([&] { return controller.findChildren<QThread*>().size() == 2; }));
    for (const Task::Object* task : tasks)
        starter.remove(task);
}

TEST(TaskController, IsAQObjectNamedAfterItsClassThatAnswersForItsView)
{
    Task::Controller controller(1, 1);
    EXPECT_STREQ(controller.metaObject()->className(), "Task::Controller");
    // The Task::View base must be reachable through qt_metacast at the controller's own address.
    EXPECT_EQ(controller.qt_metacast("Task::View"), static_cast<Task::View*>(&controller));
    // The class adds exactly two meta-methods beyond QObject's.
    EXPECT_EQ(controller.metaObject()->methodCount() - QObject::staticMetaObject.methodCount(), 2);
}

TEST(TaskController, DefaultDecodingPoolFollowsTheIdealThreadCount)
{
    // Two started decoding tasks more than the ideal count still all run.
    const int ideal = QThread::idealThreadCount() == -1 ? 2 : QThread::idealThreadCount();
    Task::Controller controller;
    Starter starter;
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<const Task::Object*> tasks;
    for (int i = 0; i < ideal + 2; ++i) {
        probes.push_back(std::make_shared<Probe>());
        tasks.push_back(starter.add(new FakeExecutor(probes.back(), {true}), Task::Object::decoder));
    }
    for (auto& probe : probes)
        probe->gate.release();
    ASSERT_TRUE(spinUntil([&] { return starter.finished == ideal + 2; }));
    std::set<QThread*> used;
    for (auto& probe : probes)
        used.insert(probe->thread);
    // The two extra tasks must share threads rather than open new ones.
    EXPECT_EQ(static_cast<int>(used.size()), ideal);
    for (const Task::Object* task : tasks)
        starter.remove(task);
}

TEST(TaskController, DestroyedWithWorkLeftItStopsItsThreadsAndFreesEverything)
{
    auto probe = std::make_shared<Probe>();
    {
        Task::Controller controller(1, 1);
        Starter starter;
        // The task is never started, so it is still recorded when both objects go out of scope.
        starter.add(new FakeExecutor(probe, {}), Task::Object::decoder, false);
    }
    // Destroying the controller must free the executor of a task that never ran.
    EXPECT_TRUE(probe->destroyed);
}

} // namespace
