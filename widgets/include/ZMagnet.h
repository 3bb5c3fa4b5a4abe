#pragma once

#include <QMap>

class ZSliderThumb;

// A position a magnet can snap to.
class ZMagnetAbstractPoint
{
public:
    virtual ~ZMagnetAbstractPoint() {}
    virtual int position() const = 0;
};

// Follows the value of a slider thumb; does not own the thumb.
class ZMagnetSliderThumbPoint : public ZMagnetAbstractPoint
{
public:
    explicit ZMagnetSliderThumbPoint(ZSliderThumb* thumb);
    ~ZMagnetSliderThumbPoint() override;
    int position() const override;

private:
    ZSliderThumb* m_thumb;
};

// Snaps a moving position to attached points. Up means towards larger values.
class ZMagnet
{
public:
    struct Magnetism
    {
        int upApproach = 0;
        int downLeave = 0;
        int downApproach = 0;
        int upLeave = 0;
    };

    explicit ZMagnet(int position);

    // Adds the point, or replaces its distances when already attached.
    void attachPoint(ZMagnetAbstractPoint* point, Magnetism const& m);
    void detachPoint(ZMagnetAbstractPoint* point);

    // Returns the position after a move towards target, snapped to a point
    // when one is close enough.
    int moveTo(int target);

    int position() const { return m_position; }

private:
    QMap<ZMagnetAbstractPoint*, Magnetism> m_points;
    int m_position;
};
