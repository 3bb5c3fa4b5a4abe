#pragma once

// The messages about records: requests to a record's owner (Add, Change,
// Remove), the owner's notices (Added, Changed, Removed), and Message, the
// base of the commands about a whole story. Messages only point at records;
// the publisher keeps one on its stack for a single publication.

#include "Message/Dump.h"
// Defines the log dump of records, which Serializable.h declares: every file
// that can print a message about a record then has it. No cycle: the logger
// and the serializer's headers do not include this one.
#include "Message/Logger.h"
#include "Message/Serializable.h"

#include <ostream>
#include <utility>

namespace Message {
namespace Types {

template <class T>
struct Message
{
    // The record type whose subscriptions carry this message.
    typedef T RecordType;

    Message()
        : object(nullptr)
    {
    }
    explicit Message(const T* object)
        : object(object)
    {
    }

    const T* object;
};

template <class T>
struct Request : Message<T>
{
    Request()
        : value(nullptr)
    {
    }
    Request(const T* object, T* value)
        : Message<T>(object)
        , value(value)
    {
    }

    T* value;
};

// Take this record: object and value are the record offered to the owner.
template <class T>
struct Add : Request<T>, ::Message::Serializable<Add<T>>
{
    explicit Add(T* record)
        : Request<T>(record, record)
    {
    }
    Add(const T* object, T* value)
        : Request<T>(object, value)
    {
    }
};

// Give the owned record `object` the state that `value` holds.
template <class T>
struct Change : Request<T>
{
    Change(const T* object, T* value)
        : Request<T>(object, value)
    {
    }
};

// Drop the owned record.
template <class T>
struct Remove : Request<T>
{
    explicit Remove(T* record)
        : Request<T>(record, record)
    {
    }
    Remove(const T* object, T* value)
        : Request<T>(object, value)
    {
    }
};

template <class T>
struct Added : Message<T>
{
    explicit Added(const T* object)
        : Message<T>(object)
    {
    }
};

// `object` already holds the new state; `old` is a copy of the previous
// one, valid only while the notice is delivered.
template <class T>
struct Changed : Message<T>
{
    Changed(const T* object, const T* old)
        : Message<T>(object)
        , old(old)
    {
    }

    const T* old;
};

template <class T>
struct Removed : Message<T>
{
    explicit Removed(const T* object)
        : Message<T>(object)
    {
    }
};

// Text forms, as the delivery log writes them after the agent's name: the
// bare word, then the object dump (which starts with a blank of its own).

template <class T>
std::ostream& operator<<(std::ostream& stream, const Add<T>& message)
{
    stream << "add";
    ::Message::Logger::Dump<T>::full(stream, message.object);
    return stream;
}

template <class T>
std::ostream& operator<<(std::ostream& stream, const Change<T>& message)
{
    stream << "change";
    ::Message::Logger::Dump<T>::reference(stream, message.object);
    ::Message::Logger::Dump<T>::full(stream, message.value);
    return stream;
}

template <class T>
std::ostream& operator<<(std::ostream& stream, const Remove<T>& message)
{
    stream << "remove";
    ::Message::Logger::Dump<T>::full(stream, message.object);
    return stream;
}

template <class T>
std::ostream& operator<<(std::ostream& stream, const Added<T>& message)
{
    stream << "added";
    ::Message::Logger::Dump<T>::full(stream, message.object);
    return stream;
}

// The old state is never written.
template <class T>
std::ostream& operator<<(std::ostream& stream, const Changed<T>& message)
{
    stream << "changed";
    ::Message::Logger::Dump<T>::full(stream, message.object);
    return stream;
}

template <class T>
std::ostream& operator<<(std::ostream& stream, const Removed<T>& message)
{
    stream << "removed";
    ::Message::Logger::Dump<T>::full(stream, message.object);
    return stream;
}

// Every command about a story prints alike: its own fields are not written.
template <class T>
std::ostream& operator<<(std::ostream& stream, const Message<T>& message)
{
    stream << "message";
    ::Message::Logger::Dump<T>::reference(stream, message.object);
    return stream;
}

namespace Details {

// Whether a change from one state of a record to another deserves an
// info line rather than a verbose one. A record type with a test of its
// own provides `static bool isSignificantChange(const T*, const T*)`;
// for every other type each change counts. Call as
//   helper<IsSignificantChangeHelper<T>::Base>(a, b, 0).
template <class T>
struct IsSignificantChangeHelper
{
    struct Base
    {
    };

    template <class B, class U = T>
    static auto helper(const T* a, const T* b, int)
        -> decltype(static_cast<bool>(U::isSignificantChange(a, b)))
    {
        return U::isSignificantChange(a, b);
    }

    template <class B>
    static bool helper(const T*, const T*, ...)
    {
        return true;
    }
};

template <class T>
bool isSignificantChange(const T* a, const T* b)
{
    typedef IsSignificantChangeHelper<T> Helper;
    return Helper::template helper<typename Helper::Base>(a, b, 0);
}

} // namespace Details
} // namespace Types
} // namespace Message
