#include <gtest/gtest.h>

#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <string>

#include "libraries/logic/State/Formatter.h"
#include "libraries/logic/State/Parser.h"

namespace {

using Message::Details::Serializer::Name;

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A black one-bit PNG of any size: small on disk whatever it declares.
QByteArray blackPng(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QDataStream out(&png, QIODevice::Append);
    auto chunk = [&out](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type, 4) + data;
        out << quint32(data.size());
        out.writeRawData(typed.constData(), typed.size());
        out << crc32(typed);
    };
    QByteArray header;
    QDataStream(&header, QIODevice::WriteOnly) << width << height << quint8(1) << quint8(0) << quint8(0)
                                              << quint8(0) << quint8(0);
    chunk("IHDR", header);
    const QByteArray rows(int(height * (1 + (width + 7) / 8)), '\0');
    chunk("IDAT", qCompress(rows, 9).mid(4)); // a zlib stream, without Qt's length
    chunk("IEND", QByteArray());
    return png;
}

// A picture field holding `png` framed as the writer frames pictures (a
// chunk of the marker 1 and the PNG), then a field "after" holding 7.
QByteArray pictureField(const QByteArray& png)
{
    auto stream = [](QByteArray* bytes) {
        auto s = std::make_unique<QDataStream>(bytes, QIODevice::WriteOnly);
        s->setVersion(State::streamVersion);
        return s;
    };
    QByteArray picture, after, body, bytes;
    *stream(&picture) << qint32(1);
    picture += png;
    *stream(&after) << qint32(7);
    *stream(&body) << QString("preview") << picture << QString("after") << after;
    *stream(&bytes) << QString("") << body;
    return bytes;
}

TEST(ChunkImages, PixmapsRoundTripAndNullStaysNull)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    QPixmap pixmap = QPixmap::fromImage(image);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        State::Formatter f(&out);
        f.chunkStart();
        f.write(Name("preview"));
        f.write(&pixmap);
        f.write(Name("none"));
        f.write(static_cast<::Types::Image const*>(nullptr));
        f.chunkEnd();
    }
    // A null image is the int 0 alone.
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("00000004" "00000000")));

    QDataStream in(bytes);
    State::Parser p(&in);
    ::Types::Image const* preview = nullptr;
    ::Types::Image const* none = &pixmap;
    p.chunkStart();
    p.read(Name("preview"));
    p.read(preview);
    p.read(Name("none"));
    p.read(none);
    p.chunkEnd();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), QSize(3, 2));
    EXPECT_EQ(preview->toImage().pixelColor(1, 1), QColor(10, 20, 30));
    EXPECT_EQ(none, nullptr);
}

// A small chunk may declare a picture of gigabytes: what is too large is
// left out before it is decoded, and the fields after it still read.
TEST(ChunkImages, PicturesTooLargeAreDroppedUndecoded)
{
    struct Case
    {
        quint32 width, height;
        bool kept;
    } cases[] = {
        {16, 9, true}, {4096, 1, true}, {1, 4096, true}, {4097, 1, false}, {1, 4097, false}, {12000, 12000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const QByteArray bytes = pictureField(blackPng(c.width, c.height));
        QDataStream in(bytes);
        State::Parser p(&in);
        ::Types::Image const* preview = nullptr;
        qint32 after = 0;
        p.chunkStart();
        p.read(Name("preview"));
        p.read(preview);
        p.read(Name("after"));
        p.chunkStart();
        p.chunkRead(after);
        p.chunkEnd();
        p.chunkEnd();
        EXPECT_EQ(preview != nullptr, c.kept);
        if (preview)
            EXPECT_EQ(preview->size(), QSize(int(c.width), int(c.height)));
        EXPECT_EQ(after, 7);
    }
}

// Pictures of the largest size add up: a file holds no more than four.
TEST(ChunkImages, PicturesOfOneFileShareABudget)
{
    const QByteArray field = pictureField(blackPng(4096, 4096));
    State::Parser p;
    int kept = 0;
    for (int i = 0; i < 6; ++i) {
        QDataStream in(field);
        p.setStream(&in);
        ::Types::Image const* preview = nullptr;
        p.chunkStart();
        p.read(Name("preview"));
        p.read(preview);
        p.chunkEnd();
        kept += preview != nullptr;
    }
    EXPECT_EQ(kept, 4);
}

} // namespace
