/*
 * Writes values as a tree of nested chunks. A name passed to write(Name) waits in pendingName
 * until the next chunkStart takes it. chunkWrite streams a value into the body of the innermost
 * open chunk through a QDataStream that is created on first use. chunkEnd closes the innermost
 * chunk and writes its name and body into the parent chunk, or into the output stream when it was
 * the outermost one. Opening or closing a chunk drops the body stream, so the next write opens one
 * on the new innermost body.
 */
#include "libraries/logic/State/Formatter.h"

#include <cstring>

#include <QPixmap>

namespace State {

Formatter::Formatter(QDataStream* o) : out(o), current(nullptr)
{
    if (out)
        out->setVersion(streamVersion);
}

Formatter::~Formatter()
{
    delete current;
}

void Formatter::write(Message::Details::Serializer::Name const& name)
{
    pendingName = QString::fromUtf8(name.value.data(), static_cast<int>(name.value.size()));
}

void Formatter::write(Message::Details::Serializer::Type const& type)
{
    chunkWrite(QString::fromUtf8(type.value.data(), static_cast<int>(type.value.size())));
}

void Formatter::write(std::string const& value)
{
    chunkStart();
    // The length comes from strlen on c_str(), so the text stops at the first embedded NUL; a
    // std::string holding "ab\0cd" is written as "ab".
    chunkWrite(QString::fromUtf8(value.c_str(), static_cast<int>(std::strlen(value.c_str()))));
    chunkEnd();
}

void Formatter::write(::Types::String const* value)
{
    // An absent string is stored as the one character U+0000.
    chunkStart();
    chunkWrite(value ? *value : QString(QChar(0)));
    chunkEnd();
}

void Formatter::write(::Types::Image const* value)
{
    chunkStart();
    if (value)
        chunkWrite(*value);
    else
        chunkWrite<qint32>(0); // the stream form of a null pixmap
    chunkEnd();
}

void Formatter::chunkStart()
{
    chunks.append(Chunk{pendingName, QByteArray()});
    // The name is consumed, so a nested chunk opened without a new write(Name) gets an empty name.
    pendingName = QLatin1String("");
    delete current;
    current = nullptr;
}

void Formatter::chunkEnd()
{
    delete current;
    current = nullptr;
    Chunk chunk = chunks.takeLast();
    if (chunks.isEmpty()) {
        *out << chunk.name << chunk.body;
    } else {
        chunkWrite(chunk.name);
        chunkWrite(chunk.body);
    }
}

QDataStream& Formatter::body()
{
    if (!current) {
        // Append mode keeps the bytes already in the body, such as an earlier closed child chunk,
        // when a stream is opened on that body again.
        current = new QDataStream(&chunks.last().body, QIODevice::WriteOnly | QIODevice::Append);
        current->setVersion(streamVersion);
    }
    return *current;
}

} // namespace State
