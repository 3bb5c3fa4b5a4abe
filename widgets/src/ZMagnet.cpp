/*
 * Snaps a moving position to nearby attached points; each point's pull depends on the direction of
 * the move and on whether the point lies ahead of or behind the current position.
 */
#include "ZMagnet.h"

#include "ZSliderThumb.h"

#include <cstdlib>

ZMagnetSliderThumbPoint::ZMagnetSliderThumbPoint(ZSliderThumb* thumb)
    : m_thumb(thumb)
{
}

ZMagnetSliderThumbPoint::~ZMagnetSliderThumbPoint() = default;

int ZMagnetSliderThumbPoint::position() const
{
    return m_thumb->value();
}

ZMagnet::ZMagnet(int position)
    : m_position(position)
{
}

void ZMagnet::attachPoint(ZMagnetAbstractPoint* point, Magnetism const& m)
{
    m_points.insert(point, m);
}

void ZMagnet::detachPoint(ZMagnetAbstractPoint* point)
{
    m_points.remove(point);
}

int ZMagnet::moveTo(int target)
{
    const int cur = m_position;
    for (auto it = m_points.constBegin(); it != m_points.constEnd(); ++it) {
        const int pos = it.key()->position();
        const long long dist = std::llabs(static_cast<long long>(pos) - target);
        const Magnetism& m = it.value();
        int allowed = 0;
        // At 100 moving to 150, a point at 155 with upApproach 10 is 5 away, so 155 is returned.
        // With no move, allowed stays 0 and only an exact match snaps.
        if (cur < target)
            allowed = pos > cur ? m.upApproach : m.upLeave;
        else if (cur > target)
            allowed = pos < cur ? m.downApproach : m.downLeave;
        if (dist <= allowed) {
            m_position = pos;
            return pos;
        }
    }
    m_position = target;
    return target;
}
