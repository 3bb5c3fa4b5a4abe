#pragma once

// Subscriptions: which agents want to hear about a record of type T, or
// (key null) about every record of T. The registry holds plain addresses and
// owns nothing; it keeps no empty entry.

#include "Message/Details.h"

#include <map>
#include <set>

namespace Message {
namespace Details {

template <class T>
class Subscriber : protected virtual Agent
{
public:
    typedef std::set<Agent*> Agents;
    typedef std::map<const T*, Agents> Registry;

    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Subscribes this agent to `object`, or to every T for null. Subscribing
    // twice is subscribing once.
    void subscribe(const T* object)
    {
        objects.insert(object);
        registry()[object].insert(static_cast<Agent*>(this));
    }

    // Ends the subscription to that one key (null: only the one to every T).
    void unsubscribe(const T* object)
    {
        objects.erase(object);
        leave(object);
    }

    bool isSubscribed(const T* object) const { return objects.count(object) != 0; }
    const std::set<const T*>& subscriptions() const { return objects; }

    // The agents subscribed to `object` (null: to every T). The reference is
    // good until the next subscribe or unsubscribe of that key; an object
    // nobody follows yields an empty set and adds no entry.
    static const Agents& byObject(const T* object)
    {
        static const Agents none;
        const Registry& r = registry();
        const typename Registry::const_iterator it = r.find(object);
        return it == r.end() ? none : it->second;
    }

    static bool isListed(const T* object, Agent* agent)
    {
        const Registry& r = registry();
        const typename Registry::const_iterator it = r.find(object);
        return it != r.end() && it->second.count(agent) != 0;
    }

    static Registry& registry()
    {
        static Registry r;
        return r;
    }

protected:
    Subscriber()
    {
        // Built before the agent is complete, the registry outlives it even
        // when both have static storage duration.
        registry();
    }

    // Cancels every subscription still held, so that no later agent at the
    // same address inherits it.
    ~Subscriber()
    {
        for (const T* object : objects)
            leave(object);
    }

private:
    void leave(const T* object)
    {
        Registry& r = registry();
        const typename Registry::iterator it = r.find(object);
        if (it == r.end())
            return;
        it->second.erase(static_cast<Agent*>(this));
        if (it->second.empty())
            r.erase(it);
    }

    std::set<const T*> objects;
};

} // namespace Details
} // namespace Message
