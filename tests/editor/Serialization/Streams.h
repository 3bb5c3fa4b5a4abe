/*
 * Pairs the generic Serializer and Deserializer with the chunk Formatter and Parser, then adds
 * helpers: store writes a root to bytes, Reading reads bytes and owns what the read built, Craft
 * writes chunks by hand, and hex, bigEndian and idOf build bytes and ids for tests.
 */
#pragma once

// Writing records to chunk streams, reading them back, and crafting
// streams by hand.

#include <functional>
#include <string>

#include <QByteArray>
#include <QDataStream>

#include "Message/Deserializer.h"
#include "Message/Serializer.h"
#include "libraries/logic/State/Formatter.h"
#include "libraries/logic/State/Parser.h"

namespace Demo {

typedef Message::Serializer<State::Formatter> ChunkWriter;
typedef Message::Deserializer<State::Parser> ChunkReader;

template<class T>
QByteArray store(T const* root)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    State::Formatter formatter(&out);
    ChunkWriter writer(&formatter);
    writer.save(root);
    return bytes;
}

// One read of a stream; the objects read are freed with it.
template<class T>
class Reading
{
public:
    // Members are built in declaration order, so in exists before parser takes its address and
    // parser before reader; readRoot changes root only when it succeeds, which keeps a passed
    // sentinel on failure.
    explicit Reading(QByteArray const& bytes, T const* start = nullptr)
        : in(bytes), parser(&in), reader(&parser), root(start)
    {
        ok = reader.readRoot(root, &error);
        // Ownership of everything the read built moves to objects; once the destructor runs
        // destroyAll, root and every pointer reached from it dangle.
        objects = reader.takeAllocations();
    }
    ~Reading() { objects.destroyAll(); }

    QDataStream in;
    State::Parser parser;
    ChunkReader reader;
    T const* root;
    bool ok;
    std::string error;
    Message::Details::Serializer::Allocations objects;
};

// Writes chunks by hand, for streams the writer would not produce.
class Craft
{
public:
    Craft() : out(&bytes, QIODevice::WriteOnly), formatter(&out) {}

    // An object chunk; type and fields only when type is given.
    void object(char const* name, long long id, char const* type = nullptr,
                std::function<void()> fields = {})
    {
        named(name);
        formatter.chunkStart();
        // Where a collection chunk holds its count, an object chunk holds 0, then its id; id 0 is
        // read as null, and leaving out type makes a bare reference to an id read elsewhere.
        formatter.chunkWrite<int>(0);
        formatter.chunkWrite<long long>(id);
        if (type) {
            formatter.write(Message::Details::Serializer::Type(type));
            if (fields)
                fields();
        }
        formatter.chunkEnd();
    }

    void collection(char const* name, int count, std::function<void()> elements = {})
    {
        named(name);
        formatter.chunkStart();
        // The count is written as given, unchecked against the elements that follow; the reader
        // tests rely on counts that disagree with them.
        formatter.chunkWrite<int>(count);
        if (elements)
            elements();
        formatter.chunkEnd();
    }

    template<class V>
    void value(char const* name, V const& v)
    {
        named(name);
        formatter.chunkStart();
        // V is deduced from the argument, so the literal's type sets the bytes written: 1LL for a
        // long long field, 5 for an int.
        formatter.chunkWrite<V>(v);
        formatter.chunkEnd();
    }

    QByteArray bytes;
    QDataStream out;
    State::Formatter formatter;

private:
    void named(char const* name)
    {
        if (name)
            formatter.write(Message::Details::Serializer::Name(name));
    }
};

inline QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray bigEndian(long long v)
{
    QByteArray b(8, '\0');
    // Fills from the last byte, most significant first: 0x0102 gives six zero bytes then 01 02,
    // the form in which the mutation test finds ids in written streams.
    for (int i = 7; i >= 0; --i, v >>= 8)
        b[i] = static_cast<char>(v & 0xFF);
    return b;
}

template<class T>
long long idOf(T const* p)
{
    // The logger tests compare this with the id the resolver gives a saved object.
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(Message::Details::Serializer::baseOf(p)));
}

} // namespace Demo
