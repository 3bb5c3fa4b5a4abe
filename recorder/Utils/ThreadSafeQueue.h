// Carries media samples from a producing thread to its readers. Pushes never
// wait; with a maximum size the readers thin the queue evenly after each pop,
// and with a hold limit a push drops the oldest samples beyond that many
// bytes, so that a reader that has stopped cannot make the queue grow on.
#pragma once

#include <Zolvex/Proc/DataFF>

#include <glog/logging.h>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <list>
#include <typeinfo>

namespace Zolvex {

class QueueReleasedException : public std::exception
{
};

template <class T>
class ThreadSafeQueue
{
public:
    // maxSize 0: no limit. setDurations: readers wait for two samples and give
    // each popped one the distance to the next as its duration.
    ThreadSafeQueue(int maxSize, bool setDurations) : m_maxSize(maxSize), m_setDurations(setDurations) {}

    // The most bytes of sample data held; beyond them a push drops the
    // oldest samples, never the newest. 0: no limit.
    void SetHoldLimit(std::size_t maxBytes)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_holdBytes = maxBytes;
    }

    // Returns the oldest queued time stamp; 0 when released (item dropped).
    long long Push(T item)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        if (m_released)
            return 0;
        m_items.push_back(item);
        m_heldBytes += Zolvex::Proc::PayloadSize(*item);
        DropOverHoldLimit();
        m_peakBytes = std::max(m_peakBytes, m_heldBytes);
        m_condition.notify_one();
        return m_items.front()->GetTimestamp();
    }

    void WaitAndPop(T& out)
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        for (;;) {
            const std::size_t needed = m_setDurations ? 2 : 1;
            while (!m_released && m_items.size() < needed)
                m_condition.wait(lock);
            if (m_released && m_items.empty())
                throw QueueReleasedException();
            if (!m_items.empty())
                break;
        }
        out = m_items.front();
        if (m_setDurations && m_items.size() >= 2) {
            const long long first = m_items.front()->GetTimestamp();
            const long long second = (*std::next(m_items.begin()))->GetTimestamp();
            const long long duration = second - first;
            out->SetDuration(duration);
            VLOG(30) << "Timestamps " << typeid(T).name() << ": first=" << first << ", second=" << second
                     << ", duration=" << duration;
        }
        Forget(m_items.front());
        m_items.pop_front();
        AdjustQueueSize();
    }

    void ReleaseQueue()
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        if (m_released)
            return;
        m_released = true;
        m_condition.notify_all();
    }

    void ResetState()
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_released = false;
        m_items.clear();
        m_dropped = 0;
        m_heldBytes = 0;
        m_peakBytes = 0;
        m_droppedUntil = std::numeric_limits<int64_t>::min();
        m_overHoldLimit = false;
    }

    // Removes the excess over the maximum, spread evenly, oldest included.
    // Called with the mutex held.
    void AdjustQueueSize()
    {
        const std::size_t n = m_items.size();
        if (n == 0 || m_maxSize == 0 || n <= static_cast<unsigned long long>(m_maxSize))
            return;
        const std::size_t excess = n - static_cast<std::size_t>(m_maxSize);
        const std::size_t before = m_dropped;
        m_dropped += excess;
        // Once at the first drop, then every hundred frames.
        if (before == 0 || before / 100 != m_dropped / 100)
            LOG(WARNING) << "Capture queue full: dropped " << excess << " queued " << typeid(T).name() << " ("
                         << m_dropped << " since the start)";
        const double step = static_cast<double>(n) / static_cast<double>(excess);
        int victim = 0;
        double acc = 0.0;
        std::size_t i = 0;
        for (auto it = m_items.begin(); it != m_items.end(); ++i) {
            if (i == static_cast<std::size_t>(victim)) {
                NoteDropped(*it);
                it = m_items.erase(it);
                acc += step;
                victim = static_cast<int>(acc);
            } else {
                ++it;
            }
        }
    }

    // Samples removed by thinning or the hold limit since the start or the
    // last reset.
    std::size_t Dropped() const
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_dropped;
    }

    // Number of queued samples.
    std::size_t Size() const
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_items.size();
    }

    // Bytes of sample data queued now, and the most since the last reset.
    std::size_t HeldBytes() const
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_heldBytes;
    }
    std::size_t PeakHeldBytes() const
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_peakBytes;
    }

    // Where the latest sample dropped ended (time stamp plus duration); the
    // lowest value when none was. A reader of sound fills up to here.
    int64_t DroppedUntil() const
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_droppedUntil;
    }

private:
    // Mutex held.
    // Every plane counts: a planar picture or sound holds more than its first.
    void Forget(const T& item) { m_heldBytes -= std::min(m_heldBytes, Zolvex::Proc::PayloadSize(*item)); }

    void NoteDropped(const T& item)
    {
        Forget(item);
        m_droppedUntil = std::max(m_droppedUntil, item->GetTimestamp() + std::max<int64_t>(0, item->GetDuration()));
    }

    // Mutex held. One warning per burst: a burst ends once the reader has
    // brought the queue down to half its limit.
    void DropOverHoldLimit()
    {
        if (m_holdBytes == 0)
            return;
        std::size_t excess = 0;
        while (m_items.size() > 1 && m_heldBytes > m_holdBytes) {
            NoteDropped(m_items.front());
            m_items.pop_front();
            ++excess;
        }
        if (excess == 0) {
            if (m_heldBytes <= m_holdBytes / 2)
                m_overHoldLimit = false;
            return;
        }
        m_dropped += excess;
        if (!m_overHoldLimit)
            LOG(WARNING) << "Capture queue reached its limit of " << m_holdBytes << " bytes, its reader is behind: "
                         << "dropping the oldest " << typeid(T).name() << " (" << m_dropped << " since the start)";
        m_overHoldLimit = true;
    }

    mutable boost::mutex m_mutex;
    std::list<T> m_items;
    boost::condition_variable m_condition;
    bool m_released = false;
    std::size_t m_dropped = 0;
    long long m_maxSize;
    bool m_setDurations;
    std::size_t m_holdBytes = 0;
    std::size_t m_heldBytes = 0;
    std::size_t m_peakBytes = 0;
    int64_t m_droppedUntil = std::numeric_limits<int64_t>::min();
    bool m_overHoldLimit = false; // in a burst of drops, already told
};

} // namespace Zolvex
