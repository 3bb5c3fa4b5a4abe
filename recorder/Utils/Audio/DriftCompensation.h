// Keeps the sound of a source whose clock runs off the steady clock to the
// steady clock's time, by adding or dropping single frames spread evenly
// over the sound: at the rates sound cards are off (a few in ten thousand
// frames) that is not heard, and it needs no resampler.
#pragma once

#include <cstdint>
#include <vector>

namespace Zolvex {
namespace Util {

class DriftCompensation
{
public:
    // Frames of interleaved 16-bit samples.
    explicit DriftCompensation(int channels);

    // Starts over: a new stream.
    void Reset();
    // Frames kept in the recording without passing through Apply(), such
    // as silence for lost sound: they drift like the rest.
    void Count(long long frames);
    // Sound of the source, kept in the recording: adds or drops frames of
    // it towards `drift` (as SourceClock gives it) times every frame kept
    // since the reset, never more than kMaxRate of the frames.
    void Apply(std::vector<uint8_t>& sound, double drift);
    // Frames added since the reset, less those dropped.
    long long Net() const { return m_net; }

    static constexpr double kMaxRate = 500e-6;

private:
    int m_channels;
    long long m_kept = 0;
    long long m_net = 0;
    double m_allowance = 0; // frames that may still change
};

} // namespace Util
} // namespace Zolvex
