// Clipped blending of one image's rectangle into another's, in place.
#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>

namespace Zolvex {
namespace Util {

// Each rule writes the three colour bytes of d from the source pixel s, whose
// alpha s[3] is 1 to 255. Division by 256 (a shift) is intended: it is what
// captured frames have always looked like.

// Straight (not premultiplied) source pixels.
struct BlendBGRA
{
    void operator()(unsigned char* d, const unsigned char* s) const
    {
        const int a = s[3];
        for (int i = 0; i < 3; ++i)
            d[i] = static_cast<unsigned char>((s[i] * a + d[i] * (255 - a)) >> 8);
    }
};

// Premultiplied source pixels.
struct BlendBGRAPremult
{
    void operator()(unsigned char* d, const unsigned char* s) const
    {
        const int a = s[3];
        for (int i = 0; i < 3; ++i)
            d[i] = static_cast<unsigned char>(((d[i] * (255 - a)) >> 8) + s[i]);
    }
};

// Premultiplied source pixels faded by fade: 0 invisible, 256 as they are.
struct BlendBGRAPremultFade
{
    explicit BlendBGRAPremultFade(int f) : fade(std::max(0, std::min(256, f))) {}

    void operator()(unsigned char* d, const unsigned char* s) const
    {
        const int w = 255 - ((s[3] * fade) >> 8);
        for (int i = 0; i < 3; ++i)
            d[i] = static_cast<unsigned char>((s[i] * fade + d[i] * w) >> 8);
    }

    int fade;
};

// Blends srcRect of the source image into dstRect of the destination image,
// clipped to both images. Fully transparent source pixels are skipped; the
// destination's alpha byte is never written. Strides are in bytes.
template <int BytesPerPixel, typename Blend>
void BlitImage(const Blend& blend, unsigned char* dst, const QSize& dstSize, int dstStride, const QRect& dstRect,
               const unsigned char* src, const QSize& srcSize, int srcStride, const QRect& srcRect)
{
    if (!dst || !src)
        return;
    // Both areas relative to their rectangle's top-left corner.
    const QRect dstArea =
        QRect(0, 0, dstRect.width(), dstRect.height())
            .intersected(QRect(QPoint(-dstRect.left(), -dstRect.top()),
                               QPoint(dstSize.width() - dstRect.left() - 1, dstSize.height() - dstRect.top() - 1)));
    if (dstArea.isEmpty())
        return;
    const QRect srcArea =
        QRect(0, 0, srcRect.width(), srcRect.height())
            .intersected(QRect(QPoint(-srcRect.left(), -srcRect.top()),
                               QPoint(srcSize.width() - srcRect.left() - 1, srcSize.height() - srcRect.top() - 1)));
    if (srcArea.isEmpty())
        return;
    const QRect work = dstArea.intersected(srcArea);
    if (work.isEmpty() || work.width() <= 0 || work.height() <= 0)
        return;

    for (int r = work.top(); r <= work.bottom(); ++r) {
        unsigned char* d = dst + static_cast<long>(dstRect.top() + r) * dstStride +
                           static_cast<long>(dstRect.left() + work.left()) * BytesPerPixel;
        const unsigned char* s = src + static_cast<long>(srcRect.top() + r) * srcStride +
                                 static_cast<long>(srcRect.left() + work.left()) * BytesPerPixel;
        for (int c = work.left(); c <= work.right(); ++c, d += BytesPerPixel, s += BytesPerPixel) {
            if (s[3] == 0)
                continue;
            blend(d, s);
        }
    }
}

} // namespace Util
} // namespace Zolvex
