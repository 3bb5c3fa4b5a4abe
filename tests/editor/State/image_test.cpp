#include <gtest/gtest.h>

#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QPixmap>

#include "libraries/logic/State/Formatter.h"
#include "libraries/logic/State/Parser.h"

namespace {

using Message::Details::Serializer::Name;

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

} // namespace
