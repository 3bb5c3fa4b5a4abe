#pragma once

// The object dump that follows a message's word in the delivery log.
//
// Message::Logger::Dump<T> is the hook through which the object-graph logger
// plugs in: specialise it (fully, or partially through the second
// parameter, e.g. for every type derived from Message::Serializable) with
// the same two static members. The specialisation has to be visible wherever
// a message about T is logged, so declare it beside the record's base, not
// only in the logger's own sources.
//
// Every record derived from Message::Serializable is dumped by the
// object-graph logger (the specialisation is in Message/Serializable.h).
// Any other type gets the plain form below: " { #<address> }", with the
// record's own operator<< text before the closing brace when it has one.

#include <ostream>
#include <type_traits>
#include <utility>

namespace Message {
namespace Logger {

namespace Plain {

template <class T, class = void>
struct Streamable : std::false_type
{
};

template <class T>
struct Streamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type
{
};

template <class T>
void identity(std::ostream& stream, const T* object)
{
    stream << " { #";
    if (object)
        stream << static_cast<const void*>(object);
    else
        stream << "NULL";
}

} // namespace Plain

template <class T, class Enable = void>
struct Dump
{
    // The record with all it has to show, whatever was written before.
    static void full(std::ostream& stream, const T* object)
    {
        Plain::identity(stream, object);
        if constexpr (Plain::Streamable<T>::value) {
            if (object)
                stream << ' ' << *object;
        }
        stream << " }";
    }

    // The record's identity; the logger may add its fields the first time.
    static void reference(std::ostream& stream, const T* object)
    {
        Plain::identity(stream, object);
        stream << " }";
    }
};

} // namespace Logger
} // namespace Message
