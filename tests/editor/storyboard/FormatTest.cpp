// The duration text of the tiles.

#include "application/storyboard/DurationFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One duration in milliseconds with the exact text expected for it.
struct Case
{
    qint64 ms;
    const char* text;
};

// Names the case in the test's name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.ms << " ms";
}

class DurationText : public ::testing::TestWithParam<Case>
{
};

// Under a minute the text gives seconds and ms; from a minute, minutes and seconds; from an hour,
// hours, minutes and seconds, with hours going past 24 and the spare 1 ms of 90061001 dropped. A
// negative value puts the sign on each unit.
TEST_P(DurationText, NamesTheUnitsOfItsRange)
{
    EXPECT_EQ(Format::format(GetParam().ms).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Durations, DurationText,
    ::testing::Values(Case{0, "0s 0ms"}, Case{999, "0s 999ms"}, Case{59999, "59s 999ms"}, Case{60000, "1m 0s"},
        Case{65000, "1m 5s"}, Case{3599999, "59m 59s"}, Case{3600000, "1h 0m 0s"}, Case{90061001, "25h 1m 1s"},
        Case{-1500, "-1s -500ms"}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Gives names such as plus999 or minus1500, since parameter names in gtest can only be
        // letters, digits and underscores.
        return std::string(info.param.ms < 0 ? "minus" : "plus") + std::to_string(info.param.ms < 0 ? -info.param.ms : info.param.ms);
    });

} // namespace
