// Monotonic clock readings, spans and stopwatches. Every recording time is
// measured on this clock, never on the wall clock.
#pragma once

#include <cstdint>

namespace Zolvex {

// The media SDK's time unit: signed microseconds.
typedef long long avTime;

namespace Util {

class SteadyTime
{
public:
    // A clock reading in nanoseconds. Tests install their own clock.
    typedef long long (*ClockFunction)();

    class Duration
    {
    public:
        Duration() = default;

        static Duration FromMicroseconds(long long us) { return Duration(us * 1000); }
        static Duration FromMilliseconds(long long ms) { return Duration(ms * 1000000); }

        Duration& operator+=(const Duration& other)
        {
            m_ns += other.m_ns;
            return *this;
        }
        Duration& operator-=(const Duration& other)
        {
            m_ns -= other.m_ns;
            return *this;
        }
        bool operator==(const Duration& other) const { return m_ns == other.m_ns; }
        bool operator<(const Duration& other) const { return m_ns < other.m_ns; }

        // Truncated toward zero.
        avTime Microseconds() const { return m_ns / 1000; }
        std::int64_t Milliseconds() const { return m_ns / 1000000; }
        double Seconds() const { return static_cast<double>(Microseconds()) / 1000000.0; }

    private:
        friend class SteadyTime;
        explicit Duration(long long ns) : m_ns(ns) {}

        long long m_ns = 0;
    };

    // Empty: holds no reading.
    SteadyTime() = default;

    static SteadyTime Now();
    // A reading at `ns` nanoseconds on the steady clock's scale; for clocks
    // that tests drive by hand.
    static SteadyTime FromNanoseconds(long long ns) { return SteadyTime(ns); }

    explicit operator bool() const { return m_valid; }

    // This minus other; throws Zolvex::Exception "Invalid time" when either
    // side is empty.
    Duration operator-(const SteadyTime& other) const;
    // This moved by `d`; an empty reading stays empty.
    SteadyTime operator+(const Duration& d) const { return m_valid ? SteadyTime(m_ns + d.m_ns) : SteadyTime(); }

    // Replaces the clock behind Now(); nullptr restores the steady clock.
    static void SetClock(ClockFunction clock);

private:
    explicit SteadyTime(long long ns) : m_ns(ns), m_valid(true) {}

    long long m_ns = 0;
    bool m_valid = false;
};

inline SteadyTime::Duration operator+(SteadyTime::Duration a, const SteadyTime::Duration& b) { return a += b; }
inline SteadyTime::Duration operator-(SteadyTime::Duration a, const SteadyTime::Duration& b) { return a -= b; }

class SteadyTimer
{
public:
    SteadyTimer() : m_mark(SteadyTime::Now()) {}

    SteadyTime::Duration Elapsed() const { return SteadyTime::Now() - m_mark; }
    // Reads the clock once: the span returned ends where the next begins.
    SteadyTime::Duration Restart()
    {
        const SteadyTime now = SteadyTime::Now();
        const SteadyTime::Duration elapsed = now - m_mark;
        m_mark = now;
        return elapsed;
    }

private:
    SteadyTime m_mark;
};

// A stopwatch that keeps running time and paused time apart.
class SteadyTimerWithPause
{
public:
    SteadyTimerWithPause() = default;

    void Pause();
    void Resume();
    SteadyTime::Duration Elapsed() const;
    SteadyTime::Duration PauseDuration() const;
    // Returns the running time; stores the paused time through `paused`
    // when given; then starts again, running, from zero.
    SteadyTime::Duration Restart(SteadyTime::Duration* paused);

private:
    bool m_paused = false;
    SteadyTimer m_timer;
    SteadyTime::Duration m_running;
    SteadyTime::Duration m_pausedTotal;
};

} // namespace Util
} // namespace Zolvex
