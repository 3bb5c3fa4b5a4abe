#pragma once

#include <string>
#include <type_traits>

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>

#include "Message/Serializable.h"
#include "Interface/Types.h"

namespace State {

// Every stream of a project file, at every depth, uses the format of the
// editor's first release; files written since must stay readable.
constexpr int streamVersion = QDataStream::Qt_4_6;

// Writes the chunk tree of project files and undo blobs: a chunk is a name
// (QString) and a body (QByteArray); a closed chunk is appended to its
// parent's body, the outermost one to the output stream.
class Formatter
{
public:
    static constexpr bool chunked = true;

    struct Chunk
    {
        QString name;
        QByteArray body;
    };

    // `out` is not owned; the caller writes the file header before.
    explicit Formatter(QDataStream* out);
    ~Formatter();
    Formatter(Formatter const&) = delete;
    Formatter& operator=(Formatter const&) = delete;

    void write(Message::Details::Serializer::Name const& name);
    void write(Message::Details::Serializer::Type const& type);
    void write(std::string const& value);
    void write(::Types::String const* value);
    void write(::Types::Image const* value);

    void chunkStart();
    void chunkEnd();

    template<class V>
    void chunkWrite(V const& value)
    {
        QDataStream& s = body();
        if constexpr (std::is_enum<V>::value)
            s << static_cast<typename std::underlying_type<V>::type>(value);
        else if constexpr (std::is_same<V, long long>::value)
            s << static_cast<qint64>(value);
        else if constexpr (std::is_same<V, unsigned long long>::value)
            s << static_cast<quint64>(value);
        else
            s << value;
    }

private:
    QDataStream& body();

    QDataStream* out;
    QString pendingName;
    QList<Chunk> chunks;
    QDataStream* current;
};

} // namespace State
