/*
 * Tests Scheduler<T>, which folds requests posted to it as QEvent::User into one call of its
 * owner's member function. The call is made on the scheduler's thread once an interval timer
 * fires. The helpers post requests, pump the event loop, or deliver only the posted requests, so a
 * test can see isPending while the timer runs. Cases cover bursts, requests made during a running
 * timer or during the call, requests from another thread, destruction with work outstanding, an
 * owner deleted by its own call, a member with a result, and a disabled scheduler.
 */
#include "libraries/logic/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

void request(QObject* scheduler)
{
    // postEvent only queues the request and takes ownership of the event; nothing runs until the
    // scheduler's event loop delivers it.
    QCoreApplication::postEvent(scheduler, new QEvent(QEvent::User));
}

// Runs the event loop until the condition holds or two seconds pass.
template <class Condition>
bool spinUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Drains what is queued now, including a zero-interval timer it starts.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Delivers the requests posted so far and fires no timer: the call they
// start stays pending however slowly the test runs.
void deliver(QObject* scheduler)
{
    // sendPostedEvents delivers only the User events for this object, synchronously; timer events
    // stay undelivered.
    QCoreApplication::sendPostedEvents(scheduler, QEvent::User);
}

// run counts calls and records its thread. It posts one more request for each unit of again, and
// deletes its own Owner when suicide is set.
struct Owner
{
    explicit Owner(int interval = 0)
        : scheduler(new Scheduler<Owner>(this, &Owner::run, interval))
    {
    }

    void run()
    {
        ++calls;
        thread = QThread::currentThread();
        // With again = 1 the first call posts once and the second sees 0, giving exactly two
        // calls.
        if (again-- > 0)
            request(scheduler.get());
        if (suicide) {
            // The function goes with this object, so it runs from a copy.
            const std::function<void()> die = selfDelete;
            die();
        }
    }

    std::function<void()> selfDelete;
    std::unique_ptr<Scheduler<Owner>> scheduler;
    // Atomic because a test keeps a pointer to the counter and reads it after the scheduler is
    // gone.
    std::atomic<int> calls{0};
    QThread* thread = nullptr;
    int again = 0;
    bool suicide = false;
};

TEST(Scheduler, ABurstOfRequestsGivesOneCall)
{
    Owner owner;
    for (int i = 0; i < 50; ++i)
        request(owner.scheduler.get());
    // Fifty posted requests have run nothing yet; the call waits for the event loop.
    EXPECT_EQ(owner.calls, 0);
    ASSERT_TRUE(spinUntil([&] { return owner.calls > 0; }));
    settle();
    EXPECT_EQ(owner.calls, 1);
    // After its call the scheduler is no longer pending, so the next request starts a new cycle.
    EXPECT_FALSE(owner.scheduler->isPending());

    // A later request starts a new cycle.
    request(owner.scheduler.get());
    ASSERT_TRUE(spinUntil([&] { return owner.calls > 1; }));
    settle();
    EXPECT_EQ(owner.calls, 2);
}

TEST(Scheduler, RequestsWhileATimerRunsFoldIntoItsCall)
{
    Owner owner(30);
    request(owner.scheduler.get());
    deliver(owner.scheduler.get());
    ASSERT_TRUE(owner.scheduler->isPending());
    request(owner.scheduler.get());
    request(owner.scheduler.get());
    // The two extra requests arrive while the 30 ms timer runs and must not start another one.
    deliver(owner.scheduler.get());
    EXPECT_EQ(owner.calls, 0);
    ASSERT_TRUE(spinUntil([&] { return owner.calls > 0; }));
    // Waiting 40 ms, longer than the interval, shows no second call follows.
    QTest::qWait(40);
    EXPECT_EQ(owner.calls, 1);
}

TEST(Scheduler, ARequestFromAnotherThreadIsServedOnTheSchedulersThread)
{
    Owner owner;
    // The worker only posts; the call must still run on the thread that owns the scheduler.
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i)
            request(owner.scheduler.get());
    });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return owner.calls > 0; }));
    settle();
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.thread, QThread::currentThread());
    EXPECT_EQ(owner.thread, QCoreApplication::instance()->thread());
}

TEST(Scheduler, ARequestMadeDuringTheCallGivesExactlyOneMoreCall)
{
    Owner owner;
    owner.again = 1;
    request(owner.scheduler.get());
    ASSERT_TRUE(spinUntil([&] { return owner.calls >= 2; }));
    settle();
    EXPECT_EQ(owner.calls, 2);
}

TEST(Scheduler, DestroyedWhilePendingOrQueuedItNeverCalls)
{
    // Covers both states: a request still queued, and a timer already started by a delivered
    // request.
    for (const bool delivered : {false, true}) {
        SCOPED_TRACE(delivered ? "timer running" : "request queued");
        auto owner = std::make_unique<Owner>(20);
        std::atomic<int>* calls = &owner->calls;
        request(owner->scheduler.get());
        if (delivered) {
            deliver(owner->scheduler.get());
            ASSERT_TRUE(owner->scheduler->isPending());
        }
        // Only the scheduler is destroyed; the Owner and its counter stay alive for the checks.
        owner->scheduler.reset();
        EXPECT_EQ(*calls, 0);
        // 30 ms exceeds the 20 ms interval, so a surviving timer would have fired by now.
        QTest::qWait(30);
        EXPECT_EQ(*calls, 0);
    }
}

TEST(Scheduler, TheCallMayDestroyItsOwner)
{
    auto* owner = new Owner;
    bool gone = false;
    owner->suicide = true;
    owner->selfDelete = [&] {
        delete owner;
        gone = true;
    };
    request(owner->scheduler.get());
    // Passes if the scheduler survives its owner's deletion during its own call and the loop keeps
    // running.
    ASSERT_TRUE(spinUntil([&] { return gone; }));
    settle();
}

TEST(Scheduler, AMemberWithAResultIsCalledToo)
{
    struct Counter
    {
        // The member returns int, which the scheduler must accept alongside void members.
        int next() { return ++calls; }
        int calls = 0;
    } counter;
    Scheduler<Counter> scheduler(&counter, &Counter::next, 0);
    request(&scheduler);
    ASSERT_TRUE(spinUntil([&] { return counter.calls == 1; }));
}

TEST(Scheduler, ADisabledSchedulerIgnoresRequests)
{
    Owner owner;
    // The fourth argument false makes this scheduler ignore requests; the owner's own scheduler
    // gets none.
    Scheduler<Owner> disabled(&owner, &Owner::run, 0, false);
    request(&disabled);
    settle();
    QTest::qWait(10);
    EXPECT_EQ(owner.calls, 0);
    EXPECT_FALSE(disabled.isPending());
}

} // namespace
