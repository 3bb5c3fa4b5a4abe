/*
 * Tests ZSlider, a slider whose value is shown by named ZSliderThumb children, one of them named
 * "default" and following the slider's own value. Most geometry checks rest on one mapping. With
 * the fixture's 212-pixel width and a groove offset of 6 at each end, the track is 200 pixels. A
 * value v in 0..1000 therefore puts a thumb's pointing spot at v * 200 / 1000 + 6, and its left
 * edge pointOffset (7) further left. The tests also cover selection among thumbs, which thumb a
 * groove press moves, stepping by wheel and keys, painted ranges and the lifetime of a helper
 * slider.
 */
#include "WidgetTestUtil.h"

#include <ZSlider.h>
#include <ZSliderThumb.h>

#include <QImage>

#include <memory>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using widgettest::sendMouseMove;
using widgettest::sendWheel;

namespace {

// The fixture is a shown horizontal slider over 0..1000, 212 pixels wide, which gives the
// 200-pixel track behind the worked numbers below.
class SliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 1000);
        slider.resize(212, 30);
        slider.show();
    }

    ZSlider slider;
};

} // namespace

TEST_F(SliderTest, NewSliderHasOnlyDefaultThumb)
{
    ZSlider fresh;
    EXPECT_EQ(QStringList{"default"}, fresh.thumbs().keys());
    EXPECT_EQ(fresh.thumb("default"), fresh.defaultThumb());
    EXPECT_EQ(fresh.minimum(), fresh.defaultThumb()->value());
    // A fresh slider has no current thumb; the default thumb only becomes current after a checked
    // thumb is unchecked, as the selection test shows.
    EXPECT_EQ(nullptr, fresh.currentThumb());
    EXPECT_EQ(6, fresh.grooveOffset());
}

TEST_F(SliderTest, SliderValueMovesDefaultThumb)
{
    QSignalSpy values(&slider, &QAbstractSlider::valueChanged);
    slider.setValue(500);
    EXPECT_EQ(500, slider.defaultThumb()->value());
    // The left edge is 500 * 200 / 1000 + 6 - 7 = 99. Exactly one valueChanged is expected even
    // though the default thumb moves as well.
    EXPECT_EQ(QPoint(99, 0), slider.defaultThumb()->pos());
    EXPECT_EQ(1, values.count());
}

TEST_F(SliderTest, DefaultThumbReportsReachListenersTwiceOrOnce)
{
    QSignalSpy values(&slider, &QAbstractSlider::valueChanged);
    slider.defaultThumb()->setValue(300);
    EXPECT_EQ(300, slider.value());
    // A real change through the default thumb reaches slider listeners twice, while setting the
    // same value again reaches them once, carrying 300; both counts are pinned here.
    EXPECT_EQ(2, values.count());
    values.clear();
    slider.defaultThumb()->setValue(300);
    ASSERT_EQ(1, values.count());
    EXPECT_EQ(300, values.at(0).at(0).toInt());
}

TEST_F(SliderTest, AddThumbReplacesSameName)
{
    ZSliderThumb* first = slider.addThumb("cut");
    QPointer<ZSliderThumb> guard(first);
    ZSliderThumb* second = slider.addThumb("cut");
    // Adding under a taken name deletes the old thumb, so the QPointer turns null, and the count
    // stays at two: default plus cut.
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(second, slider.thumb("cut"));
    EXPECT_EQ(2, slider.thumbs().size());

    QPointer<ZSliderThumb> oldDefault(slider.defaultThumb());
    // Replacing "default" rebinds the mirror, so slider.setValue must then drive the new thumb.
    ZSliderThumb* newDefault = slider.addThumb("default");
    EXPECT_TRUE(oldDefault.isNull());
    EXPECT_EQ(newDefault, slider.defaultThumb());
    QSignalSpy values(&slider, &QAbstractSlider::valueChanged);
    slider.setValue(700);
    EXPECT_EQ(700, newDefault->value());
    EXPECT_EQ(1, values.count());
}

TEST_F(SliderTest, RemoveThumbClearsReferences)
{
    ZSliderThumb* cut = slider.addThumb("cut");
    // A click at the thumb's centre (7, 7) checks it, which makes it the current thumb.
    QTest::mouseClick(cut, Qt::LeftButton, Qt::NoModifier, QPoint(7, 7));
    EXPECT_EQ(cut, slider.currentThumb());
    // Removing a name that was never added leaves both thumbs in place.
    slider.removeThumb("nothing");
    EXPECT_EQ(2, slider.thumbs().size());
    slider.removeThumb("cut");
    EXPECT_EQ(nullptr, slider.currentThumb());
    slider.removeThumb("default");
    EXPECT_EQ(nullptr, slider.defaultThumb());
    slider.setValue(10); // nothing to mirror to
    // With neither a current nor a default thumb left, both setValue and a groove click have
    // nothing to move and must still return normally.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
}

TEST_F(SliderTest, SelectionIsExclusiveAndFallsBackToDefault)
{
    ZSliderThumb* a = slider.addThumb("a");
    ZSliderThumb* b = slider.addThumb("b");
    a->setChecked(true);
    EXPECT_EQ(a, slider.currentThumb());
    b->setChecked(true);
    // Checked thumbs are exclusive: checking b unchecks a.
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(b, slider.currentThumb());
    b->setChecked(false);
    // Unchecking the current thumb makes the default thumb current rather than leaving none.
    EXPECT_EQ(slider.defaultThumb(), slider.currentThumb());
}

TEST_F(SliderTest, GrooveClickMovesCurrentOrDefaultThumb)
{
    ZSliderThumb* cut = slider.addThumb("cut");
    QSignalSpy pressed(&slider, &QAbstractSlider::sliderPressed);
    QSignalSpy released(&slider, &QAbstractSlider::sliderReleased);

    // No thumb is checked, so the press moves the default thumb: (56 - 6) * 1000 / 200 = 250. One
    // click gives one sliderPressed and one sliderReleased.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(56, 25));
    EXPECT_EQ(250, slider.defaultThumb()->value());
    EXPECT_EQ(250, slider.value());
    EXPECT_EQ(1, pressed.count());
    EXPECT_EQ(1, released.count());

    cut->setChecked(true);
    // With cut checked, the press and drag move cut instead: x 106 gives 500 and x 156 gives 750.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(106, 25));
    EXPECT_EQ(500, cut->value());
    sendMouseMove(&slider, QPoint(156, 25));
    EXPECT_EQ(750, cut->value());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(156, 25));
    // A move with no button after the release changes nothing. The slider value stays at 250
    // because only the default thumb follows it.
    sendMouseMove(&slider, QPoint(26, 25), Qt::NoButton);
    EXPECT_EQ(750, cut->value());
    EXPECT_EQ(250, slider.value());

    // A right click neither moves the current thumb nor emits sliderPressed, so the count stays at
    // the two left presses.
    QTest::mouseClick(&slider, Qt::RightButton, Qt::NoModifier, QPoint(26, 25));
    EXPECT_EQ(750, cut->value());
    EXPECT_EQ(2, pressed.count());
}

TEST_F(SliderTest, PlacementAndPointToValue)
{
    slider.setRange(100, 1100);
    ZSliderThumb* thumb = slider.addThumb("t");
    thumb->setValue(600);
    EXPECT_EQ(QPoint(99, 0), thumb->pos());
    // The pointing spot sits pointOffset pixels right of the left edge: 99 + 7 = 106.
    EXPECT_EQ(106, thumb->pos().x() + thumb->pointOffset());

    struct Case {
        int x, value;
    } cases[] = {{106, 600}, {6, 100}, {-20, 100}, {206, 1100}, {500, 1100}, {7, 105}, {8, 110}};
    for (const Case& c : cases)
        EXPECT_EQ(c.value, slider.pointToValue(QPoint(c.x, 3))) << "x " << c.x;
}

TEST_F(SliderTest, VerticalPlacementUsesHeight)
{
    ZSlider vertical;
    vertical.setRange(0, 100);
    vertical.resize(30, 112);
    ZSliderThumb* thumb = vertical.addThumb("t");
    thumb->setParentMargin(4);
    thumb->setValue(50);
    // Vertically the track runs along the height, 112 - 12 = 100 pixels, so y is 50 * 100 / 100 +
    // 6 - 7 = 49, while x takes the parent margin 4.
    EXPECT_EQ(QPoint(4, 49), thumb->pos());
    EXPECT_EQ(50, vertical.pointToValue(QPoint(0, 56)));
}

TEST_F(SliderTest, EmptyRangeAndZeroTrackAreSafe)
{
    slider.setRange(5, 5);
    ZSliderThumb* thumb = slider.addThumb("t");
    thumb->setValue(5);
    // With an empty range the thumb sits at the track start: 0 + 6 - 7 = -1.
    EXPECT_EQ(QPoint(-1, 0), thumb->pos());
    slider.resize(10, 30);
    // A 10-pixel width leaves no positive track, since 10 - 12 is negative; a point far outside
    // still maps to 5, the range's only value.
    EXPECT_EQ(5, slider.pointToValue(QPoint(100, 0)));
}

TEST_F(SliderTest, ResizeReplacesThumbsSilently)
{
    ZSliderThumb* thumb = slider.addThumb("t");
    thumb->setValue(500);
    QSignalSpy values(thumb, &ZSliderThumb::valueChanged);
    slider.resize(412, 30);
    QApplication::processEvents();
    // A 412-pixel width gives a 400-pixel track: 500 * 400 / 1000 + 6 - 7 = 199. Moving the thumb
    // this way emits no valueChanged from it.
    EXPECT_EQ(QPoint(199, 0), thumb->pos());
    EXPECT_EQ(0, values.count());
}

TEST_F(SliderTest, GrooveOffsetAppliesAtNextValueChange)
{
    ZSliderThumb* thumb = slider.addThumb("t");
    thumb->setValue(250);
    slider.setGrooveOffset(16);
    // Changing the groove offset does not move thumbs by itself, so the old 49 stays until the
    // value is set again.
    EXPECT_EQ(QPoint(49, 0), thumb->pos());
    thumb->setValue(250);
    EXPECT_EQ(QPoint(54, 0), thumb->pos()); // 250 * 180 / 1000 + 16 - 7
}

TEST_F(SliderTest, WheelAndKeysStepCurrentThumbOnly)
{
    ZSliderThumb* cut = slider.addThumb("cut");
    QSignalSpy steps(cut, &ZSliderThumb::stepped);
    QSignalSpy defaultSteps(slider.defaultThumb(), &ZSliderThumb::stepped);
    // With no thumb checked, the slider still accepts the wheel event, but neither the wheel nor
    // the keys step any thumb.
    EXPECT_TRUE(sendWheel(&slider, 120, QPoint(150, 25)));
    QTest::keyClick(&slider, Qt::Key_Up);
    EXPECT_EQ(0, steps.count() + defaultSteps.count());

    cut->setChecked(true);
    sendWheel(&slider, -120, QPoint(150, 25));
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Down);
    // Once cut is checked, the wheel delta passes through as -120, Right steps by +120 and Down by
    // -120, and only cut steps.
    ASSERT_EQ(3, steps.count());
    EXPECT_EQ(-120, steps.at(0).at(0).toInt());
    EXPECT_EQ(120, steps.at(1).at(0).toInt());
    EXPECT_EQ(-120, steps.at(2).at(0).toInt());
}

// Solid groove looks make the strips visible in a grab of the slider.
TEST_F(SliderTest, RangesPaintStripsAndBorders)
{
    slider.setGrooveEmptyStyle("background: #ff0000;");
    slider.setGrooveNormalStyle("background: #00ff00;");
    slider.setGrooveSelectedStyle("background: #0000ff;");
    slider.setGrooveBorderStyle("background: #000000;");
    slider.defaultThumb()->hide();
    // The default thumb is hidden so that it cannot cover the strips. Range 100..300 has borders
    // at x 6 + 20 = 26 and 6 + 60 = 66 with the normal look between them. The selected range
    // 600..700 has borders at 126 and 146, and everything else shows the empty look.
    slider.setRanges({ZSlider::Range{100, 300, false}, ZSlider::Range{600, 700, true}});

    const QImage image = slider.grab().toImage();
    const int y = image.height() / 2;
    auto at = [&](int x) { return QColor(image.pixel(x, y)).name(); };
    EXPECT_EQ("#ff0000", at(25));
    EXPECT_EQ("#000000", at(26));
    EXPECT_EQ("#00ff00", at(27));
    EXPECT_EQ("#00ff00", at(65));
    EXPECT_EQ("#000000", at(66));
    EXPECT_EQ("#ff0000", at(67));
    EXPECT_EQ("#000000", at(126));
    EXPECT_EQ("#0000ff", at(130));
    EXPECT_EQ("#000000", at(146));
    EXPECT_EQ("#ff0000", at(150));

    // Style writes only mark the images dirty; the next paint follows.
    slider.setGrooveNormalStyle("background: #ffff00;");
    // x 40 is value 170, inside the normal range, so this pixel must take the new look.
    EXPECT_EQ("#ffff00", QColor(slider.grab().toImage().pixel(40, y)).name());
}

TEST_F(SliderTest, RangesShowWithoutStyles)
{
    slider.defaultThumb()->hide();
    slider.setRanges({ZSlider::Range{100, 300, false}, ZSlider::Range{600, 700, true}});
    const QImage image = slider.grab().toImage();
    const int y = image.height() / 2;
    // Without styles the three looks must still differ: x 100 is value 470 (empty), x 46 is 200
    // (normal) and x 136 is 650 (selected).
    const QRgb empty = image.pixel(100, y);
    const QRgb normal = image.pixel(46, y);
    const QRgb selected = image.pixel(136, y);
    EXPECT_NE(empty, normal);
    EXPECT_NE(empty, selected);
    EXPECT_NE(normal, selected);
    // A thin groove across the middle, not a filled widget.
    EXPECT_NE(empty, image.pixel(100, 1));
}

TEST(ZSliderLifetime, RenderSliderGoesWithSlider)
{
    auto parent = std::make_unique<QWidget>();
    // A ZSlider adds one plain QSlider as a direct child of its own parent; the count skips
    // children that are ZSliders themselves. Deleting the ZSlider must also remove that QSlider.
    auto* slider = new ZSlider(parent.get());
    const auto plainSliders = [&] {
        int n = 0;
        for (QSlider* s : parent->findChildren<QSlider*>(QString(), Qt::FindDirectChildrenOnly))
            n += qobject_cast<ZSlider*>(s) ? 0 : 1;
        return n;
    };
    EXPECT_EQ(1, plainSliders());
    delete slider;
    EXPECT_EQ(0, plainSliders());

    // A second ZSlider stays alive, so that the parent's deletion meets a ZSlider together with
    // its plain QSlider.
    new ZSlider(parent.get());
    parent.reset(); // deletes both without touching freed memory
}
