// Carries media samples from a producing thread to its readers. Pushes never
// wait; with a maximum size the readers thin the queue evenly after each pop.
#pragma once

#include <glog/logging.h>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <exception>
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

    // Returns the oldest queued time stamp; 0 when released (item dropped).
    long long Push(T item)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        if (m_released)
            return 0;
        m_items.push_back(item);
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
                it = m_items.erase(it);
                acc += step;
                victim = static_cast<int>(acc);
            } else {
                ++it;
            }
        }
    }

    // Samples removed by thinning since the start or the last reset.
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

private:
    mutable boost::mutex m_mutex;
    std::list<T> m_items;
    boost::condition_variable m_condition;
    bool m_released = false;
    std::size_t m_dropped = 0;
    long long m_maxSize;
    bool m_setDurations;
};

} // namespace Zolvex
