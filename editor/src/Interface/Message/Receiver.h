#pragma once

// Receivers: the part of an agent that takes one message type M. Each one
// enters its agent into the registry of M when built and takes it out when
// destroyed; delivery finds it there by the agent's address.
//
// A class takes messages by deriving from one Message::Subscriber list of up
// to twelve message types and overriding notify for each of them.

#include "Message/Fake.h"
#include "Message/Subscriber.h"

#include <map>

namespace Message {
namespace Details {

// The record type whose subscriptions carry M.
template <class M>
struct RecordOf
{
    typedef typename M::RecordType type;
};

template <class M>
class Receiver : protected virtual Subscriber<typename RecordOf<M>::type>
{
public:
    typedef std::map<Agent*, Receiver*> Registry;

    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // The agent's handler for M, called synchronously by delivery.
    virtual void notify(const M& message) = 0;

    // The receiver of M that `agent` holds, or null. The agent is only a
    // key here, so the address of an agent that is gone is a valid argument.
    static Receiver* byBase(Agent* agent);

    static Registry& map();

protected:
    // The agent is built first (a virtual base), so this is already the
    // complete object's agent address.
    Receiver();
    ~Receiver();
};

// Out of the class, so that an extern message type is compiled once.
template <class M>
Receiver<M>* Receiver<M>::byBase(Agent* agent)
{
    const Registry& m = map();
    const typename Registry::const_iterator it = m.find(agent);
    return it == m.end() ? nullptr : it->second;
}

template <class M>
typename Receiver<M>::Registry& Receiver<M>::map()
{
    static Registry m;
    return m;
}

template <class M>
Receiver<M>::Receiver()
{
    map()[static_cast<Agent*>(this)] = this;
}

template <class M>
Receiver<M>::~Receiver()
{
    map().erase(static_cast<Agent*>(this));
}

template <int Position>
class Receiver<Fake<Position>>
{
};

template <class M1, class M2, class M3, class M4, class M5, class M6>
class Receiver6 : public Receiver<M1>,
                  public Receiver<M2>,
                  public Receiver<M3>,
                  public Receiver<M4>,
                  public Receiver<M5>,
                  public Receiver<M6>
{
};

template <class M1, class M2, class M3, class M4, class M5, class M6, class M7, class M8, class M9, class M10,
    class M11, class M12>
class Receiver36 : public Receiver6<M1, M2, M3, M4, M5, M6>, public Receiver6<M7, M8, M9, M10, M11, M12>
{
};

} // namespace Details

template <class M1, class M2 = Details::Fake1, class M3 = Details::Fake2, class M4 = Details::Fake3,
    class M5 = Details::Fake4, class M6 = Details::Fake5, class M7 = Details::Fake6, class M8 = Details::Fake7,
    class M9 = Details::Fake8, class M10 = Details::Fake9, class M11 = Details::FakeA, class M12 = Details::FakeB>
class Subscriber : public Details::Receiver36<M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12>
{
};

} // namespace Message
