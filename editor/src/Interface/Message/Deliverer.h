#pragma once

// Delivery: one message handed synchronously, in ascending agent address
// order, to the agents subscribed to one key that hold a receiver for it;
// and the forwarding by which messages about a child record also reach the
// subscribers of its parent.

#include "Message/Fake.h"
#include "Message/Receiver.h"
#include "Message/Subscriber.h"

#include <vector>

namespace Message {
namespace Details {

template <class T>
class Deliverer
{
public:
    // Delivers to the agents subscribed to `object` (null: to every T). The
    // walk goes over a snapshot taken now: an agent subscribed meanwhile is
    // not called, one unsubscribed or destroyed before its turn is skipped.
    // An exception from a receiver ends the delivery and passes on.
    template <class M>
    void deliver(const M& message, const T* object) const
    {
        const typename Subscriber<T>::Agents& live = Subscriber<T>::byObject(object);
        if (live.empty())
            return;
        const std::vector<Agent*> snapshot(live.begin(), live.end());
        for (Agent* agent : snapshot) {
            // Entries come and go with their last subscriber: look again.
            if (!Subscriber<T>::isListed(object, agent))
                continue;
            if (Receiver<M>* receiver = Receiver<M>::byBase(agent))
                receiver->notify(message);
        }
    }
};

// Marks a record type whose messages are forwarded to its parents.
class CanDeliver
{
};

// Where a child finds its parent of type P: its `parent` field, unless
// specialised.
template <class Child, class P>
struct ParentOf
{
    static const P* get(const Child& child) { return child.parent; }
};

template <class Child, class P>
class Forwarder : public Deliverer<P>
{
public:
    template <class M>
    void forwardOne(const M& message, const Child& child) const
    {
        this->deliver(message, ParentOf<Child, P>::get(child));
    }
};

template <class Child, int Position>
class Forwarder<Child, Fake<Position>>
{
public:
    template <class M>
    void forwardOne(const M&, const Child&) const
    {
    }
};

template <class Child, class P1, class P2, class P3, class P4, class P5, class P6>
class Forwarder6 : public Forwarder<Child, P1>,
                   public Forwarder<Child, P2>,
                   public Forwarder<Child, P3>,
                   public Forwarder<Child, P4>,
                   public Forwarder<Child, P5>,
                   public Forwarder<Child, P6>
{
public:
    template <class M>
    void forwardAll(const M& message, const Child& child) const
    {
        Forwarder<Child, P1>::forwardOne(message, child);
        Forwarder<Child, P2>::forwardOne(message, child);
        Forwarder<Child, P3>::forwardOne(message, child);
        Forwarder<Child, P4>::forwardOne(message, child);
        Forwarder<Child, P5>::forwardOne(message, child);
        Forwarder<Child, P6>::forwardOne(message, child);
    }
};

template <class Child, class P1, class P2, class P3, class P4, class P5, class P6, class P7, class P8, class P9,
    class P10, class P11, class P12>
class Forwarder36 : public Forwarder6<Child, P1, P2, P3, P4, P5, P6>,
                    public Forwarder6<Child, P7, P8, P9, P10, P11, P12>
{
public:
    template <class M>
    void forwardAll(const M& message, const Child& child) const
    {
        Forwarder6<Child, P1, P2, P3, P4, P5, P6>::forwardAll(message, child);
        Forwarder6<Child, P7, P8, P9, P10, P11, P12>::forwardAll(message, child);
    }
};

} // namespace Details

// Base of a child record type: every message about a record derived from
// Child is, after its own deliveries, delivered once more to the subscribers
// of each parent (P1 .. P12), read from the child at that moment.
template <class Child, class P1, class P2 = Details::Fake1, class P3 = Details::Fake2, class P4 = Details::Fake3,
    class P5 = Details::Fake4, class P6 = Details::Fake5, class P7 = Details::Fake6, class P8 = Details::Fake7,
    class P9 = Details::Fake8, class P10 = Details::Fake9, class P11 = Details::FakeA, class P12 = Details::FakeB>
class Forwarder : public Details::CanDeliver,
                  public Details::Forwarder36<Child, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12>
{
public:
    typedef Forwarder MessageForwarder;

    template <class M>
    void forward(const M& message) const
    {
        Details::Forwarder36<Child, P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12>::forwardAll(
            message, static_cast<const Child&>(*this));
    }
};

} // namespace Message
