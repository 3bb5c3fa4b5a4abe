#include <gtest/gtest.h>

#include "Records.h"
#include "Streams.h"

namespace {

using Demo::bigEndian;
using Demo::hex;

// Replaces the 8 id bytes at offset with the given id, after checking they
// hold the expected address-based id.
QByteArray normalise(QByteArray bytes, int offset, long long actual, long long wanted)
{
    EXPECT_EQ(bytes.mid(offset, 8), bigEndian(actual));
    bytes.replace(offset, 8, bigEndian(wanted));
    return bytes;
}

// The chunk of the composition's "marker" field as written inside its body.
QByteArray markerField(Demo::Composition const& c)
{
    QByteArray file = Demo::store(&c);
    // Outermost chunk: null name (4), body length (4), marker (4), id (8),
    // type name "Object" (4 + 12); the field chunk follows.
    return file.mid(4 + 4 + 4 + 8 + 16);
}

TEST(ChunkWriter, MarkerChunkMatchesTheWorkedExample)
{
    Demo::Marker marker;
    marker.position = 1500;
    Demo::Composition c;
    c.marker = &marker;
    QByteArray field = markerField(c).left(80);
    QByteArray expected = hex("00 00 00 0C 00 6D 00 61 00 72 00 6B 00 65 00 72"
                              "00 00 00 3C"
                              "00 00 00 00"
                              "00 00 00 00 00 00 10 00"
                              "00 00 00 0C 00 4D 00 61 00 72 00 6B 00 65 00 72"
                              "00 00 00 10 00 70 00 6F 00 73 00 69 00 74 00 69 00 6F 00 6E"
                              "00 00 00 08"
                              "00 00 00 00 00 00 05 DC");
    EXPECT_EQ(normalise(field, 24, Demo::idOf(&marker), 4096), expected);
}

TEST(ChunkWriter, SecondReferenceIsMarkerAndIdOnly)
{
    Demo::Marker marker;
    marker.position = 1000;
    Demo::Composition c;
    c.marker = &marker;
    c.markers = {&marker};
    QByteArray fields = markerField(c);
    // "markers": name (4 + 14), body length, count 1, then the element.
    int at = 80;
    EXPECT_EQ(fields.mid(at, 18), hex("00 00 00 0E 00 6D 00 61 00 72 00 6B 00 65 00 72 00 73"));
    QByteArray element = fields.mid(at + 18 + 4 + 4, 20);
    EXPECT_EQ(normalise(element, 12, Demo::idOf(&marker), 0x11),
              hex("00 00 00 00 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 11"));
}

TEST(ChunkWriter, CollectionElementAtFirstOccurrence)
{
    Demo::Marker marker;
    marker.position = 1000;
    Demo::Composition c;
    c.markers = {&marker};
    QByteArray fields = markerField(c);
    // "marker" null (16 + 4 + 12), then "markers": name, body length, count.
    int at = 32 + 18 + 4 + 4;
    QByteArray element = fields.mid(at, 8 + 60);
    EXPECT_EQ(normalise(element, 12, Demo::idOf(&marker), 0x11),
              hex("00 00 00 00 00 00 00 3C 00 00 00 00 00 00 00 00 00 00 00 11"
                  "00 00 00 0C 00 4D 00 61 00 72 00 6B 00 65 00 72"
                  "00 00 00 10 00 70 00 6F 00 73 00 69 00 74 00 69 00 6F 00 6E"
                  "00 00 00 08 00 00 00 00 00 00 03 E8"));
}

TEST(ChunkWriter, NullPointerAndEmptyCollection)
{
    Demo::Composition c;
    QByteArray fields = markerField(c);
    // marker: a 12-byte body of marker 0 and id 0.
    EXPECT_EQ(fields.left(32), hex("00 00 00 0C 00 6D 00 61 00 72 00 6B 00 65 00 72"
                                   "00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00"));
    // markers: the count 0 alone.
    EXPECT_EQ(fields.mid(32, 26), hex("00 00 00 0E 00 6D 00 61 00 72 00 6B 00 65 00 72 00 73"
                                      "00 00 00 04 00 00 00 00"));
}

// Each object chunk of a stream, as (id, type name or empty), in write order.
struct Seen
{
    long long id;
    QString type;
};

void walk(QByteArray const& body, QList<Seen>& out, int depth = 0)
{
    // Object chunks are recognised by the marker 0 and a type name after the id.
    QDataStream in(body);
    in.setVersion(State::streamVersion);
    while (!in.atEnd()) {
        QString name;
        QByteArray inner;
        in >> name >> inner;
        if (in.status() != QDataStream::Ok)
            return;
        if (inner.size() >= 12 && inner.left(4) == QByteArray(4, '\0')) {
            QDataStream o(inner);
            o.setVersion(State::streamVersion);
            qint32 marker;
            qint64 id;
            o >> marker >> id;
            QString type;
            if (!o.atEnd())
                o >> type;
            out.append(Seen{id, type});
            if (!o.atEnd())
                walk(inner.mid(static_cast<int>(o.device()->pos())), out, depth + 1);
        } else if (inner.size() > 4 && name.isEmpty() == false) {
            walk(inner.mid(4), out, depth + 1); // a collection's elements
        }
    }
}

TEST(ChunkWriter, CompositeRecordWritesItsPartsUnderOneId)
{
    Demo::File file;
    Demo::AudioTrack track;
    track.file = &file;
    file.audioTracks = {&track, &track};
    QList<Seen> seen;
    walk(Demo::store(&file), seen);
    long long id = Demo::idOf(static_cast<Demo::AudioTrack const*>(&track));
    QStringList typesOfTrack;
    for (Seen const& s : seen)
        if (s.id == id)
            typesOfTrack << s.type;
    // In full as the track, its audio part and its track part, then bare.
    EXPECT_EQ(typesOfTrack, QStringList({"AudioTrack", "Audio", "Track", ""}));
}

TEST(ChunkWriter, StoryWritesItsPartsAfterItsFieldsAndItsDescriptionApart)
{
    Demo::Story story;
    QList<Seen> seen;
    QByteArray bytes = Demo::store(&story);
    walk(bytes, seen);
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen[0].type, "Story");
    QStringList order;
    for (Seen const& s : seen)
        order << s.type;
    EXPECT_EQ(order.mid(order.indexOf("TransitionsDescription")),
              QStringList({"TransitionsDescription", "Video", "Audio"}));
    EXPECT_NE(seen[order.indexOf("TransitionsDescription")].id, Demo::idOf(&story));
    EXPECT_EQ(seen[order.indexOf("Video")].id, Demo::idOf(&story));
    EXPECT_EQ(seen[order.indexOf("Audio")].id, Demo::idOf(&story));
}

} // namespace
