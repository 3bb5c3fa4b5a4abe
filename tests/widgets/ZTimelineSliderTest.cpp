/*
 * Tests ZTimelineSlider, which maps a 64-bit time span onto fixed slider positions 0..1000 shown
 * by the default thumb. A time t gives position round(t * 1000 / span) after raising t to the
 * start, and a position p maps back to p * span / 1000 clamped to the span. Stored times therefore
 * lie on that grid. Range changes, reset, hover tool tips and groove drags must keep time and
 * position in step.
 */
#include "WidgetTestUtil.h"

#include <ZSliderThumb.h>
#include <ZTimelineSlider.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using widgettest::sendMouseMove;

TEST(ZTimelineSlider, NewSliderAndEndTime)
{
    ZTimelineSlider slider;
    EXPECT_EQ(0, slider.minimum());
    EXPECT_EQ(1000, slider.maximum());
    EXPECT_EQ(0, slider.time());
    EXPECT_TRUE(slider.hasMouseTracking());
    QSignalSpy times(&slider, &ZTimelineSlider::timeChanged);
    // Setting only the end time keeps position and time at 0 and emits no timeChanged.
    slider.setEndTime(60000);
    EXPECT_EQ(0, slider.value());
    EXPECT_EQ(0, slider.time());
    EXPECT_EQ(0, times.count());
}

TEST(ZTimelineSlider, SetTimeClampsAndRoundsToGrid)
{
    ZTimelineSlider slider;
    slider.setTimeRange(0, 60000);
    QSignalSpy times(&slider, &ZTimelineSlider::timeChanged);

    slider.setTime(30000);
    EXPECT_EQ(500, slider.value());
    EXPECT_EQ(500, slider.defaultThumb()->value());
    // 30010 gives the same position 500, so nothing is emitted, and the expected list below has no
    // entry for it.
    slider.setTime(30010); // same position: nothing new
    slider.setTime(90000);
    EXPECT_EQ(1000, slider.value());
    slider.setTime(-5);
    EXPECT_EQ(0, slider.value());
    slider.setTime(12345); // stored on the grid
    // 12345 * 1000 / 60000 = 205.75 rounds to 206, and 206 * 60 = 12360 is stored.
    EXPECT_EQ(12360, slider.time());

    const QList<qint64> expected{30000, 60000, 0, 12360};
    ASSERT_EQ(expected.size(), times.count());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], times.at(i).at(0).toLongLong());
}

TEST(ZTimelineSlider, ConversionTable)
{
    struct Case {
        qint64 start, end, time;
        int position;
        qint64 back;
    } cases[] = {
        {0, 3000, 1, 0, 0},
        {0, 60000, 30000, 500, 30000},
        {10000, 70000, 40000, 667, 40020}, // times are not shifted by the start
        {10000, 70000, 5000, 167, 10020},  // raised to the start first
        {0, 1000, 999, 999, 999},
        {0, 7, 3, 429, 3},                  // 428.6 + 0.5
        {5000, 5000, 5000, 0, 0},           // empty span
    };
    // back is position2time of the expected position, so a round trip lands on the grid: 667 * 60
    // = 40020.
    for (const Case& c : cases) {
        ZTimelineSlider slider;
        slider.setTimeRange(c.start, c.end);
        EXPECT_EQ(c.position, slider.time2position(c.time)) << c.start << ".." << c.end << " t " << c.time;
        EXPECT_EQ(c.back, slider.position2time(c.position)) << c.start << ".." << c.end << " p " << c.position;
    }

    ZTimelineSlider slider;
    slider.setTimeRange(0, 3000);
    EXPECT_EQ(3, slider.position2time(1));
    // Position 1 gives 3000 / 1000 = 3, and positions outside 0..1000 clamp to the start 0 and the
    // end 3000.
    EXPECT_EQ(0, slider.position2time(-10));
    EXPECT_EQ(3000, slider.position2time(5000));
}

TEST(ZTimelineSlider, BoundChangeKeepsTimeInPlace)
{
    ZTimelineSlider slider;
    slider.setTimeRange(0, 60000);
    slider.setTime(30000);
    QSignalSpy values(&slider, &QAbstractSlider::valueChanged);
    slider.setEndTime(60000); // unchanged: nothing
    EXPECT_EQ(0, values.count());
    // Doubling the span keeps the time 30000 and moves the position to 30000 * 1000 / 120000 =
    // 250.
    slider.setEndTime(120000);
    EXPECT_EQ(250, slider.value());
    EXPECT_EQ(30000, slider.time());
}

TEST(ZTimelineSlider, ResetIsSilent)
{
    ZTimelineSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.resize(212, 30);
    slider.setTimeRange(0, 60000);
    slider.setTime(30000);
    EXPECT_EQ(99, slider.defaultThumb()->x());
    QSignalSpy values(&slider, &QAbstractSlider::valueChanged);
    QSignalSpy times(&slider, &ZTimelineSlider::timeChanged);
    // reset returns value, time and thumb to 0 without signals; the thumb's x of -1 is 0 + 6 - 7.
    slider.reset();
    EXPECT_EQ(0, slider.value());
    EXPECT_EQ(0, slider.time());
    EXPECT_EQ(0, slider.defaultThumb()->value());
    EXPECT_EQ(-1, slider.defaultThumb()->x());
    // 10 * 1000 / 60000 rounds to position 0, which is already current, so still nothing is
    // emitted.
    slider.setTime(10); // position 0
    EXPECT_EQ(0, values.count());
    EXPECT_EQ(0, times.count());
}

TEST(ZTimelineSlider, HoverShowsTimeUnderPointer)
{
    ZTimelineSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.resize(212, 30);
    slider.show();
    // 7,500,000 over 1000 positions is 7500 per position. x 106 is position 500, or 3,750,000 =
    // 1:02:30, and x 7 is position 5, or 37,500.
    slider.setTimeRange(0, 7500000);

    struct Case {
        int x;
        QStringList formats;
        QString text;
    } cases[] = {
        {400, {}, "02:05:00"},
        {0, {}, "00:00:00"},
        {106, {}, "01:02:30"},
        {106, {"mm:ss", "hh:mm:ss"}, "01:02:30"},
        {7, {"mm:ss", "hh:mm:ss"}, "00:37"},    // 37.5 s, milliseconds dropped
        {7, {"hh:mm:ss", "mm:ss"}, "00:00:37"}, // first on ties
    };
    for (const Case& c : cases) {
        // An empty list shows hh:mm:ss. With several formats, mm:ss is passed over once the time
        // needs hours, and the first listed wins when several fit.
        slider.setDisplayFormatList(c.formats);
        EXPECT_EQ(c.text, slider.hoverText(c.x)) << c.x;
        sendMouseMove(&slider, QPoint(c.x, 25), Qt::NoButton);
        // Hovering with no button shows the same text as a tool tip.
        EXPECT_EQ(c.text, QToolTip::text()) << c.x;
    }
    QToolTip::hideText();
}

TEST(ZTimelineSlider, DragOnGrooveMovesTime)
{
    ZTimelineSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.resize(212, 30);
    slider.show();
    slider.setTimeRange(0, 10000);
    QSignalSpy times(&slider, &ZTimelineSlider::timeChanged);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(56, 25));
    sendMouseMove(&slider, QPoint(106, 25));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(106, 25));
    // The press at x 56 sets 2500 and the move to x 106 sets 5000; the release adds no
    // timeChanged.
    ASSERT_EQ(2, times.count());
    EXPECT_EQ(2500, times.at(0).at(0).toLongLong());
    EXPECT_EQ(5000, times.at(1).at(0).toLongLong());
    QToolTip::hideText();
}

TEST(ZTimelineSlider, FarStartStaysInsideGrid)
{
    ZTimelineSlider slider;
    slider.setTimeRange(1000000000000LL, 1000000000001LL);
    // With a span of 1, the end time times 1000 exceeds int, so the position saturates at INT_MAX;
    // setTime still clamps the slider value to 1000.
    EXPECT_EQ(INT_MAX, slider.time2position(1000000000001LL));
    slider.setTime(1000000000001LL);
    EXPECT_EQ(1000, slider.value());
}
