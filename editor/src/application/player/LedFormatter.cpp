/*
 * Renders a millisecond position as a 59-by-7 grid of LED cells reading hh:mm:ss.zzz. A glyph
 * table built once at startup turns each digit's row strings into 0/1 cells stored column after
 * column. format clears the kept matrix, clamps the position, splits it into hours, minutes,
 * seconds and milliseconds, and copies each digit into its columns with a sign. A group gets +1
 * when it or any larger group is nonzero, and -1 when it is a leading zero group.
 */
#include "application/player/LedFormatter.h"

namespace {

// Rows top to bottom, "#" lit.
const char* const glyphRows[10][7] = {
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "#####"},
    {".###.", "#...#", "#...#", "...#.", "..#..", ".#...", "#####"},
    {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {".###.", "#....", "####.", "#...#", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", "#...#", ".####", "....#", ".###."},
};

// Converts the row strings into cells indexed digit*35 + column*7 + row, so column 2, row 3 of
// digit 4 is values[4*35 + 2*7 + 3] = values[157].
struct Glyphs
{
    int values[350];
    Glyphs()
    {
        for (int d = 0; d < 10; ++d)
            for (int c = 0; c < 5; ++c)
                for (int r = 0; r < 7; ++r)
                    values[d * 35 + c * 7 + r] = glyphRows[d][r][c] == '#' ? 1 : 0;
    }
};

// Defined before nums in this translation unit, so it is built before nums copies from it.
const Glyphs glyphs;

// The largest time the two hour digits can show.
constexpr qint64 displayLimit = 100LL * 3600000 - 1;

} // namespace

// Copies the 350 cells of glyphs one by one through the macros, so it depends on glyphs being
// initialized first.
const int PlayerControlPanel::LedFormatter::nums[350] = {
#define G(i) glyphs.values[i]
#define G10(i) G(i), G(i + 1), G(i + 2), G(i + 3), G(i + 4), G(i + 5), G(i + 6), G(i + 7), G(i + 8), G(i + 9)
    G10(0), G10(10), G10(20), G10(30), G10(40), G10(50), G10(60), G10(70), G10(80), G10(90),
    G10(100), G10(110), G10(120), G10(130), G10(140), G10(150), G10(160), G10(170), G10(180), G10(190),
    G10(200), G10(210), G10(220), G10(230), G10(240), G10(250), G10(260), G10(270), G10(280), G10(290),
    G10(300), G10(310), G10(320), G10(330), G10(340)
#undef G10
#undef G
};

// The outer vector holds the 59 columns and each column holds 7 row cells, so cells are addressed
// as matrix[column][row].
PlayerControlPanel::LedFormatter::LedFormatter()
    : matrix(columns, QVector<int>(rows, 0))
{
}

void PlayerControlPanel::LedFormatter::drawDelimeter(int column, int value)
{
    // Rows 2 and 4 of a single column form the colon.
    matrix[column][2] = value;
    matrix[column][4] = value;
}

void PlayerControlPanel::LedFormatter::drawDigit(int column, int digit, int sign)
{
    // sign scales every cell, so lit cells become +1 or -1 and dark cells stay 0.
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < rows; ++r)
            matrix[column + c][r] = glyphs.values[digit * 35 + c * 7 + r] * sign;
}

QVector<QVector<int>> PlayerControlPanel::LedFormatter::format(qint64 p)
{
    // The matrix outlives each call, so cells left from the previous position are reset here,
    // including the gap columns no draw writes.
    for (QVector<int>& column : matrix)
        column.fill(0);

    // Negative positions show as zero; beyond what two hour digits hold the
    // display stays at its largest time rather than wrapping.
    p = qBound<qint64>(0, p, displayLimit);
    // For p = 3,723,456 this gives h = 1, m = 2, s = 3 and ms = 456.
    const qint64 h = p / 3600000;
    const int m = int((p / 60000) % 60);
    const int s = int((p / 1000) % 60);
    const int ms = int(p % 1000);

    // Significance cascades downward. For p = 5,000 the hours and minutes are -1 and the seconds
    // and milliseconds are +1, while p = 0 leaves every group at -1.
    const bool H = h >= 1;
    const bool M = m > 0 || H;
    const bool S = s > 0 || M;
    const bool L = ms > 0 || S;
    const int hs = H ? 1 : -1, msn = M ? 1 : -1, ss = S ? 1 : -1, ls = L ? 1 : -1;

    // Hour digits sit in columns 0-4 and 6-10, a colon in 12, minutes in 14-24, a colon in 26,
    // seconds in 28-38, a point in 40 and milliseconds in 42-58.
    drawDigit(0, int((h / 10) % 10), hs);
    drawDigit(6, int(h % 10), hs);
    drawDelimeter(12, hs);
    drawDigit(14, m / 10, msn);
    drawDigit(20, m % 10, msn);
    drawDelimeter(26, msn);
    drawDigit(28, s / 10, ss);
    drawDigit(34, s % 10, ss);
    // The decimal point lights only the bottom row and takes the sign of the seconds.
    matrix[40][6] = ss;
    drawDigit(42, ms / 100, ls);
    drawDigit(48, (ms % 100) / 10, ls);
    drawDigit(54, ms % 10, ls);
    return matrix;
}
