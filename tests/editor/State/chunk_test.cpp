/*
 * Round-trips values through State::Formatter and State::Parser to pin down the chunk format: a
 * chunk is a 4-byte length followed by its body, a named field is a name string followed by its
 * chunk, and the outermost chunk carries a null name written as FF FF FF FF. The format tests
 * compare exact bytes in QDataStream's big-endian encoding; the parser tests build bodies with
 * Demo::Craft and show how name lookups, unnamed chunks, missing fields and truncated input are
 * read.
 */
#include <gtest/gtest.h>

#include <QDataStream>

#include "Streams.h"

namespace {

using Message::Details::Serializer::Name;
using Message::Details::Serializer::Type;

// The bytes of one value chunk named "v" holding value.
template<class V>
QByteArray valueChunk(V const& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    State::Formatter f(&out);
    f.chunkStart(); // the outermost chunk, null name
    f.write(Name("v"));
    // The value gets a chunk of its own, so its 4-byte length is the last of the 18 bytes the
    // return skips and only the value's encoding is compared.
    f.chunkStart();
    f.chunkWrite(value);
    f.chunkEnd();
    f.chunkEnd();
    // FF FF FF FF, body length, then "v" (4 + 2 bytes): the value chunk's body length follows.
    return bytes.mid(4 + 4 + 6 + 4);
}

TEST(ChunkFormat, ValuesKeepTheirStreamEncoding)
{
    EXPECT_EQ(State::streamVersion, 12);
    EXPECT_EQ(valueChunk(true), Demo::hex("01"));
    // Big-endian two's complement: -2 is FF FF FF FE, and 1500LL is 0x5DC spread over eight bytes.
    EXPECT_EQ(valueChunk(-2), Demo::hex("FF FF FF FE"));
    EXPECT_EQ(valueChunk(1500LL), Demo::hex("00 00 00 00 00 00 05 DC"));
    EXPECT_EQ(valueChunk(4000000000u), Demo::hex("EE 6B 28 00"));
    // A null string and an empty one differ: null is written as the length FF FF FF FF, empty as
    // length 0, and "ab" as length 4 then two UTF-16 units.
    EXPECT_EQ(valueChunk(QString()), Demo::hex("FF FF FF FF"));
    EXPECT_EQ(valueChunk(QString("")), Demo::hex("00 00 00 00"));
    EXPECT_EQ(valueChunk(QString("ab")), Demo::hex("00 00 00 04 00 61 00 62"));
    EXPECT_EQ(valueChunk(QByteArray()), Demo::hex("FF FF FF FF"));
}

TEST(ChunkFormat, ProjectFileStartsWithHeaderAndANullNamedChunk)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // "v0.0001" has 7 characters, 14 UTF-16 bytes, hence the length 0E; the null-named chunk after
    // it has a 4-byte body holding the int 0.
    out << QString("v0.0001");
    State::Formatter f(&out);
    f.chunkStart();
    f.chunkWrite<int>(0);
    f.chunkEnd();
    EXPECT_EQ(bytes, Demo::hex("00 00 00 0E 00 76 00 30 00 2E 00 30 00 30 00 30 00 31"
                               "FF FF FF FF 00 00 00 04 00 00 00 00"));
}

TEST(ChunkFormat, StringsAndAbsentStrings)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    State::Formatter f(&out);
    QString empty("");
    QString nul(QChar(0));
    f.chunkStart();
    f.write(Name("absent"));
    // A null pointer is written as a string holding only U+0000: a chunk body of 6, the 4-byte
    // length 2 plus 2 bytes, the first pattern checked below.
    f.write(static_cast<::Types::String const*>(nullptr));
    f.write(Name("empty"));
    f.write(&empty);
    f.write(Name("nul"));
    // A real string of just U+0000 is written the same way, so it reads back as absent too.
    f.write(&nul);
    f.write(Name("cut"));
    f.write(std::string("ab\0cd", 5));
    f.chunkEnd();
    EXPECT_TRUE(bytes.contains(Demo::hex("00 00 00 06 00 00 00 02 00 00")));    // U+0000 for absent
    EXPECT_TRUE(bytes.contains(Demo::hex("00 00 00 04 00 00 00 00")));          // empty string

    // Each pointer starts opposite to how it should end, so every read is seen to set it;
    // "nowhere" was never written.
    QDataStream in(bytes);
    State::Parser p(&in);
    ::Types::String const* absent = &empty;
    ::Types::String const* emptyRead = nullptr;
    ::Types::String const* nulRead = &empty;
    ::Types::String const* missing = nullptr;
    std::string cut;
    p.chunkStart();
    p.read(Name("absent"));
    p.read(absent);
    p.read(Name("empty"));
    p.read(emptyRead);
    p.read(Name("nul"));
    p.read(nulRead);
    p.read(Name("cut"));
    p.read(cut);
    p.read(Name("nowhere"));
    p.read(missing);
    p.chunkEnd();
    EXPECT_EQ(absent, nullptr);
    ASSERT_NE(emptyRead, nullptr);
    EXPECT_TRUE(emptyRead->isEmpty());
    EXPECT_FALSE(emptyRead->isNull());
    EXPECT_EQ(nulRead, nullptr);
    // Everything from the embedded zero byte on is lost in the round trip.
    EXPECT_EQ(cut, "ab");
    ASSERT_NE(missing, nullptr); // a missing string is a pointer to a null string
    EXPECT_TRUE(missing->isNull());
}

// A body with fields a, b, c (ints 1, 2, 3) and an unnamed pair 10, 11.
QByteArray sample()
{
    Demo::Craft c;
    c.formatter.chunkStart();
    c.value("a", 1);
    c.value("b", 2);
    c.value("c", 3);
    c.value<int>(nullptr, 10);
    c.value<int>(nullptr, 11);
    c.formatter.chunkEnd();
    return c.bytes;
}

int readInt(State::Parser& p, char const* name, int start = -1)
{
    // start comes back unchanged when the name is not found, as the 42 case below shows.
    int v = start;
    p.read(Name(name));
    p.chunkStart();
    p.chunkRead(v);
    p.chunkEnd();
    return v;
}

TEST(ChunkParser, FindsFieldsByNameInAnyOrder)
{
    QByteArray bytes = sample();
    QDataStream in(bytes);
    State::Parser p(&in);
    p.chunkStart();
    // Fields are found by name, not by position: c is read before a.
    EXPECT_EQ(readInt(p, "c"), 3);
    EXPECT_EQ(readInt(p, "a"), 1);
    EXPECT_EQ(readInt(p, "x", 42), 42); // missing: keeps its value
    EXPECT_EQ(readInt(p, "b"), 2);
    p.chunkEnd();
}

TEST(ChunkParser, UnnamedChunksComeInStreamOrder)
{
    QByteArray bytes = sample();
    QDataStream in(bytes);
    State::Parser p(&in);
    p.chunkStart();
    EXPECT_EQ(readInt(p, ""), 10);
    EXPECT_EQ(readInt(p, ""), 11);
    // Once both unnamed chunks are taken, exhausted() turns true and a further unnamed read keeps
    // its start value.
    EXPECT_TRUE(p.exhausted());
    EXPECT_EQ(readInt(p, "", 5), 5);
    p.chunkEnd();
}

TEST(ChunkParser, UnnamedChunksReadPastStayInOrder)
{
    QByteArray bytes = sample();
    QDataStream in(bytes);
    State::Parser p(&in);
    p.chunkStart();
    EXPECT_EQ(readInt(p, "nowhere", -3), -3); // reads past both unnamed chunks
    // The search for the missing name scans past the unnamed chunks without using them up: both
    // are still handed out in order.
    EXPECT_FALSE(p.exhausted());
    EXPECT_EQ(readInt(p, ""), 10);
    EXPECT_EQ(readInt(p, ""), 11);
    EXPECT_TRUE(p.exhausted());
    p.chunkEnd();
}

TEST(ChunkParser, EverythingInsideAMissingChunkIsMissing)
{
    QByteArray bytes = sample();
    QDataStream in(bytes);
    State::Parser p(&in);
    p.chunkStart();
    p.read(Name("none"));
    p.chunkStart();
    // A chunk opened on an absent name is missing, and so is every field read inside it; closing
    // it returns to the real outer body.
    EXPECT_TRUE(p.missing());
    EXPECT_EQ(readInt(p, "a", 7), 7);
    p.chunkEnd();
    EXPECT_FALSE(p.missing());
    EXPECT_EQ(readInt(p, "a"), 1);
    p.chunkEnd();
}

TEST(ChunkParser, ReadsPastTheEndYieldZero)
{
    QByteArray bytes = sample();
    QDataStream in(bytes);
    State::Parser p(&in);
    p.chunkStart();
    p.read(Name("a"));
    p.chunkStart();
    int v = 9;
    long long w = 9;
    p.chunkRead(v);
    // The chunk of "a" holds only the 4 bytes of 1: the int takes them, and the long long runs
    // past the end and reads 0 instead of keeping 9.
    p.chunkRead(w);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(w, 0);
    p.chunkEnd();
    p.chunkEnd();
}

TEST(ChunkParser, LaterChunkOfARepeatedNameWins)
{
    Demo::Craft c;
    c.formatter.chunkStart();
    c.value("a", 1);
    c.value("a", 2);
    c.value("z", 3);
    c.formatter.chunkEnd();
    QDataStream in(c.bytes);
    State::Parser p(&in);
    p.chunkStart();
    // With "a" written twice the later chunk's 2 is found, even after z is read first.
    EXPECT_EQ(readInt(p, "z"), 3);
    EXPECT_EQ(readInt(p, "a"), 2);
    p.chunkEnd();
}

TEST(ChunkParser, OutermostChunkMustBeUnnamed)
{
    Demo::Craft c;
    c.value("named", 1);
    QDataStream in(c.bytes);
    State::Parser p(&in);
    // A stream that opens with a named field has no null-named outermost chunk, so the whole body
    // is missing.
    p.chunkStart();
    EXPECT_TRUE(p.missing());
    p.chunkEnd();

    QByteArray none;
    QDataStream empty(none);
    // The same parser is pointed at an empty stream, which is missing as well.
    p.setStream(&empty);
    p.chunkStart();
    EXPECT_TRUE(p.missing());
    p.chunkEnd();
}

TEST(ChunkParser, TruncatedPairIsMissingNotGarbage)
{
    QByteArray bytes = sample();
    // Chopping 3 bytes cuts into the last unnamed value, so the outer chunk's length runs past the
    // data and the whole body is reported missing instead of read in part.
    bytes.chop(3);
    QDataStream in(bytes);
    State::Parser p(&in);
    p.chunkStart();
    EXPECT_TRUE(p.missing());
    p.chunkEnd();
}

} // namespace
