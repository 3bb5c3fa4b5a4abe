/*
 * Checks that an exception thrown with the Zolvex tags carries its description and a non-empty
 * call stack, that a captured stack names its calling function, and that AddStack puts the given
 * message first in what() with stack text after it.
 */
#include <Zolvex/Exception>

#include <gtest/gtest.h>

namespace {
// Kept out of line so that its own frame, and so its name, is in the captured stack text.
[[gnu::noinline]] std::string innerFrame() { return Zolvex::GetCallStack(); }
} // namespace

TEST(Exception, CarriesDescriptionAndStack)
{
    try {
        BOOST_THROW_EXCEPTION(Zolvex::Exception() << Zolvex::TagDescription("broken")
                                                  << Zolvex::TagCallStack(Zolvex::GetCallStack()));
    } catch (const Zolvex::Exception& e) {
        EXPECT_EQ(Zolvex::GetDescription(e), "broken");
        // ASSERT stops the test here if the tag is absent, before the next line dereferences it.
        ASSERT_NE(boost::get_error_info<Zolvex::TagCallStack>(e), nullptr);
        EXPECT_FALSE(boost::get_error_info<Zolvex::TagCallStack>(e)->empty());
    }
}

TEST(Exception, CallStackNamesTheCaller)
{
    EXPECT_NE(innerFrame().find("innerFrame"), std::string::npos) << innerFrame();
}

TEST(Exception, AddStackKeepsMessageFirst)
{
    std::logic_error e = Zolvex::AddStack("wiring");
    // rfind from position 0 can only match at the start, so this checks that the text opens with
    // the message and a newline.
    EXPECT_EQ(std::string(e.what()).rfind("wiring\n", 0), 0u);
}

TEST(Exception, AddStackToAnExistingLogicError)
{
    const std::logic_error e = Zolvex::AddStack<std::logic_error>(std::logic_error("broken wiring"));
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("broken wiring\n", 0), 0u);
    EXPECT_GT(text.size(), std::string("broken wiring\n").size());
}
