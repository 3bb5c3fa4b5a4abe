// A clock for audio readers whose sleeps only move its own time forward.
#pragma once

#include "Utils/Audio/AudioReader.h"

#include <mutex>

namespace ZvTest {

class FakeAudioClock : public Zolvex::Util::AudioReader::Clock
{
public:
    FakeAudioClock() {}

    Zolvex::Util::SteadyTime Now() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return At(m_elapsed);
    }
    void SleepMicroseconds(long long microseconds) override { Advance(microseconds); }

    void Advance(long long microseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_elapsed += microseconds;
    }
    long long Elapsed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_elapsed;
    }
    // The clock's time at `microseconds` after its start.
    Zolvex::Util::SteadyTime At(long long microseconds) const
    {
        return Zolvex::Util::SteadyTime::FromNanoseconds(kBase + microseconds * 1000);
    }

private:
    std::mutex m_mutex;
    static const long long kBase = 1000000000000LL;
    long long m_elapsed = 0;
};

} // namespace ZvTest
