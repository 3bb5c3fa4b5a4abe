/*
 * Builds the shared click-ring table once, under a lock. Each of the 50 growing rings holds the
 * distinct pixel offsets that a circle of its radius rounds to, and the last ring is copied until
 * there are 60.
 */
#include "Core/CaptureSource/Cursor/CircleCoordFrames.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Zolvex {
namespace Pindrel {

namespace {

CircleFrames circleCoordFrames;
std::mutex fillMutex;

const int kGrowingRings = 50;
const int kTotalRings = 60;

} // namespace

void FillCircleCoordFrames()
{
    std::lock_guard<std::mutex> lock(fillMutex);
    // A later caller finds the table filled and returns. The lock keeps two first callers from
    // both building it.
    if (!circleCoordFrames.empty())
        return;
    // Built in a local and swapped into the global only once it is complete.
    CircleFrames frames;
    for (int k = 1; k <= kGrowingRings; ++k) {
        // Radius grows linearly with k: k = 25 gives 18 pixels.
        const double r = k * 24.0 / 50.0 + 6.0;
        std::vector<QPoint> ring;
        for (int g = 0; g < 360; ++g) {
            const double theta = g * 0.017453292519943295;
            // std::round takes halves away from zero.
            const QPoint p(static_cast<int>(std::round(r * std::cos(theta))),
                           static_cast<int>(std::round(r * std::sin(theta))));
            // Neighbouring steps often round to the same pixel. Each offset is kept once, in the
            // order it is first reached.
            if (std::find(ring.begin(), ring.end(), p) == ring.end())
                ring.push_back(p);
        }
        frames.push_back(ring);
    }
    while (static_cast<int>(frames.size()) < kTotalRings)
        frames.push_back(frames.back());
    circleCoordFrames.swap(frames);
}

const CircleFrames& CircleCoordFrames()
{
    // Takes no lock and does not fill: this is empty until FillCircleCoordFrames has run.
    return circleCoordFrames;
}

} // namespace Pindrel
} // namespace Zolvex
