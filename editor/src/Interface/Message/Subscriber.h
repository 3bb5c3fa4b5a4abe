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
    void subscribe(const T* object);

    // Ends the subscription to that one key (null: only the one to every T).
    void unsubscribe(const T* object);

    bool isSubscribed(const T* object) const;
    const std::set<const T*>& subscriptions() const { return objects; }

    // The agents subscribed to `object` (null: to every T). The reference is
    // good until the next subscribe or unsubscribe of that key; an object
    // nobody follows yields an empty set and adds no entry.
    static const Agents& byObject(const T* object);

    static bool isListed(const T* object, Agent* agent);

    static Registry& registry();

protected:
    // Built before the agent is complete, the registry outlives it even
    // when both have static storage duration.
    Subscriber();

    // Cancels every subscription still held, so that no later agent at the
    // same address inherits it.
    ~Subscriber();

private:
    void leave(const T* object);

    std::set<const T*> objects;
};

// Out of the class, so that an extern record type is compiled once.
template <class T>
void Subscriber<T>::subscribe(const T* object)
{
    objects.insert(object);
    registry()[object].insert(static_cast<Agent*>(this));
}

template <class T>
void Subscriber<T>::unsubscribe(const T* object)
{
    objects.erase(object);
    leave(object);
}

template <class T>
bool Subscriber<T>::isSubscribed(const T* object) const
{
    return objects.count(object) != 0;
}

template <class T>
const typename Subscriber<T>::Agents& Subscriber<T>::byObject(const T* object)
{
    static const Agents none;
    const Registry& r = registry();
    const typename Registry::const_iterator it = r.find(object);
    return it == r.end() ? none : it->second;
}

template <class T>
bool Subscriber<T>::isListed(const T* object, Agent* agent)
{
    const Registry& r = registry();
    const typename Registry::const_iterator it = r.find(object);
    return it != r.end() && it->second.count(agent) != 0;
}

template <class T>
typename Subscriber<T>::Registry& Subscriber<T>::registry()
{
    static Registry r;
    return r;
}

template <class T>
Subscriber<T>::Subscriber()
{
    registry();
}

template <class T>
Subscriber<T>::~Subscriber()
{
    for (const T* object : objects)
        leave(object);
}

template <class T>
void Subscriber<T>::leave(const T* object)
{
    Registry& r = registry();
    const typename Registry::iterator it = r.find(object);
    if (it == r.end())
        return;
    it->second.erase(static_cast<Agent*>(this));
    if (it->second.empty())
        r.erase(it);
}

} // namespace Details
} // namespace Message
