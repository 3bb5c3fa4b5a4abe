#pragma once

// The base that gives a record (and an add request) its identity in the
// object-graph writers. Every serializable part of one object shares the
// one virtual Serializer::Base, whose address is that object's identity.

namespace Message {
namespace Details {
namespace Serializer {

class Base
{
public:
    virtual ~Base() = default;

protected:
    Base() = default;
    Base(const Base&) = default;
    Base& operator=(const Base&) = default;
};

} // namespace Serializer
} // namespace Details

template <class T>
class Serializable : public virtual Details::Serializer::Base
{
};

} // namespace Message
