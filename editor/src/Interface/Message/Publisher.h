#pragma once

// Publishers: the sending side of an agent, one per message type. A class
// sends messages by deriving from one Message::Publisher list of up to
// twelve message types.

#include "Message/Deliverer.h"
#include "Message/Details.h"
#include "Message/Fake.h"
#include "Message/Receiver.h"

#include <type_traits>

namespace Message {
namespace Details {

template <class M>
class Publisher : protected virtual Agent, protected Deliverer<typename RecordOf<M>::type>
{
public:
    typedef typename RecordOf<M>::type Record;

    // The publish sequence: this agent's log line, then the subscribers of
    // the message's record, then those of every record of its type, then,
    // for a child record, those of its parents. The line is written before
    // any receiver runs; an exception from a receiver ends the sequence.
    void publish(const M& message, int level);

protected:
    Publisher() = default;
};

// Out of the class, so that an extern message type is compiled once.
template <class M>
void Publisher<M>::publish(const M& message, int level)
{
    this->log(message, level);
    const Record* object = message.object;
    this->Deliverer<Record>::deliver(message, object);
    this->Deliverer<Record>::deliver(message, nullptr);
    if constexpr (std::is_base_of<CanDeliver, Record>::value) {
        // Without a record there is no parent to read.
        if (object)
            static_cast<const typename Record::MessageForwarder&>(*object).forward(message);
    }
}

template <int Position>
class Publisher<Fake<Position>>
{
};

template <class M1, class M2, class M3, class M4, class M5, class M6>
class Publisher6 : public Publisher<M1>,
                   public Publisher<M2>,
                   public Publisher<M3>,
                   public Publisher<M4>,
                   public Publisher<M5>,
                   public Publisher<M6>
{
};

template <class M1, class M2, class M3, class M4, class M5, class M6, class M7, class M8, class M9, class M10,
    class M11, class M12>
class Publisher36 : public Publisher6<M1, M2, M3, M4, M5, M6>, public Publisher6<M7, M8, M9, M10, M11, M12>
{
};

} // namespace Details

template <class M1, class M2 = Details::Fake1, class M3 = Details::Fake2, class M4 = Details::Fake3,
    class M5 = Details::Fake4, class M6 = Details::Fake5, class M7 = Details::Fake6, class M8 = Details::Fake7,
    class M9 = Details::Fake8, class M10 = Details::Fake9, class M11 = Details::FakeA, class M12 = Details::FakeB>
class Publisher : public Details::Publisher36<M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12>
{
public:
    // Publishes through the list's publisher of M; M must be listed.
    template <class M>
    void publish(const M& message, int level)
    {
        static_cast<Details::Publisher<M>&>(*this).publish(message, level);
    }
};

} // namespace Message
