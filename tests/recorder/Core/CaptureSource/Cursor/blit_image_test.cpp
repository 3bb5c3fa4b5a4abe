// Pixel arithmetic of the cursor effects: blend rules, clipping, the click
// rings and the highlight disc.
#include "Core/CaptureSource/Cursor/BlitImage.h"
#include "Core/CaptureSource/Cursor/CircleCoordFrames.h"
#include "Utils/ImageGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace Zolvex::Util;
using Zolvex::Pindrel::CircleCoordFrames;
using Zolvex::Pindrel::FillCircleCoordFrames;

namespace {

// The four bytes of one pixel; the tests treat byte 3 as alpha and the first three as colour.
typedef std::array<unsigned char, 4> Pixel;

// One source pixel blended over one destination pixel.
template <typename Blend>
Pixel BlendOne(const Blend& blend, Pixel dst, const Pixel& src)
{
    BlitImage<4>(blend, dst.data(), QSize(1, 1), 4, QRect(0, 0, 1, 1), src.data(), QSize(1, 1), 4,
                 QRect(0, 0, 1, 1));
    return dst;
}

struct BlendCase
{
    const char* name;
    int rule; // 0 straight, 1 premultiplied, 2 premultiplied with fade
    int fade;
    Pixel src;
    Pixel dst;
    Pixel expected;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const BlendCase& c, std::ostream* out)
{
    *out << c.name;
}

class BlendRules : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(BlendRules, GiveTheDocumentedBytes)
{
    const BlendCase& c = GetParam();
    Pixel got;
    if (c.rule == 0)
        got = BlendOne(BlendBGRA(), c.dst, c.src);
    else if (c.rule == 1)
        got = BlendOne(BlendBGRAPremult(), c.dst, c.src);
    else
        got = BlendOne(BlendBGRAPremultFade(c.fade), c.dst, c.src);
    EXPECT_EQ(got, c.expected);
}

// The straight rule's expected bytes equal (src * a + dst * (255 - a)) / 256, rounded down: in
// StraightMixed the third byte is (30 * 100 + 50 * 155) / 256 = 41. The premultiplied rule adds
// the source byte to dst * (255 - a) / 256, so PremultHalf gives 100 + 200 * 127 / 256 = 199. With
// fade 128, the source in FadeHalf is scaled to 100. A fade of 0 leaves the destination times 255
// / 256, so 80 becomes 79.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendRules,
    ::testing::Values(
        // Division by 256: opaque white over black is 254, and the alpha byte stays.
        BlendCase{"StraightOpaqueWhite", 0, 0, {255, 255, 255, 255}, {0, 0, 0, 77}, {254, 254, 254, 77}},
        BlendCase{"StraightHalf", 0, 0, {255, 255, 255, 128}, {0, 0, 0, 0}, {127, 127, 127, 0}},
        BlendCase{"StraightMixed", 0, 0, {10, 20, 30, 100}, {200, 100, 50, 9}, {125, 68, 41, 9}},
        BlendCase{"PremultOpaqueCopies", 1, 0, {1, 2, 3, 255}, {200, 200, 200, 5}, {1, 2, 3, 5}},
        BlendCase{"PremultHalf", 1, 0, {100, 100, 100, 128}, {200, 200, 200, 0}, {199, 199, 199, 0}},
        BlendCase{"FadeFullCopies", 2, 256, {9, 99, 199, 255}, {50, 50, 50, 50}, {9, 99, 199, 50}},
        BlendCase{"FadeHalf", 2, 128, {200, 200, 200, 255}, {0, 0, 0, 0}, {100, 100, 100, 0}},
        // Fades outside 0..256 are held to it.
        BlendCase{"FadeNegativeIsNone", 2, -300, {200, 200, 200, 255}, {80, 80, 80, 0}, {79, 79, 79, 0}},
        BlendCase{"FadeAboveIsFull", 2, 999, {9, 99, 199, 255}, {50, 50, 50, 50}, {9, 99, 199, 50}},
        // Transparent source pixels are skipped by every rule.
        BlendCase{"TransparentSkipped", 0, 0, {255, 255, 255, 0}, {3, 4, 5, 6}, {3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

// The destination rectangle starts 10 pixels above and left of the image, so destination pixel (x,
// y) must receive source pixel (x + 10, y + 10); at (7, 7) that is (170, 170). The opaque
// premultiplied source replaces the colour, and the destination's zero alpha stays.
TEST(BlitImage, ClipsANegativeDestinationToTheImagesCorner)
{
    // Source 20 x 20, each pixel (x, y, 0, 255) straight; destination 8 x 8 black.
    std::vector<unsigned char> src(20 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            unsigned char* p = &src[(y * 20 + x) * 4];
            p[0] = static_cast<unsigned char>(x * 10);
            p[1] = static_cast<unsigned char>(y * 10);
            p[2] = 0;
            p[3] = 255;
        }
    // One spare row beyond the image catches writes past its end.
    std::vector<unsigned char> dst((8 + 1) * 8 * 4, 0);
    BlitImage<4>(BlendBGRAPremult(), dst.data(), QSize(8, 8), 8 * 4, QRect(-10, -10, 20, 20), src.data(),
                 QSize(20, 20), 20 * 4, QRect(0, 0, 20, 20));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const unsigned char* p = &dst[(y * 8 + x) * 4];
            EXPECT_EQ(p[0], (x + 10) * 10) << x << "," << y;
            EXPECT_EQ(p[1], (y + 10) * 10) << x << "," << y;
            EXPECT_EQ(p[3], 0);
        }
    // The spare row must stay zero, which shows clipping kept every write inside the 8 rows.
    for (size_t i = 8 * 8 * 4; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], 0);
}

TEST(BlitImage, DrawsNothingForAreasOutsideEitherImage)
{
    std::vector<unsigned char> src(4 * 4 * 4, 255);
    std::vector<unsigned char> dst(4 * 4 * 4, 0);
    const QRect all(0, 0, 4, 4);
    // Rectangles just right of the image, just above it, far outside it and empty, each tried as
    // destination and as source; the opaque white source would show any stray write.
    const QRect outside[] = {QRect(4, 0, 4, 4), QRect(0, -4, 4, 4), QRect(100, 100, 4, 4), QRect(0, 0, 0, 0)};
    for (const QRect& r : outside) {
        BlitImage<4>(BlendBGRA(), dst.data(), QSize(4, 4), 16, r, src.data(), QSize(4, 4), 16, all);
        BlitImage<4>(BlendBGRA(), dst.data(), QSize(4, 4), 16, all, src.data(), QSize(4, 4), 16, r);
    }
    EXPECT_EQ(dst, std::vector<unsigned char>(4 * 4 * 4, 0));
}

TEST(BlitImage, HonoursRowStridesAndTheSourceRectangle)
{
    // Destination rows of 3 pixels padded to 5; source 4 x 2 from (2, 1).
    std::vector<unsigned char> dst(5 * 4 * 2, 0);
    std::vector<unsigned char> src(4 * 4 * 3, 0);
    for (int i = 0; i < 12; ++i) {
        src[i * 4] = static_cast<unsigned char>(i);
        src[i * 4 + 3] = 255;
    }
    // The source rectangle begins at (2, 1), which is pixel index 6 in a 4-wide image, and the
    // destination begins at column 1. Its two columns therefore receive indices 6 and 7, then 10
    // and 11 from the next row.
    BlitImage<4>(BlendBGRAPremult(), dst.data(), QSize(3, 2), 5 * 4, QRect(1, 0, 3, 2), src.data(), QSize(4, 3),
                 4 * 4, QRect(2, 1, 2, 2));
    // Width is the smaller of the rectangles, clipped to the destination's 3 columns.
    EXPECT_EQ(dst[(0 * 5 + 1) * 4], 6);
    EXPECT_EQ(dst[(0 * 5 + 2) * 4], 7);
    EXPECT_EQ(dst[(1 * 5 + 1) * 4], 10);
    EXPECT_EQ(dst[(1 * 5 + 2) * 4], 11);
    // Nothing in column 0 or in the padding.
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[(0 * 5 + 3) * 4], 0);
    EXPECT_EQ(dst[(1 * 5 + 3) * 4], 0);
}

TEST(CircleCoordFrames, HoldSixtyRingsFilledOnce)
{
    // A second fill must not add rings, so the count stays 60.
    FillCircleCoordFrames();
    FillCircleCoordFrames();
    const auto& rings = CircleCoordFrames();
    ASSERT_EQ(rings.size(), 60u);
    const std::vector<QPoint> firstStart = {QPoint(6, 0), QPoint(6, 1), QPoint(6, 2), QPoint(6, 3)};
    const std::vector<QPoint> lastStart = {QPoint(30, 0), QPoint(30, 1), QPoint(30, 2), QPoint(30, 3)};
    EXPECT_EQ(std::vector<QPoint>(rings[0].begin(), rings[0].begin() + 4), firstStart);
    EXPECT_EQ(std::vector<QPoint>(rings[49].begin(), rings[49].begin() + 4), lastStart);
    // Rings 50 to 59 repeat ring 49, the ring of radius 30.
    for (size_t i = 50; i < 60; ++i)
        EXPECT_EQ(rings[i], rings[49]);
    // Points are distinct and lie on their ring.
    for (size_t k = 0; k < 50; ++k) {
        // Ring k has radius (k + 1) * 24 / 50 + 6, so ring 0 is 6.48 and ring 49 is 30; each point
        // must lie within 0.75 of it.
        const double r = (k + 1) * 24.0 / 50.0 + 6.0;
        for (size_t i = 0; i < rings[k].size(); ++i) {
            const QPoint p = rings[k][i];
            EXPECT_NEAR(std::hypot(p.x(), p.y()), r, 0.75) << k;
            for (size_t j = 0; j < i; ++j)
                ASSERT_NE(rings[k][j], p);
        }
    }
    // Ring 24 (a click 100 ms old) has radius 18.
    EXPECT_EQ(rings[24].front(), QPoint(18, 0));
}

TEST(ImageGenerator, TwoByTwoDiscHasOneOpaquePixel)
{
    // In a 2 x 2 disc only pixel (1, 1) lies less than 1 from the centre, so it alone takes the
    // colour unchanged at full alpha, and the rest are cleared to 0.
    const unsigned char colour[4] = {10, 20, 30, 255};
    std::vector<unsigned char> disc(2 * 2 * 4, 0xAB);
    ImageGenerator::FillCircleWithAlphaGradientCubic(disc.data(), 2, 2, colour);
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 255};
    EXPECT_EQ(disc, expected);
}

TEST(ImageGenerator, DiscFallsOffWithTheCubeOfTheDistance)
{
    const int n = 64;
    const unsigned char colour[4] = {200, 100, 50, 128};
    std::vector<unsigned char> disc(n * n * 4, 0xAB);
    ImageGenerator::FillCircleWithAlphaGradientCubic(disc.data(), n, n, colour);
    // The bytes of pixel (x, y) in the 64-wide buffer, four per pixel.
    auto at = [&](int x, int y) { return &disc[(y * n + x) * 4]; };
    // Full opacity of the colour at the centre, premultiplied.
    const double full = (1.0 - 0.0) * 128 / 255.0;
    EXPECT_EQ(at(32, 32)[3], int(255 * full));
    // Colour bytes are premultiplied by 128 / 255: 200 gives 100, 100 gives 50 and 50 gives 25.
    EXPECT_EQ(at(32, 32)[0], 100);
    EXPECT_EQ(at(32, 32)[1], 50);
    EXPECT_EQ(at(32, 32)[2], 25);
    // Half way out: f = (1 - 0.125) * 128 / 255.
    const double f = (1.0 - 0.125) * 128 / 255.0;
    // At 16 from the centre of a radius-32 disc, the ratio 0.5 cubed is 0.125, so alpha is 255 *
    // f, about 112, and the first byte is 200 * f, about 87.
    EXPECT_EQ(at(48, 32)[3], int(255 * f));
    EXPECT_EQ(at(48, 32)[0], int(200 * f));
    // Every pixel 32 or more from the centre is fully transparent.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if ((x - 32) * (x - 32) + (y - 32) * (y - 32) >= 32 * 32)
                ASSERT_EQ(std::vector<unsigned char>(at(x, y), at(x, y) + 4), std::vector<unsigned char>(4, 0));
}

TEST(ImageGenerator, EmptySizesWriteNothing)
{
    const unsigned char colour[4] = {1, 2, 3, 4};
    // Zero width and negative height must both leave the buffer untouched; only its first byte is
    // checked.
    unsigned char guard[4] = {9, 9, 9, 9};
    ImageGenerator::FillCircleWithAlphaGradientCubic(guard, 0, 5, colour);
    ImageGenerator::FillCircleWithAlphaGradientCubic(guard, 5, -1, colour);
    EXPECT_EQ(guard[0], 9);
    // An empty size gives a null image.
    EXPECT_TRUE(ImageGenerator::CreateCircleWithAlphaGradientCubic(QSize(0, 0), Qt::red).isNull());
}

TEST(ImageGenerator, CreatesAPremultipliedImage)
{
    // QColor(30, 20, 10) is red 30, green 20 and blue 10. The centre pixel must read back as
    // exactly that colour in the premultiplied format, and the corner pixel as transparent.
    const QImage image = ImageGenerator::CreateCircleWithAlphaGradientCubic(QSize(2, 2), QColor(30, 20, 10, 255));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixel(1, 1), qRgba(30, 20, 10, 255));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

} // namespace
