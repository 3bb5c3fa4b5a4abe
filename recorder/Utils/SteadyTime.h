// Points and spans of the monotonic clock (minimal form: time points,
// durations). The stopwatches live beside it.
#pragma once

#include <Zolvex/Exception>

#include <boost/chrono.hpp>
#include <boost/optional.hpp>
#include <boost/throw_exception.hpp>
#include <cstdint>

namespace Zolvex {
namespace Util {

class SteadyTime
{
public:
    typedef boost::chrono::steady_clock Clock;

    class Duration
    {
    public:
        Duration() : m_ns(0) {}
        static Duration FromNanoseconds(int64_t ns) { return Duration(ns); }
        static Duration FromMicroseconds(long long us) { return Duration(us * 1000); }
        static Duration FromMilliseconds(long long ms) { return Duration(ms * 1000000); }
        Duration& operator+=(const Duration& o) { m_ns += o.m_ns; return *this; }
        Duration& operator-=(const Duration& o) { m_ns -= o.m_ns; return *this; }
        bool operator==(const Duration& o) const { return m_ns == o.m_ns; }
        bool operator<(const Duration& o) const { return m_ns < o.m_ns; }
        long long Microseconds() const { return m_ns / 1000; }
        int64_t Milliseconds() const { return m_ns / 1000000; }
        double Seconds() const { return static_cast<double>(Microseconds()) / 1000000.0; }

    private:
        explicit Duration(int64_t ns) : m_ns(ns) {}
        int64_t m_ns;
    };

    SteadyTime() {}
    explicit SteadyTime(Clock::time_point t) : m_time(t) {}

    static SteadyTime Now() { return SteadyTime(Clock::now()); }
    explicit operator bool() const { return static_cast<bool>(m_time); }

    Duration operator-(const SteadyTime& other) const
    {
        if (!m_time || !other.m_time)
            BOOST_THROW_EXCEPTION(Zolvex::Exception() << Zolvex::TagDescription("Invalid time")
                                                      << Zolvex::TagCallStack(Zolvex::GetCallStack()));
        return Duration::FromNanoseconds(
            boost::chrono::duration_cast<boost::chrono::nanoseconds>(*m_time - *other.m_time).count());
    }

private:
    boost::optional<Clock::time_point> m_time;
};

inline SteadyTime::Duration operator+(SteadyTime::Duration a, const SteadyTime::Duration& b) { return a += b; }
inline SteadyTime::Duration operator-(SteadyTime::Duration a, const SteadyTime::Duration& b) { return a -= b; }

} // namespace Util
} // namespace Zolvex
