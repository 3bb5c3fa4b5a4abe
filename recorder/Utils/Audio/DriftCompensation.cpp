#include "Utils/Audio/DriftCompensation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zolvex {
namespace Util {

DriftCompensation::DriftCompensation(int channels) : m_channels(std::max(1, channels)) {}

void DriftCompensation::Reset()
{
    m_kept = 0;
    m_net = 0;
    m_allowance = 0;
}

void DriftCompensation::Count(long long frames)
{
    m_kept += std::max(0LL, frames);
}

void DriftCompensation::Apply(std::vector<uint8_t>& sound, double drift)
{
    const std::size_t frameBytes = sizeof(int16_t) * m_channels;
    const long long n = static_cast<long long>(sound.size() / frameBytes);
    if (n < 2)
        return;
    m_kept += n;
    // The allowance does not pile up: a late change is spread, not bunched.
    m_allowance = std::min(m_allowance + n * kMaxRate, 1 + n * kMaxRate);
    const long long wanted = std::llround(drift * m_kept - m_net);
    const long long most = std::min(static_cast<long long>(m_allowance), n / 2);
    const long long change = std::max(-most, std::min(most, wanted));
    if (change == 0)
        return;
    m_allowance -= std::llabs(change);
    m_net += change;

    const std::size_t count = static_cast<std::size_t>(std::llabs(change));
    std::vector<int16_t> in(static_cast<std::size_t>(n) * m_channels);
    std::memcpy(in.data(), sound.data(), in.size() * sizeof(int16_t));
    std::vector<int16_t> out;
    out.reserve(in.size() + count * m_channels);
    const auto frame = [&](long long i) { return in.data() + i * m_channels; };
    const auto blend = [&](const int16_t* a, const int16_t* b) {
        for (int c = 0; c < m_channels; ++c)
            out.push_back(static_cast<int16_t>((static_cast<int>(a[c]) + b[c]) / 2));
    };
    // The changed frames sit in the middles of equal parts of the sound; a
    // frame added or the one left before a dropped one is the mean of its
    // neighbours, so that the wave has no step.
    std::size_t next = 0;
    long long at = static_cast<long long>((2 * next + 1) * n / (2 * count));
    for (long long i = 0; i < n; ++i) {
        if (next < count && i == at) {
            if (change > 0) {
                blend(frame(std::max(0LL, i - 1)), frame(i));
                out.insert(out.end(), frame(i), frame(i) + m_channels);
            } else if (i > 0) {
                out.resize(out.size() - m_channels);
                blend(frame(i - 1), frame(i));
            }
            ++next;
            at = static_cast<long long>((2 * next + 1) * n / (2 * count));
            continue;
        }
        out.insert(out.end(), frame(i), frame(i) + m_channels);
    }
    sound.resize(out.size() * sizeof(int16_t));
    std::memcpy(sound.data(), out.data(), sound.size());
}

} // namespace Util
} // namespace Zolvex
