#include "Utils/ScopedFunctionCall.h"
#include "Utils/SignalBlocker.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using Zolvex::Pindrel::SignalBlocker;
using Zolvex::Util::ScopedFunctionCall;

namespace {

struct Counts
{
    int enter = 0;
    int leave = 0;
    boost::function<void()> Enter() { return [this] { ++enter; }; }
    boost::function<void()> Leave() { return [this] { ++leave; }; }
};

TEST(ScopedFunctionCall, LeaveOncePerEnter)
{
    Counts c;
    {
        ScopedFunctionCall guard(c.Enter(), c.Leave(), true);
        EXPECT_TRUE(guard.IsScopeEntered());
        guard.ScopeEnter();
        EXPECT_EQ(c.enter, 1);
        guard.ScopeLeave();
        guard.ScopeLeave();
        EXPECT_EQ(c.leave, 1);
        guard.ScopeEnter();
        EXPECT_EQ(c.enter, 2);
    }
    EXPECT_EQ(c.leave, 2);
}

TEST(ScopedFunctionCall, NotEnteredCallsNothing)
{
    Counts c;
    { ScopedFunctionCall guard(c.Enter(), c.Leave(), false); }
    EXPECT_EQ(c.enter, 0);
    EXPECT_EQ(c.leave, 0);
}

TEST(ScopedFunctionCall, EmptyEnterStillCountsAsEntered)
{
    Counts c;
    {
        ScopedFunctionCall guard(boost::function<void()>(), c.Leave(), true);
        EXPECT_TRUE(guard.IsScopeEntered());
    }
    EXPECT_EQ(c.leave, 1);
}

TEST(ScopedFunctionCall, ThrowingCallbacksKeepTheFlag)
{
    bool fail = true;
    auto guard = std::make_unique<ScopedFunctionCall>(
        [&] {
            if (fail)
                throw std::runtime_error("enter");
        },
        [&] {
            if (fail)
                throw std::runtime_error("leave");
        },
        false);
    EXPECT_THROW(guard->ScopeEnter(), std::runtime_error);
    EXPECT_FALSE(guard->IsScopeEntered());
    fail = false;
    guard->ScopeEnter();
    fail = true;
    EXPECT_THROW(guard->ScopeLeave(), std::runtime_error);
    EXPECT_TRUE(guard->IsScopeEntered());
    // Destroying it with a throwing leave must not end the program.
    guard.reset();
}

TEST(SignalBlocker, RestoresThePreviousState)
{
    QObject object;
    {
        SignalBlocker blocker(&object, true);
        EXPECT_TRUE(object.signalsBlocked());
        blocker.unblock();
        EXPECT_FALSE(object.signalsBlocked());
        blocker.block();
        EXPECT_TRUE(object.signalsBlocked());
        blocker.revert();
        EXPECT_FALSE(object.signalsBlocked());
        blocker.block();
    }
    EXPECT_FALSE(object.signalsBlocked());

    object.blockSignals(true);
    {
        SignalBlocker blocker(&object, false);
        blocker.unblock();
    }
    EXPECT_TRUE(object.signalsBlocked());
}

TEST(SignalBlocker, BlocksNothingUntilAsked)
{
    QObject object;
    SignalBlocker blocker(&object, false);
    EXPECT_FALSE(object.signalsBlocked());
    blocker.block();
    EXPECT_TRUE(object.signalsBlocked());
}

TEST(SignalBlocker, NullObjectIsHarmless)
{
    SignalBlocker blocker(nullptr, true);
    blocker.block();
    blocker.unblock();
    blocker.revert();
}

} // namespace
