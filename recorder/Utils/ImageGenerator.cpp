#include "Utils/ImageGenerator.h"

#include <algorithm>
#include <cmath>

namespace Zolvex {
namespace Util {

QImage ImageGenerator::CreateCircleWithAlphaGradientCubic(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    const unsigned char bgra[4] = {static_cast<unsigned char>(color.blue()),
                                   static_cast<unsigned char>(color.green()),
                                   static_cast<unsigned char>(color.red()),
                                   static_cast<unsigned char>(color.alpha())};
    // Rows of width * 4 bytes: a 32-bit QImage has no padding.
    FillCircleWithAlphaGradientCubic(image.bits(), size.width(), size.height(), bgra);
    return image;
}

void ImageGenerator::FillCircleWithAlphaGradientCubic(unsigned char* dst, int width, int height,
                                                      const unsigned char* bgra)
{
    if (width <= 0 || height <= 0)
        return;
    // Callers pass square images; the width gives both centre and radius.
    const double r = width / 2.0;
    for (int y = 0; y < height; ++y) {
        unsigned char* p = dst + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            const double dx = (x - r) / r;
            const double dy = (y - r) / r;
            const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            const double f = (1.0 - d * d * d) * bgra[3] / 255.0;
            p[0] = static_cast<unsigned char>(static_cast<int>(bgra[0] * f));
            p[1] = static_cast<unsigned char>(static_cast<int>(bgra[1] * f));
            p[2] = static_cast<unsigned char>(static_cast<int>(bgra[2] * f));
            p[3] = static_cast<unsigned char>(static_cast<int>(255 * f));
        }
    }
}

} // namespace Util
} // namespace Zolvex
