/*
 * Checks QLedMatrix through its public calls and through images grabbed from it: the size of an
 * empty grid, how the grid is centred and scaled, out-of-range cells, colour maps, the dark
 * colour, resizing, the transparent background mode and the registered colour names.
 * WarningCatcher collects qWarning texts so that warnings can be matched word for word.
 */
#include "WidgetTestUtil.h"

#include <QLedMatrix.h>

#include <QImage>
#include <QMetaEnum>
#include <gtest/gtest.h>

using widgettest::WarningCatcher;

namespace {
// The colour of every unlit cell and of any out-of-range read. The first test matches it against
// darkLedColor() of a new matrix.
const unsigned int kDark = 0xff222222u;
}

TEST(QLedMatrix, EmptyMatrix)
{
    QLedMatrix matrix;
    {
        WarningCatcher warnings;
        EXPECT_EQ(QSize(10, 10), matrix.sizeHint());
        EXPECT_EQ(QStringList{"QLedMatrix::sizeHint: no rows or columns to display, defaulting size to (10,10)"},
                  warnings.messages());
    }
    matrix.resize(20, 20);
    const QImage image = matrix.grab().toImage();
    // With no cells the widget paints only its background, which the test expects to be black.
    EXPECT_EQ(QColor(Qt::black), QColor(image.pixel(10, 10)));
    EXPECT_EQ(QColor::fromRgba(kDark), matrix.darkLedColor());
    EXPECT_EQ(Qt::OpaqueMode, matrix.backgroundMode());
}

TEST(QLedMatrix, GridIsCentredAndScaled)
{
    QLedMatrix matrix;
    matrix.setProperty("rows", 3);
    matrix.setProperty("columns", 4);
    // Each cell asks for 10 pixels, so 4 columns give a width of 40 and 3 rows a height of 30.
    EXPECT_EQ(QSize(40, 30), matrix.sizeHint());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(kDark, matrix.colorAt(r, c));

    matrix.setColorAt(0, 0, QLedMatrix::Red);
    matrix.setColorAt(2, 3, QLedMatrix::Green);
    // At 80 x 30 the height limits the scale, so cells stay 10 pixels wide. Red (0,0) spans x
    // 20..30 and y 0..10, green (2,3) spans x 50..60 and y 20..30, and (35,15) lies in the dark
    // cell (1,1).
    matrix.resize(80, 30);
    QImage image = matrix.grab().toImage();
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    // 40 pixels of grid with 20 pixels of background on each side.
    EXPECT_EQ(QColor(Qt::red), at(25, 5));
    EXPECT_EQ(QColor(Qt::green), at(55, 25));
    EXPECT_EQ(QColor::fromRgba(kDark), at(35, 15));
    for (int x : {2, 18, 61, 78})
        EXPECT_EQ(QColor(Qt::black), at(x, 15)) << x;

    // Taller than wide: scaled by width, bands at top and bottom.
    matrix.resize(80, 200);
    image = matrix.grab().toImage();
    // At 80 x 200 the cells grow to 20 pixels and the grid is 60 high, which leaves 70 pixels
    // above and below it. Red (0,0) then spans y 70..90, and y 20 and y 180 fall in the bands.
    EXPECT_EQ(QColor(Qt::red), at(10, 70 + 10));
    EXPECT_EQ(QColor(Qt::black), at(40, 20));
    EXPECT_EQ(QColor(Qt::black), at(40, 180));
}

TEST(QLedMatrix, OutOfRangeCellsWarnAndChangeNothing)
{
    QLedMatrix matrix;
    matrix.setRowCount(3);
    matrix.setColumnCount(2);
    WarningCatcher warnings;
    // Row 3 equals rowCount and column -1 is below zero, so both lie outside the 3 x 2 grid. A
    // read outside it warns as well and returns the dark colour.
    matrix.setColorAt(3, 0, QLedMatrix::Red);
    matrix.setColorAt(0, -1, QLedMatrix::Red);
    EXPECT_EQ(kDark, matrix.colorAt(5, 5));
    EXPECT_EQ(QStringList({"QLedMatrix::setColorAt: coordinate (row=3, col=0) out of range",
                           "QLedMatrix::setColorAt: coordinate (row=0, col=-1) out of range",
                           "QLedMatrix::colorAt: coordinate (row=5, col=5) out of range"}),
              warnings.messages());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(kDark, matrix.colorAt(r, c));
}

TEST(QLedMatrix, ColorMapIsColumnMajorAndSkipsOutside)
{
    QLedMatrix matrix;
    matrix.setRowCount(2);
    matrix.setColumnCount(2);
    // Three columns of three rows on a 2 x 2 grid: five cells fall outside.
    QVector<QVector<unsigned int> > map{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    WarningCatcher warnings;
    // The outer vector holds columns, so map[c][r] goes to row r, column c. Column 0 loses row 2,
    // column 1 loses row 2 and column 2 loses all three: 5 warnings. The first is for (2,0)
    // because column 0 is visited first.
    matrix.setColorMap(map);
    EXPECT_EQ(5, warnings.messages().size());
    EXPECT_EQ(QString("QLedMatrix::setColorAt: coordinate (row=2, col=0) out of range"), warnings.messages().first());
    EXPECT_EQ(1u, matrix.colorAt(0, 0));
    EXPECT_EQ(2u, matrix.colorAt(1, 0));
    EXPECT_EQ(4u, matrix.colorAt(0, 1));
    EXPECT_EQ(5u, matrix.colorAt(1, 1));

    // A smaller map leaves the other cells alone.
    matrix.setColorMap({{0xff00ff00u}});
    EXPECT_EQ(0xff00ff00u, matrix.colorAt(0, 0));
    EXPECT_EQ(5u, matrix.colorAt(1, 1));
}

TEST(QLedMatrix, DarkColourFollowsOnlyDarkCells)
{
    QLedMatrix matrix;
    matrix.setRowCount(1);
    matrix.setColumnCount(3);
    matrix.setColorAt(0, 1, QLedMatrix::Blue);
    // Only cells that still hold the old dark colour take the new one; the blue cell keeps its
    // colour.
    matrix.setDarkLedColor(QColor::fromRgba(0xff101010u));
    EXPECT_EQ(0xff101010u, matrix.colorAt(0, 0));
    EXPECT_EQ(unsigned(QLedMatrix::Blue), matrix.colorAt(0, 1));
    EXPECT_EQ(0xff101010u, matrix.colorAt(0, 2));
    // Cells added by growing the grid start out in the current dark colour.
    matrix.setColumnCount(4);
    EXPECT_EQ(0xff101010u, matrix.colorAt(0, 3));
    matrix.setColorAt(0, 0, QLedMatrix::White);
    // clear() returns every cell, lit or not, to the current dark colour.
    matrix.clear();
    EXPECT_EQ(0xff101010u, matrix.colorAt(0, 0));
    EXPECT_EQ(0xff101010u, matrix.colorAt(0, 1));
}

TEST(QLedMatrix, ResizingKeepsExistingCells)
{
    QLedMatrix matrix;
    matrix.setRowCount(2);
    matrix.setColumnCount(2);
    matrix.setColorAt(0, 0, QLedMatrix::Red);
    matrix.setColorAt(1, 1, QLedMatrix::Yellow);
    matrix.setRowCount(4);
    // A negative count is ignored, so the grid keeps its 4 rows.
    matrix.setRowCount(-1);
    EXPECT_EQ(4, matrix.rowCount());
    EXPECT_EQ(unsigned(QLedMatrix::Red), matrix.colorAt(0, 0));
    EXPECT_EQ(unsigned(QLedMatrix::Yellow), matrix.colorAt(1, 1));
    EXPECT_EQ(kDark, matrix.colorAt(2, 0));
    EXPECT_EQ(kDark, matrix.colorAt(3, 1));

    // Shrinking to 1 column drops column 1, so it comes back dark and the yellow cell is lost.
    matrix.setColumnCount(1);
    matrix.setColumnCount(2);
    EXPECT_EQ(kDark, matrix.colorAt(1, 1));
    EXPECT_EQ(QSize(20, 40), matrix.sizeHint());
}

TEST(QLedMatrix, TransparentModeDrawsOnlyLeds)
{
    QLedMatrix matrix;
    matrix.setRowCount(1);
    matrix.setColumnCount(1);
    matrix.setColorAt(0, 0, QLedMatrix::Orange);
    QPalette palette = matrix.palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 200));
    matrix.setPalette(palette);
    matrix.setBackgroundColor(QColor(10, 200, 10));
    EXPECT_EQ(QColor(10, 200, 10), matrix.backgroundColor());
    // A 1 x 1 grid in a 30 x 10 widget puts its cell at x 10..20, so x 2 is background and x 15 is
    // the LED.
    matrix.resize(30, 10);

    QImage image = matrix.grab().toImage();
    EXPECT_EQ(QColor(10, 200, 10), QColor(image.pixel(2, 5)));
    EXPECT_EQ(QColor::fromRgba(QLedMatrix::Orange), QColor(image.pixel(15, 5)));

    // In transparent mode the band shows the palette's Window colour instead of backgroundColor().
    matrix.setBackgroundMode(Qt::TransparentMode);
    image = matrix.grab().toImage();
    EXPECT_EQ(QColor(0, 0, 200), QColor(image.pixel(2, 5)));
    EXPECT_EQ(QColor::fromRgba(QLedMatrix::Orange), QColor(image.pixel(15, 5)));
}

TEST(QLedMatrix, ColourNamesAreRegistered)
{
    const QMetaEnum colours = QMetaEnum::fromType<QLedMatrix::LEDColor>();
    EXPECT_EQ(8, colours.keyCount());
    // These unsigned values exceed INT_MAX, and keyToValue returns int, hence the casts.
    EXPECT_EQ(int(0xffff8800u), colours.keyToValue("Orange"));
    EXPECT_EQ(int(0xffff2200u), colours.keyToValue("OrangeRed"));
}
