/*
 * Tests that FunctorExecutionForwarder queues functors for the thread that created it. Calls from
 * a worker, or from that thread itself, run only when its event loop is spun, in the order they
 * were forwarded, and calls still pending when the forwarder is destroyed never run.
 * OneTimeExecutor is checked to run its functor on the first emission only and to throw
 * std::logic_error for a signal the sender does not have.
 */
#include <Zolvex/Util/FunctorExecutionForwarder.h>

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using Zolvex::Util::FunctorExecutionForwarder;

TEST(FunctorExecutionForwarder, RunsOnTheCreatingThreadInOrder)
{
    FunctorExecutionForwarder forwarder;
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::thread worker([&]() {
        for (int i = 0; i < 3; ++i)
            forwarder.Forward([&, i]() {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
            });
    });
    // Joining guarantees all three calls were forwarded before the check. Only processEvents on
    // this thread drains them.
    worker.join();
    EXPECT_TRUE(order.empty()); // nothing ran on the worker
    QCoreApplication::processEvents();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    for (QThread* t : threads)
        EXPECT_EQ(QThread::currentThread(), t);
}

TEST(FunctorExecutionForwarder, ForwardFromTheOwnerThreadDoesNotRunAtOnce)
{
    FunctorExecutionForwarder forwarder;
    bool ran = false;
    forwarder.Forward([&]() { ran = true; });
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(FunctorExecutionForwarder, PendingCallsDieWithTheForwarder)
{
    bool ran = false;
    {
        FunctorExecutionForwarder forwarder;
        forwarder.Forward([&]() { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(OneTimeExecutor, RunsOnceAndRefusesAnUnknownSignal)
{
    QAction action(nullptr);
    int runs = 0;
    new Zolvex::Util::OneTimeExecutor(&action, SIGNAL(triggered()), [&]() { ++runs; });
    action.trigger();
    action.trigger();
    EXPECT_EQ(1, runs);
    EXPECT_THROW(new Zolvex::Util::OneTimeExecutor(&action, SIGNAL(noSuchSignal()), [] {}), std::logic_error);
}
