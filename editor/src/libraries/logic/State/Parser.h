#pragma once

#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QString>

#include "Message/Serializable.h"
#include "Interface/Types.h"

namespace Story {
class Part;
}

namespace State {

// Reads the chunk tree that Formatter writes. Chunks are looked up by name
// inside the current chunk; chunks read past on the way are set aside for a
// later lookup. A chunk that is not there opens as missing: every read
// inside it leaves its variable as it was.
class Parser
{
public:
    struct Chunk
    {
        QByteArray body;
        std::unique_ptr<QDataStream> owned;
        QDataStream* stream = nullptr;
        QMap<QString, QByteArray> setAside;
        // Unnamed chunks (elements, base parts) read past, in stream order:
        // they are told apart only by position, so none may be dropped.
        std::deque<QByteArray> unnamedAside;
    };

    explicit Parser(QDataStream* in = nullptr);
    ~Parser();
    Parser(Parser const&) = delete;
    Parser& operator=(Parser const&) = delete;

    // Starts over on another input; what was handed out stays valid.
    void setStream(QDataStream* in);

    void read(Message::Details::Serializer::Name const& name);
    void read(Message::Details::Serializer::Type const& type);
    void read(std::string& value);
    void read(::Types::String const*& value);
    void read(::Types::Image const*& value);

    void chunkStart();
    void chunkEnd();

    template<class V>
    void chunkRead(V& value)
    {
        if (missDepth > 0)
            return;
        QDataStream& s = stream();
        if constexpr (std::is_enum<V>::value) {
            typename std::underlying_type<V>::type v{};
            s >> v;
            value = static_cast<V>(v);
        } else if constexpr (std::is_same<V, long long>::value) {
            qint64 v = 0;
            s >> v;
            value = v;
        } else if constexpr (std::is_same<V, unsigned long long>::value) {
            quint64 v = 0;
            s >> v;
            value = v;
        } else {
            s >> value;
        }
    }

    // Whether the chunk opened last is one that was not found.
    bool missing() const { return missDepth > 0; }
    // Whether no further chunk under the pending name can be found in the
    // current chunk: what bounds a collection's element count.
    bool exhausted();

    static std::string q2s(QString const& text);

    template<class T>
    static T* allocateAt(std::deque<T>& list)
    {
        list.emplace_back();
        return &list.back();
    }

    // Every part a read makes is made here, so the caller knows them all.
    template<class P>
    void obtainImpl(P*& part)
    {
        static_assert(std::is_same<P, Story::Part>::value, "parts only");
        part = new P();
        parts.append(part);
    }

    QList<Story::Part*> parts;

    // Pictures read: no side longer than this, and no more pixels in all
    // of them than the budget (four pictures of the longest side).
    static constexpr int largestPictureSide = 4096;
    static constexpr qint64 pictureBudget = 4LL * largestPictureSide * largestPictureSide;

private:
    QDataStream& stream();

    QString pendingName;
    std::vector<Chunk> chunks;
    int missDepth = 0;
    qint64 picturePixels = 0;
    // Deques: addresses handed out stay valid as they grow.
    std::deque<::Types::String> strings;
    std::deque<std::unique_ptr<::Types::Image>> images;
};

} // namespace State
