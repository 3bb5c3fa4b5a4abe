#pragma once

// Feeds one stream to the reader as each kind of root it may hold, and
// walks whatever a successful read built.

#include <sstream>
#include <string>

#include "Message/Logger.h"
#include "Records.h"
#include "Streams.h"

namespace Demo {

template<class T>
inline bool exerciseAs(QByteArray const& bytes)
{
    QDataStream in(bytes);
    State::Parser parser(&in);
    ChunkReader reader(&parser);
    T const* root = nullptr;
    std::string error;
    if (!reader.readRoot(root, &error))
        return false;
    Message::Details::Serializer::Allocations objects = reader.takeAllocations();
    if (root) {
        // Both writers follow every reference and read every field.
        std::ostringstream text;
        Message::Logger::Formatter formatter(&text);
        Message::Serializer<Message::Logger::Formatter> log(&formatter);
        log.save(root);
        store(root);
    }
    objects.destroyAll();
    return true;
}

inline int exercise(QByteArray const& bytes)
{
    return int(exerciseAs<Story>(bytes)) + int(exerciseAs<File>(bytes)) + int(exerciseAs<Part>(bytes));
}

} // namespace Demo
