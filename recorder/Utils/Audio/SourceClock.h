// How fast a sound source's clock runs against the steady clock. A sound
// card's crystal is off the system's by up to a few hundred parts per
// million, which adds up to a noticeable lag of sound behind picture over a
// long recording. Single arrivals say little, as the sound server delivers
// in bursts and late; the earliest arrival in each stretch of ten seconds
// of sound is the least delayed one, and a line through those follows the
// source's clock.
#pragma once

#include <vector>

namespace Zolvex {
namespace Util {

class SourceClock
{
public:
    explicit SourceClock(int sampleRate);

    // Forgets what was measured: a new stream.
    void Reset();
    // The stream's frames before `endFrame` had all arrived `elapsed`
    // microseconds of steady time after the stream was started.
    void Observe(long long endFrame, long long elapsed);
    // Steady time per the source's time, less one: above 0 when the source
    // runs slow. 0 until measured over long enough; never beyond the cap.
    double Drift() const;
    // The stream's frame recorded `microseconds` of steady time after its
    // frame 0.
    long long FrameAt(long long microseconds) const;

    static constexpr double kMaxDrift = 300e-6;

private:
    struct Point
    {
        double sound; // microseconds of the source's sound up to the buffer's end
        double lag;   // how much later than that it arrived
    };
    void Fit();

    int m_rate;
    long long m_windowFrames;
    std::vector<Point> m_points; // each window's earliest arrival, oldest first
    Point m_current{0, 0};
    long long m_currentWindow = -1;
    double m_drift = 0;
};

} // namespace Util
} // namespace Zolvex
