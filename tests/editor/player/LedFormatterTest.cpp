/*
 * Checks the LED formatter, which turns a time in milliseconds into a 59-column by 7-row matrix.
 * In that matrix 0 is unlit, -1 is an idle lit cell and +1 an active one. The helpers read the
 * matrix back as text by matching each 5 x 7 block against the formatter's nums glyph table, and
 * they test which columns are idle. The cases show that leading zeros are idle, the significant
 * part is active, and times past 99:59:59.999 stay at that value.
 */
#include "application/player/LedFormatter.h"

#include <gtest/gtest.h>

namespace {

// Indexed [column][row].
typedef QVector<QVector<int>> Cells;

// Sign of every lit cell in columns [first, last]: +1 all active, -1 all
// idle, 0 no lit cell, 2 mixed.
int litSign(const Cells& cells, int first, int last)
{
    int sign = 0;
    for (int c = first; c <= last; ++c)
        for (int v : cells[c]) {
            if (v == 0)
                continue;
            if (sign == 0)
                sign = v;
            else if (sign != v)
                return 2;
        }
    return sign;
}

QString digitAt(const Cells& cells, int column)
{
    // Glyph d starts at d * 35 in nums and is stored column by column; for digit 3, column 2, row
    // 4 the index is 105 + 14 + 4 = 123. When no digit matches, "?" is returned.
    for (int d = 0; d < 10; ++d) {
        bool same = true;
        for (int c = 0; c < 5 && same; ++c)
            for (int r = 0; r < 7 && same; ++r)
                same = (cells[column + c][r] != 0) == (PlayerControlPanel::LedFormatter::nums[d * 35 + c * 7 + r] == 1);
        if (same)
            return QString::number(d);
    }
    return QStringLiteral("?");
}

QString shown(const Cells& cells)
{
    // Digits are 5 columns wide with a 1-column gap, so they start at 0, 6, 14, 20, 28, 34, 42, 48
    // and 54. The colons sit at 12 and 26 and the dot at 40, and the last digit ends at column 58.
    return digitAt(cells, 0) + digitAt(cells, 6) + ":" + digitAt(cells, 14) + digitAt(cells, 20) + ":"
        + digitAt(cells, 28) + digitAt(cells, 34) + "." + digitAt(cells, 42) + digitAt(cells, 48)
        + digitAt(cells, 54);
}

struct Case
{
    qint64 position;
    const char* text;
    int idleUpTo;  // last column of the idle part, -1 none
};

class LedFormatterCases : public ::testing::TestWithParam<Case>
{
};

// The formatter must give exactly 59 columns. For 61001, idleUpTo 12 makes the hours and the first
// colon idle and everything from column 13 on active. For 500, idleUpTo 41 makes everything
// through the gap after the dot idle.
TEST_P(LedFormatterCases, SignificantPartIsActiveAndLeadingZerosIdle)
{
    PlayerControlPanel::LedFormatter formatter;
    const Case& c = GetParam();
    const Cells cells = formatter.format(c.position);
    ASSERT_EQ(cells.size(), 59);
    EXPECT_EQ(shown(cells), QString::fromLatin1(c.text));
    if (c.idleUpTo >= 0)
        EXPECT_EQ(litSign(cells, 0, c.idleUpTo), -1);
    // When idleUpTo is 58 the whole display is idle, so there is no active part to check.
    if (c.idleUpTo < 58)
        EXPECT_EQ(litSign(cells, c.idleUpTo + 1, 58), 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, LedFormatterCases,
    ::testing::Values(Case{0, "00:00:00.000", 58}, Case{61001, "00:01:01.001", 12}, Case{500, "00:00:00.500", 41},
        Case{3600000, "01:00:00.000", -1}, Case{25LL * 3600000 + 1, "25:00:00.001", -1},
        // Two hour digits: beyond them the display holds its largest time.
        Case{100LL * 3600000, "99:59:59.999", -1}, Case{5000LL * 3600000 + 7, "99:59:59.999", -1}));

TEST(LedFormatter, SeparatorsSitOnTheirRowsAndTheRestStaysDark)
{
    PlayerControlPanel::LedFormatter formatter;
    const Cells cells = formatter.format(61001);
    // The colons light rows 2 and 4 only, the dot lights row 6 only, and the gaps between digits
    // stay fully dark.
    for (int column : {12, 26})
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(cells[column][r] != 0, r == 2 || r == 4) << column << "," << r;
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(cells[40][r] != 0, r == 6);
    for (int column : {5, 11, 13, 19, 25, 27, 33, 39, 41, 47, 53})
        EXPECT_EQ(litSign(cells, column, column), 0) << column;
    // A second call starts from a clean matrix.
    EXPECT_EQ(shown(formatter.format(0)), QStringLiteral("00:00:00.000"));
    // After a format of 61001, formatting 0 must show all zeros with every lit cell idle, so no
    // earlier cells carry over.
    EXPECT_EQ(litSign(formatter.format(0), 0, 58), -1);
}

} // namespace
