#include "Utils/Audio/SourceClock.h"

#include <algorithm>
#include <cmath>

namespace Zolvex {
namespace Util {

namespace {

const long long kWindow = 10;            // seconds of sound per measurement
const std::size_t kMaxPoints = 360;      // an hour of them: the clock's temperature moves slowly
const double kFirstFit = 30000000;       // microseconds of sound before any estimate
const double kLateSlack = 1000;          // microseconds of arrival jitter always allowed

struct Line
{
    double slope = 0;
    double meanSound = 0;
    double meanLag = 0;
};

template <class Points>
bool FitLine(const Points& points, Line& line)
{
    if (points.size() < 2)
        return false;
    double sound = 0, lag = 0;
    for (const auto& p : points) {
        sound += p.sound;
        lag += p.lag;
    }
    line.meanSound = sound / points.size();
    line.meanLag = lag / points.size();
    double sxx = 0, sxy = 0;
    for (const auto& p : points) {
        const double dx = p.sound - line.meanSound;
        sxx += dx * dx;
        sxy += dx * (p.lag - line.meanLag);
    }
    if (sxx <= 0)
        return false;
    line.slope = sxy / sxx;
    return true;
}

} // namespace

SourceClock::SourceClock(int sampleRate)
    : m_rate(sampleRate), m_windowFrames(std::max(1LL, static_cast<long long>(sampleRate) * kWindow))
{
}

void SourceClock::Reset()
{
    m_points.clear();
    m_currentWindow = -1;
    m_drift = 0;
}

void SourceClock::Observe(long long endFrame, long long elapsed)
{
    if (endFrame <= 0 || m_rate <= 0)
        return;
    const double sound = static_cast<double>(endFrame) * 1000000.0 / m_rate;
    const Point point{sound, static_cast<double>(elapsed) - sound};
    const long long window = (endFrame - 1) / m_windowFrames;
    if (window != m_currentWindow) {
        if (m_currentWindow >= 0) {
            m_points.push_back(m_current);
            if (m_points.size() > kMaxPoints)
                m_points.erase(m_points.begin());
            Fit();
        }
        m_currentWindow = window;
        m_current = point;
    } else if (point.lag < m_current.lag) {
        m_current = point;
    }
}

void SourceClock::Fit()
{
    if (m_points.size() < 4 || m_points.back().sound - m_points.front().sound < kFirstFit)
        return;
    Line line;
    if (!FitLine(m_points, line))
        return;
    // A window whose every buffer came late (a reader held up for longer
    // than a window) lies above the line: leave it out.
    std::vector<double> residuals;
    for (const Point& p : m_points)
        residuals.push_back(p.lag - line.meanLag - line.slope * (p.sound - line.meanSound));
    std::vector<double> spread;
    for (double r : residuals)
        spread.push_back(std::fabs(r));
    std::nth_element(spread.begin(), spread.begin() + spread.size() / 2, spread.end());
    const double limit = 3 * spread[spread.size() / 2] + kLateSlack;
    std::vector<Point> kept;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (residuals[i] <= limit)
            kept.push_back(m_points[i]);
    if (kept.size() != m_points.size() && kept.size() >= 4)
        FitLine(kept, line);
    m_drift = std::max(-kMaxDrift, std::min(kMaxDrift, line.slope));
}

double SourceClock::Drift() const
{
    return m_drift;
}

long long SourceClock::FrameAt(long long microseconds) const
{
    if (m_drift == 0)
        return (microseconds * m_rate + (microseconds < 0 ? -500000 : 500000)) / 1000000;
    return std::llround(static_cast<double>(microseconds) * m_rate / 1000000.0 / (1 + m_drift));
}

} // namespace Util
} // namespace Zolvex
