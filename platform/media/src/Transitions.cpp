// Transition frames rendered from a per-pixel share of the incoming picture,
// with sampling offsets for the moving kinds (slide, zoom, warp).
#include "Zolvex/Proc/Transitions"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Zolvex {
namespace Proc {
namespace {

constexpr double pi = 3.14159265358979323846;

// Clamps to [0, 1]; used on the caller's progress and on blend shares so a pixel never goes beyond
// either picture.
double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Share of b where the revealed front at p has passed s (0..1); soft over band.
double front(double s, double p, double band)
{
    // Progress at or beyond either end gives all a or all b, whatever s and band are.
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    // A zero band gives a hard edge: only positions strictly below p take b.
    if (band <= 0)
        return s < p ? 1.0 : 0.0;
    // The front runs out to 1 + band, so the soft band has fully passed s = 1 by p = 1. Example: p
    // = 0.5 and band = 0.3 give edge 0.65; s = 0.35 gets 1, s = 0.5 gets 0.5, and s = 0.65 and
    // beyond get 0.
    const double edge = p * (1 + band);
    return clamp01((edge - s) / band);
}

void centreOf(const RelativePoint& point, double& cx, double& cy)
{
    // Maps codes 0 to 3 onto the four corners of the unit square in (u, v), where u grows with the
    // column and v with the row; any other code gives the middle.
    switch (point.code) {
    case 0: cx = 1; cy = 1; break;
    case 1: cx = 0; cy = 1; break;
    case 2: cx = 1; cy = 0; break;
    case 3: cx = 0; cy = 0; break;
    default: cx = 0.5; cy = 0.5; break;
    }
}

// Travel coordinate (0..1) for a direction code: 0 up, 1 down, 2 left,
// 3 right, 4 left-up, 5 corners, 6 right-up, 7 right-down, 8 corner right.
double directed(int code, double u, double v)
{
    // Smaller results switch to b earlier in front(). Example for code 5: the middle pixel gives 0
    // and every border pixel gives 1, so the change spreads outward as a square.
    switch (code) {
    case 0: return 1 - v;
    case 1: return v;
    case 2: return 1 - u;
    case 3: return u;
    case 4: return (2 - u - v) / 2;
    case 5: return std::max(std::fabs(u - 0.5), std::fabs(v - 0.5)) * 2;
    case 6: return (1 + u - v) / 2;
    case 7: return (u + v) / 2;
    case 8: return std::max(u, v);
    default: return u;
    }
}

// Hashes a cell's coordinates into a threshold from 0 to 0.999 in steps of 0.001. The same cell
// always gets the same value, so each cell switches once and stays switched as progress grows.
double cellThreshold(int cx, int cy)
{
    unsigned h = unsigned(cx) * 73856093u ^ unsigned(cy) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h % 1000) / 1000.0;
}

struct Sampler
{
    const std::uint8_t* data;
    int width, height, stride;
    const std::uint8_t* at(double x, double y) const
    {
        // Nearest pixel with clamping, so offsets outside the picture repeat the edge: x = -3.4
        // rounds to -3 and reads column 0. Each pixel is 4 bytes.
        const int ix = std::min(width - 1, std::max(0, int(std::lround(x))));
        const int iy = std::min(height - 1, std::max(0, int(std::lround(y))));
        return data + iy * stride + ix * 4;
    }
};

// Separable box blur: a horizontal pass, then a vertical one. Each averages 2 * radius + 1 samples
// with edge pixels repeated, so radius 2 averages 5. All four channels are blurred, and integer
// division truncates.
void boxBlur(std::uint8_t* img, int width, int height, int stride, int radius)
{
    if (radius < 1)
        return;
    // Reads come from this copy, so a pass never averages pixels it has already written.
    std::vector<std::uint8_t> copy(img, img + std::size_t(stride) * height);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0, n = 0;
                    for (int k = -radius; k <= radius; ++k) {
                        const int xx = pass == 0 ? std::min(width - 1, std::max(0, x + k)) : x;
                        const int yy = pass == 1 ? std::min(height - 1, std::max(0, y + k)) : y;
                        sum += copy[yy * stride + xx * 4 + c];
                        ++n;
                    }
                    img[y * stride + x * 4 + c] = std::uint8_t(sum / n);
                }
        // Refreshes the copy so the vertical pass blurs the horizontally blurred result.
        std::memcpy(copy.data(), img, copy.size());
    }
}

} // namespace

// Each pixel gets its share of b from the branch matching the settings' kind, and the first
// matching branch wins. An unrecognised kind reaches the final else at the first pixel, so the
// function returns false with out untouched. An empty picture returns true.
bool RenderTransition(const Settings& s, const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                      int width, int height, int stride, double progress)
{
    const double p = clamp01(progress);
    // Kinds tested by the address of CLASS_ID match only that exact id. Kinds tested with
    // dynamic_cast also match derived settings, so the order of the branches decides between them.
    const void* id = s.GetClassId();
    const Sampler sa{a, width, height, stride}, sb{b, width, height, stride};
    bool known = true;
    for (int y = 0; y < height && known; ++y) {
        for (int x = 0; x < width; ++x) {
            // Normalised position: 0 at the first column or row and 1 at the last. A single column
            // or row maps to 0.
            const double u = width > 1 ? double(x) / (width - 1) : 0;
            const double v = height > 1 ? double(y) / (height - 1) : 0;
            const std::uint8_t* pa = sa.at(x, y);
            const std::uint8_t* pb = sb.at(x, y);
            double w = p;          // share of b
            double fadeA = 1, fadeB = 1;
            if (id == &SettingsEffectCrossfade::CLASS_ID || id == &SettingsEffectBlur::CLASS_ID) {
                w = p;
            } else if (id == &SettingsEffectFadeInFadeOut::CLASS_ID) {
                // The first half shows a darkening (p = 0.25 gives a at half strength) and the
                // second half shows b brightening. At p = 0.5 both weights are 0, so the pixel is
                // 0.
                w = p < 0.5 ? 0 : 1;
                fadeA = 1 - 2 * p;
                fadeB = 2 * p - 1;
            } else if (auto* k = dynamic_cast<const SettingsEffectKenBurns*>(&s)) {
                // zoom is a percentage: 50 enlarges b 1.5 times about the middle at p = 0, easing
                // to 1 times at p = 1. fade is the percentage of progress over which b fades in,
                // so 20 gives full b from p = 0.2; 0 or less shows b at once.
                const double zoom = 1 + k->zoom / 100.0 * (1 - p);
                pb = sb.at((x - width / 2.0) / zoom + width / 2.0, (y - height / 2.0) / zoom + height / 2.0);
                w = k->fade > 0 ? clamp01(p * 100.0 / k->fade) : 1;
            } else if (auto* o = dynamic_cast<const SettingsEffectOrigamiPleats*>(&s)) {
                // Splits the width into num strips (at least 1) and wipes each strip by its own
                // local position; dir 0 runs each strip the other way.
                const double f = std::fmod(u * std::max(1, o->num), 1.0);
                w = front(o->dir == 0 ? 1 - f : f, p, 0);
            } else if (id == &SettingsEffectOrigamiValley::CLASS_ID) {
                // Folds in along the middle, shaded while the fold is open.
                w = front(1 - std::fabs(v - 0.5) * 2, p, 0.3);
                // Both pictures dim to 70% at p = 0.5 and are unshaded at both ends.
                fadeA = fadeB = 0.7 + 0.3 * std::fabs(std::cos(pi * p));
            } else if (auto* o = dynamic_cast<const SettingsEffectOrigamiFlips*>(&s)) {
                // Works like the pleats but over num bands down the height, and dims both pictures
                // to 60% at p = 0.5.
                w = front(std::fmod(v * std::max(1, o->num), 1.0), p, 0);
                fadeA = fadeB = 0.6 + 0.4 * std::fabs(std::cos(pi * p));
            } else if (auto* m = dynamic_cast<const SettingsEffectSmear*>(&s)) {
                static const int codes[] = {1, 2, 4, 3, 7, 7, 7};
                // The direction goes through the table to a directed() code, with out-of-range
                // values clamped to the table's ends. Direction 5 uses code 0, and direction 2
                // bypasses the table with its own diagonal.
                const int code = m->direction == 5 ? 0 : codes[std::min(6, std::max(0, m->direction))];
                const double t = m->direction == 2 ? (1 - u + v) / 2 : directed(code, u, v);
                w = front(t, p, 0.5);
            } else if (auto* d = dynamic_cast<const SettingsEffectBarnDoor*>(&s)) {
                // Direction 0 opens from the middle column, 3 from the middle row, and the others
                // as a square from the centre; pixels nearest the middle switch first.
                const double t = d->direction == 0 ? std::fabs(u - 0.5) * 2
                               : d->direction == 3 ? std::fabs(v - 0.5) * 2 : directed(5, u, v);
                w = front(t, p, 0);
            } else if (auto* c = dynamic_cast<const SettingsEffectCircle*>(&s)) {
                double cx, cy;
                centreOf(c->centre, cx, cy);
                // Distance is scaled by the middle-to-corner distance and clamped, so from a
                // corner every pixel past that radius ties at 1. Direction 1 grows b outward from
                // the centre point; the others close in toward it.
                const double dist = clamp01(std::hypot(u - cx, v - cy) / std::hypot(0.5, 0.5));
                w = c->direction == 1 ? front(dist, p, 0) : front(1 - dist, p, 0);
            } else if (auto* d = dynamic_cast<const SettingsEffectSlidingDoor*>(&s)) {
                const double t = d->direction == 0 ? std::fabs(u - 0.5) * 2 : std::fabs(v - 0.5) * 2;
                // 1 - t makes the outer edges switch first, so the doors close toward the middle.
                w = front(1 - t, p, 0);
            } else if (auto* d = dynamic_cast<const SettingsEffectSlide*>(&s)) {
                // b enters shifted by the distance it still has to travel. Direction 3 moves only
                // vertically, 0 only horizontally, and the others diagonally. Example: width 400
                // at p = 0.75 gives dx = 100, so pixel 150 shows b's column 50 and pixels left of
                // 100 keep a.
                const double dx = d->direction == 3 ? 0 : (1 - p) * width;
                const double dy = d->direction == 0 ? 0 : (1 - p) * height;
                const bool inside = x >= dx && y >= dy;
                w = inside ? 1 : 0;
                pb = sb.at(x - dx, y - dy);
            } else if (auto* r = dynamic_cast<const SettingsEffectRadial*>(&s)) {
                // Angle as a fraction of a turn: 0 points from the middle toward row 0 and 0.25
                // toward the last column. Negative values are wrapped into [0, 1).
                double ang = std::atan2(u - 0.5, 0.5 - v) / (2 * pi);
                if (ang < 0)
                    ang += 1;
                w = front(r->direction == 0 ? ang : 1 - ang, p, 0);
            } else if (auto* d = dynamic_cast<const SettingsEffectDirectCrossFade*>(&s)) {
                w = front(directed(d->direction, u, v), p, d->smoothPart);
            } else if (auto* d = dynamic_cast<const SettingsEffectWipe*>(&s)) {
                w = front(directed(d->direction, u, v), p, d->smoothWidth / 100.0);
            } else if (auto* m = dynamic_cast<const SettingsEffectMatrix*>(&s)) {
                const int cells = std::max(2, m->blockCount * 2);
                // Each side has at least 2 cells (blockCount 4 gives 8 by 8). The 0.999 factor
                // keeps u = 1 in the last cell, index cells - 1.
                w = front(cellThreshold(int(u * cells * 0.999), int(v * cells * 0.999)), p, m->smoothness / 10.0);
            } else if (auto* n = dynamic_cast<const SettingsEffectSnake*>(&s)) {
                // thickness 4 gives 4 rows. Odd rows run from the last column back, so the front
                // snakes row by row. Example with 4 rows: row 1 at u = 0.25 gives (1 + 0.75) / 4 =
                // 0.4375.
                const int rows = std::max(2, 16 / std::max(1, n->thickness));
                const int row = std::min(rows - 1, int(v * rows));
                const double along = row % 2 ? 1 - u : u;
                w = front((row + along) / rows, p, n->smoothness / 100.0);
            } else if (auto* r = dynamic_cast<const SettingsEffectRipple*>(&s)) {
                double cx, cy;
                centreOf(r->point, cx, cy);
                // Distance is scaled by the full diagonal and doubled for the middle point, so the
                // farthest pixel lies at 1 either way.
                const double dist = std::hypot(u - cx, v - cy) / std::hypot(1.0, 1.0) * (cx == 0.5 ? 2 : 1);
                const double wave = std::sin(dist * r->waveCount * 2 * pi) * r->amplitude / 250.0;
                if (r->mode == 1) {
                    // Mode 1 pushes a and b diagonally in opposite directions. sin(pi * p) keeps
                    // both unshifted at the ends and makes the shift largest at p = 0.5.
                    const double shift = std::sin(pi * p) * r->amplitude / 4.0 * std::sin(dist * r->period);
                    pa = sa.at(x + shift, y + shift);
                    pb = sb.at(x - shift, y - shift);
                }
                w = front(clamp01(dist + wave), p, r->period / 200.0);
            } else {
                known = false;
                break;
            }
            // Weighted sum per channel, alpha included, rounded to the nearest value.
            std::uint8_t* o = out + y * stride + x * 4;
            for (int c = 0; c < 4; ++c)
                o[c] = std::uint8_t(std::lround(pa[c] * fadeA * (1 - w) + pb[c] * fadeB * w));
        }
    }
    if (!known)
        return false;
    // The blur runs after the plain blend, over the whole output.
    if (auto* bl = dynamic_cast<const SettingsEffectBlur*>(&s)) {
        // Sharp at both ends; in peaks early, out late, in-out half way.
        const double bell = std::sin(pi * p);
        // The radius is the amount times 6, rounded. Type 0 at p = 0.25 gives 0.707 * 0.75 * 2 =
        // 1.06, so radius 6. Any other type peaks at radius 6 at p = 0.5. p = 0 and p = 1 give no
        // blur.
        const double amount = bl->type == 0 ? bell * (1 - p) * 2 : bl->type == 1 ? bell * p * 2 : bell;
        boxBlur(out, width, height, stride, int(std::lround(amount * 6)));
    }
    return true;
}

// Weights move linearly from fromProgress by (to - from) / frames per frame, so the last frame
// stops one step short of toProgress. Example: 0.2 to 0.4 over 100 frames gives 0.3 at frame 50.
// Samples are interleaved, and a null b fades a toward silence.
void MixAudioCrossfade(const float* a, const float* b, float* out, int frames, int channels, double fromProgress,
                       double toProgress)
{
    if (frames <= 0 || channels <= 0)
        return;
    const double step = (toProgress - fromProgress) / frames;
    for (int f = 0; f < frames; ++f) {
        const double w = clamp01(fromProgress + step * f);
        for (int c = 0; c < channels; ++c) {
            const int i = f * channels + c;
            const double in = b ? b[i] : 0.0;
            out[i] = float(a[i] * (1 - w) + in * w);
        }
    }
}

} // namespace Proc
} // namespace Zolvex
