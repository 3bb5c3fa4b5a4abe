// What both smart maps keep of their streams and effects: entries by id
// under one recursive lock, reached by id from the handles the maps give
// out; a handle let go takes its entry out of the map.
#pragma once

#include "Internal.h"

#include <Zolvex/Proc/SmartMap>

#include <algorithm>
#include <map>
#include <mutex>

namespace Zolvex {
namespace Proc {
namespace Detail {

// Entry: a mapped stream with `start`, `duration` and `positioned`;
// Effect: a mapped effect.
template <class Interface, class Entry, class Effect>
class SmartMapEntries : public StreamBase<Interface>
{
public:
    void Lock() override { m_mutex.lock(); }
    void Unlock() override { m_mutex.unlock(); }

    // Called by the handles.
    void SetStart(int id, long long start)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_entries.find(id);
        if (it != m_entries.end()) {
            it->second.start = start;
            it->second.positioned = false;
        }
    }
    long long StartOf(int id) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_entries.find(id);
        return it == m_entries.end() ? 0 : it->second.start;
    }
    long long DurationOf(int id) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_entries.find(id);
        return it == m_entries.end() ? 0 : it->second.duration;
    }
    void RemoveStream(int id)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_entries.erase(id);
    }
    void RemoveEffect(int id)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_effects.erase(id);
    }

    long long GetDuration() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        long long d = 0;
        for (const auto& e : m_entries)
            d = std::max(d, e.second.start + e.second.duration);
        return d;
    }

protected:
    mutable std::recursive_mutex m_mutex;
    std::map<int, Entry> m_entries;
    std::map<int, Effect> m_effects;
    int m_lastId = 0;
};

// A mapped stream as its user holds it.
template <class Mapped, class Owner>
class StreamHandle : public Mapped, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    StreamHandle(boost::intrusive_ptr<Owner> map, int id) : m_map(std::move(map)), m_id(id) {}
    ~StreamHandle() override { m_map->RemoveStream(m_id); }
    void SetStart(long long start) override { m_map->SetStart(m_id, start); }
    long long GetStart() const override { return m_map->StartOf(m_id); }
    long long GetDuration() const override { return m_map->DurationOf(m_id); }

private:
    boost::intrusive_ptr<Owner> m_map;
    int m_id;
};

// A mapped effect as its user holds it.
template <class Owner>
class EffectHandle : public IMappedEffect, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    EffectHandle(boost::intrusive_ptr<Owner> map, int id, long long start, long long end)
        : m_map(std::move(map)), m_id(id), m_start(start), m_end(end)
    {
    }
    ~EffectHandle() override { m_map->RemoveEffect(m_id); }
    long long GetStart() const override { return m_start; }
    long long GetEnd() const override { return m_end; }

private:
    boost::intrusive_ptr<Owner> m_map;
    int m_id;
    long long m_start, m_end;
};

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
