#include <ZMagnet.h>
#include <ZSlider.h>
#include <ZSliderThumb.h>

#include <gtest/gtest.h>

namespace {

class FixedPoint : public ZMagnetAbstractPoint
{
public:
    explicit FixedPoint(int p = 0) : pos(p) {}
    int position() const override { return pos; }
    int pos;
};

ZMagnet::Magnetism all(int d)
{
    ZMagnet::Magnetism m;
    m.upApproach = m.downLeave = m.downApproach = m.upLeave = d;
    return m;
}

} // namespace

TEST(ZMagnet, ApproachHoldAndLeave)
{
    FixedPoint point(100);
    ZMagnet magnet(50);
    magnet.attachPoint(&point, all(10));
    EXPECT_EQ(100, magnet.moveTo(92));
    EXPECT_EQ(100, magnet.moveTo(95));
    EXPECT_EQ(89, magnet.moveTo(89));
    EXPECT_EQ(89, magnet.position());
}

TEST(ZMagnet, TargetOnCurrentSnapsOnlyToExactPoint)
{
    FixedPoint near(52);
    ZMagnet magnet(50);
    magnet.attachPoint(&near, all(10));
    EXPECT_EQ(50, magnet.moveTo(50));
    near.pos = 50;
    EXPECT_EQ(50, magnet.moveTo(50));
}

// Each case uses a different distance so that the one chosen shows.
TEST(ZMagnet, DistanceDependsOnDirectionAndSide)
{
    ZMagnet::Magnetism m;
    m.upApproach = 1;
    m.downLeave = 2;
    m.downApproach = 3;
    m.upLeave = 4;
    struct Case {
        int current, point, target, expected;
    } cases[] = {
        {50, 60, 59, 60}, {50, 60, 58, 58},  // point above, moving up: upApproach
        {50, 60, 48, 48},                    // point above, moving down: downLeave (dist 12)
        {50, 50, 48, 50}, {50, 50, 47, 47},  // point on current, moving down: downLeave
        {50, 51, 49, 51},                    // point above, moving down: downLeave
        {50, 40, 43, 40}, {50, 40, 44, 44},  // point below, moving down: downApproach
        {50, 50, 54, 50}, {50, 50, 55, 55},  // point on current, moving up: upLeave
        {50, 46, 51, 51}, {50, 48, 52, 48},  // point below, moving up: upLeave
    };
    for (const Case& c : cases) {
        FixedPoint point(c.point);
        ZMagnet magnet(c.current);
        magnet.attachPoint(&point, m);
        EXPECT_EQ(c.expected, magnet.moveTo(c.target))
            << "current " << c.current << " point " << c.point << " target " << c.target;
    }
}

TEST(ZMagnet, FirstQualifyingPointByAddressWins)
{
    FixedPoint points[2] = {FixedPoint(103), FixedPoint(97)};
    ZMagnet magnet(50);
    magnet.attachPoint(&points[1], all(10));
    magnet.attachPoint(&points[0], all(10));
    EXPECT_EQ(103, magnet.moveTo(100));
}

TEST(ZMagnet, AttachReplacesAndDetachRemoves)
{
    FixedPoint point(100);
    FixedPoint stranger(0);
    ZMagnet magnet(50);
    magnet.attachPoint(&point, all(1));
    magnet.attachPoint(&point, all(10));
    EXPECT_EQ(100, magnet.moveTo(92));
    magnet.detachPoint(&stranger);
    magnet.detachPoint(&point);
    EXPECT_EQ(95, magnet.moveTo(95));
}

TEST(ZMagnet, SliderThumbPointFollowsThumb)
{
    ZSlider slider;
    slider.setRange(0, 1000);
    ZSliderThumb* thumb = slider.addThumb("cut");
    ZMagnetSliderThumbPoint point(thumb);
    thumb->setValue(420);
    EXPECT_EQ(420, point.position());

    // Setting a thumb's value from code does not move its magnet.
    ZMagnet* magnet = thumb->magnet();
    EXPECT_EQ(420, magnet->position());
    thumb->setValue(10);
    EXPECT_EQ(420, magnet->position());
    EXPECT_EQ(magnet, thumb->magnet());
}
