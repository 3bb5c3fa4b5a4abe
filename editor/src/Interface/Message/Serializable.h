#pragma once

#include "Message/Dump.h"

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Message {
namespace Details {
namespace Serializer {

// The one identity shared by every serializable part of an object: every
// Serializable<T> derives from it virtually, so a class that combines several
// serializable types still holds exactly one.
class Base
{
protected:
    Base() = default;
    Base(Base const&) = default;
    Base& operator=(Base const&) = default;
    ~Base() = default;
};

// An object's id within one resolver; 0 is the null pointer.
typedef long long ObjectId;

// The pointer type T const* under which one part of an object is known.
typedef std::type_index TypeId;

// An untyped address: the T const* registered for one (id, type) pair.
typedef long long Pointer;

// The name of a field, handed to a formatter before the field's value.
struct Name
{
    explicit Name(std::string v) : value(std::move(v)) {}
    std::string value;
};

// The type name of a record, the first thing its serialize member writes.
struct Type
{
    explicit Type(std::string v) : value(std::move(v)) {}
    std::string value;
};

template<class T>
inline TypeId typeOf()
{
    return TypeId(typeid(T const*));
}

template<class T>
inline Base const* baseOf(T const* p)
{
    return p; // null stays null
}

template<class T>
inline Pointer addressOf(T const* p)
{
    return static_cast<Pointer>(reinterpret_cast<std::intptr_t>(static_cast<void const*>(p)));
}

template<class T>
inline T const* fromAddress(Pointer a)
{
    return static_cast<T const*>(reinterpret_cast<void const*>(static_cast<std::intptr_t>(a)));
}

// A stored object graph that cannot be read: the read is abandoned.
class Corrupt : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace Serializer
} // namespace Details

// Base of every record that can be dumped or stored.
template<class T>
class Serializable : public virtual Details::Serializer::Base
{
public:
    virtual ~Serializable() = default;

protected:
    Serializable() = default;
    Serializable(Serializable const&) = default;
    Serializable& operator=(Serializable const&) = default;
};

namespace Logger {

// The log dump of every record: it lives here, beside the records' base, so
// that no file can log a record with the plain dump while another logs it
// with this one. The two writers are defined in Message/Logger.h, which
// cannot be included here (the serializer's headers include this one);
// Message/Types.h includes it, so they are defined wherever a message is
// printed.

// The record in full, whatever the log printed before.
template<class P>
void fullDump(std::ostream& os, P const& p);

// The record's identity; its fields only if the log has not printed it yet.
template<class T>
void referenceDump(std::ostream& os, T const* p);

template<class T>
struct Dump<T, std::enable_if_t<std::is_base_of<Details::Serializer::Base, T>::value>>
{
    static_assert(std::is_base_of<Serializable<T>, T>::value,
                  "a record logged as a record derives from Message::Serializable of its own type");

    static void full(std::ostream& stream, T const* object) { Logger::fullDump(stream, object); }
    static void reference(std::ostream& stream, T const* object) { Logger::referenceDump(stream, object); }
};

} // namespace Logger
} // namespace Message
