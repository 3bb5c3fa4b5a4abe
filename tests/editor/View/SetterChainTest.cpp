/*
 * Tests the setter chain that ClipAgent::change returns. The clip stays unchanged while the chain
 * is open, and the collected writes are committed once when the last active chain is destroyed,
 * whether that chain was returned from functions, copied, moved, or destroyed during exception
 * unwinding. change(nullptr) picks the lowest-addressed known record, or throws logic_error when
 * the view knows none. Chains built directly add a new or owned record. Each test runs on the
 * OwnerAndRequester fixture, whose requester's changes become change requests to the owner, with
 * both agents writing to one journal.
 */
#include "ViewSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Test {
namespace {

typedef ClipAgent::SetterChain Chain;

Chain louder(ClipAgent& view, const Clip* clip)
{
    // Sets volume to 7 and returns the chain still open, so the change is not committed here.
    Chain chain = view.change(clip);
    chain->volume = 7;
    return chain;
}

// Returning a parameter cannot be elided: the chain really moves.
Chain passOn(Chain chain)
{
    return chain;
}

long requests(const Journal& journal)
{
    // Counts the change requests either agent noted, which is how many commits reached the owner.
    return std::count_if(journal.begin(), journal.end(),
        [](const std::string& line) { return line.find("changeRequested") != std::string::npos; });
}

TEST_F(OwnerAndRequester, ChainFilledAcrossAFunctionBoundaryCommitsOnce)
{
    addThroughRequester();
    LogCapture log;
    {
        // The chain passes through two returns, yet nothing is requested until it leaves this
        // scope.
        Chain chain = passOn(louder(requester, &clip));
        chain->speed = 2;
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(clip, (Clip{1, 3, 0}));
    }
    // Both writes arrive together, turning {1, 3, 0} into {1, 7, 2} with a single request.
    EXPECT_EQ(clip, (Clip{1, 7, 2}));
    EXPECT_EQ(requests(journal), 1);
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: change", "Media::Controller: changed"}));
}

TEST_F(OwnerAndRequester, ChainThatHandedOverCommitsNothing)
{
    addThroughRequester();
    for (const bool byMove : {false, true}) {
        SCOPED_TRACE(byMove ? "moved" : "copied");
        journal.clear();
        LogCapture log;
        const Clip before = clip;
        auto first = std::make_unique<Chain>(requester.change(&clip));
        (*first)->volume = byMove ? 4 : 5;
        {
            // Copying a chain, like moving it, leaves the source inactive, so only one commit can
            // follow.
            Chain second = byMove ? Chain(std::move(*first)) : Chain(*first);
            EXPECT_FALSE(first->isActive());
            EXPECT_TRUE(second.isActive());
            // Destroying the inactive source commits nothing.
            first.reset();
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(clip, before);
            second->speed = byMove ? 6 : 7;
        }
        EXPECT_EQ(clip, byMove ? (Clip{1, 4, 6}) : (Clip{1, 5, 7}));
        EXPECT_EQ(requests(journal), 1);
        // The single commit logs the requester's change and the owner's changed.
        EXPECT_EQ(log.lines.size(), 2u);
    }
}

TEST_F(OwnerAndRequester, ChainOnAnOwnedRecordCommitsEvenWithNothingWritten)
{
    owner.doAdd(&clip, true);
    journal.clear();
    LogCapture log;
    log.verbosity(2); // an unchanged state is a minor change
    // The temporary chain dies at the end of this statement, so the commit happens here even
    // though no field was written.
    owner.change(&clip);
    EXPECT_EQ(clip, (Clip{1, 3, 0}));
    // Both changed hooks run, the second also given the new state.
    EXPECT_EQ(journal,
        (Journal{
            "Media::Controller changed 1/3 from 1/3",
            "Media::Controller changed 1/3 from 1/3 to 1/3",
        }));
    EXPECT_EQ(log.heads(), (Journal{"Media::Controller: changed"}));
}

TEST_F(OwnerAndRequester, ChainCommitsWhileAnExceptionUnwinds)
{
    addThroughRequester();
    try {
        Chain chain = requester.change(&clip);
        chain->volume = 5;
        // The chain is destroyed while the exception unwinds, and it still commits volume 5.
        throw std::runtime_error("dialog closed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(clip.volume, 5);
}

TEST_F(OwnerAndRequester, ChangeOfNoRecordEditsTheLowestKnownAddress)
{
    Clip clips[2] = {{4, 1, 0}, {5, 1, 0}};
    // The clips are added in reverse order, so the choice follows address and not order of adding.
    requester.doAdd(&clips[1], false);
    requester.doAdd(&clips[0], false);
    // clips[0] has the lower address, so it is the one edited.
    requester.change(nullptr)->volume = 9;
    EXPECT_EQ(clips[0].volume, 9);
    EXPECT_EQ(clips[1].volume, 1);
    // Both agents forget the clips before the local array goes out of scope.
    requester.forget(&clips[0]);
    requester.forget(&clips[1]);
    owner.forget(&clips[0]);
    owner.forget(&clips[1]);
}

TEST_F(OwnerAndRequester, ChangeOfNoRecordOnAViewThatKnowsNoneIsRefused)
{
    LogCapture log;
    try {
        // The throw comes from change itself, before any write, so nothing is logged, journaled or
        // owned.
        requester.change(nullptr)->volume = 9;
        FAIL() << "a chain without a record was opened";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("knows no record to change"), std::string::npos);
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(owner.knownRecords().empty());
}

TEST_F(OwnerAndRequester, AddChainOfANewRecordHandsItToTheOwner)
{
    Clip* made = nullptr;
    LogCapture log;
    {
        // A chain with no record creates one. record() exposes it while the chain is open, and on
        // destruction the record is added through the requester.
        Chain chain(&requester, nullptr, false);
        chain->id = 9;
        chain->volume = 2;
        made = chain.record();
        EXPECT_TRUE(log.lines.empty());
    }
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(owner.owns(made));
    EXPECT_TRUE(requester.observes(made));
    EXPECT_EQ(*made, (Clip{9, 2, 0}));
    EXPECT_EQ(log.heads(), (Journal{"StoryBoardScene: add", "Media::Controller: added"}));

    // Both agents forget the made record before the test frees it.
    requester.forget(made);
    owner.forget(made);
    delete made;
}

TEST_F(OwnerAndRequester, AddChainWithOwnTakesTheRecord)
{
    LogCapture log;
    {
        // An owner chain built with own set to true takes the clip directly, so only the owner
        // logs and the requester never learns of it.
        Chain chain(&owner, &clip, true);
        chain->volume = 6;
    }
    EXPECT_TRUE(owner.owns(&clip));
    EXPECT_EQ(clip.volume, 6);
    EXPECT_FALSE(requester.knows(&clip));
    EXPECT_EQ(log.heads(), (Journal{"Media::Controller: added"}));
}

} // namespace
} // namespace Test
