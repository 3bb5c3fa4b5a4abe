// Soft discs for the cursor highlight and its preview.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace Zolvex {
namespace Util {

class ImageGenerator
{
public:
    // A premultiplied ARGB32 image of the size holding the disc below.
    static QImage CreateCircleWithAlphaGradientCubic(QSize size, QColor color);
    // Writes every pixel of a width x height buffer of 4-byte pixels (rows of
    // width * 4 bytes): a disc of the colour (bytes blue, green, red, alpha)
    // centred at width / 2 whose opacity falls from the colour's alpha at the
    // centre to 0 at the edge as 1 - d^3; premultiplied.
    static void FillCircleWithAlphaGradientCubic(unsigned char* dst, int width, int height,
                                                 const unsigned char* bgra);
};

} // namespace Util
} // namespace Zolvex
