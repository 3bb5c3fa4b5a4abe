// The effect factory: transitions for smart maps, the audio crossfade, and
// the per-frame corrections (enhance, quarter turns) with the filter that
// runs them.
#include "Internal.h"

#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Effects>
#include <Zolvex/Proc/Filters>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {

namespace {

// Base for every effect here: it pairs the intrusive reference count with the settings class id
// the effect was created for.
template <class Interface>
class EffectBase : public Interface, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    explicit EffectBase(const void* classId) : m_classId(classId) {}
    const void* GetClassId() const override { return m_classId; }

protected:
    // Address of a settings class's CLASS_ID; effects and settings match when these pointers are
    // equal.
    const void* m_classId;
};

template <class Interface>
class TwoInputBase : public EffectBase<Interface>
{
public:
    using EffectBase<Interface>::EffectBase;
    // Maps the share of elapsed transition time to visual progress; TransitionVideo and
    // CrossfadeAudio both inherit it.
    void SetTimeToProgress(const TimeToProgress& curve) override { m_curve = curve; }
    // The share is clamped to [0, 1] before the curve sees it, and the curve's result is clamped
    // again. For example, a share of 1.3 is evaluated as 1.0, and a curve value of 1.2 is returned
    // as 1.0.
    double Progress(double share) const override
    {
        return std::min(1.0, std::max(0.0, m_curve(std::min(1.0, std::max(0.0, share)))));
    }

protected:
    TimeToProgress m_curve;
};

class TransitionVideo : public TwoInputBase<IEffectTransitionVideo>
{
public:
    using TwoInputBase::TwoInputBase;
    // Accepts only settings whose class id equals the one the factory created this transition
    // with, and keeps its own cloned copy.
    void SetSettings(const Settings& settings) override
    {
        if (settings.GetClassId() != m_classId)
            Fail("Transition settings of another class");
        m_settings.reset(settings.Clone());
    }
    void Render(const IDataVideo& a, const IDataVideo& b, IDataVideo& out, double progress) const override
    {
        const AVFrame* fa = a.GetFrame();
        const AVFrame* fb = b.GetFrame();
        AVFrame* fo = const_cast<IDataVideo&>(out).GetFrame();
        // Row stride is checked as well as size, so the single linesize passed to RenderTransition
        // fits all three buffers.
        if (fa->width != fo->width || fb->width != fo->width || fa->height != fo->height || fb->height != fo->height
            || fa->linesize[0] != fo->linesize[0] || fb->linesize[0] != fo->linesize[0])
            Fail("Transition frames differ in size");
        // Any stored settings other than the crossfade are handed to RenderTransition first. If it
        // returns false, or no settings were set, or the settings are a crossfade, the plain blend
        // below runs.
        if (m_settings && m_settings->GetClassId() != &SettingsEffectCrossfade::CLASS_ID &&
            RenderTransition(*m_settings, fa->data[0], fb->data[0], fo->data[0], fo->width, fo->height,
                             fo->linesize[0], progress))
            return;
        // Plain blend in fixed point.
        const int w = static_cast<int>(std::lround(std::min(1.0, std::max(0.0, progress)) * 256));
        // The blend weight is progress in 1/256 steps, and each row is treated as width * 4 bytes.
        // With progress 0.25, w is 64, so bytes a = 200 and b = 40 give (200*192 + 40*64 + 128) >>
        // 8 = 160.
        for (int y = 0; y < fo->height; ++y) {
            const uint8_t* pa = fa->data[0] + static_cast<std::ptrdiff_t>(y) * fa->linesize[0];
            const uint8_t* pb = fb->data[0] + static_cast<std::ptrdiff_t>(y) * fb->linesize[0];
            uint8_t* po = fo->data[0] + static_cast<std::ptrdiff_t>(y) * fo->linesize[0];
            for (int x = 0, n = fo->width * 4; x < n; ++x)
                po[x] = static_cast<uint8_t>((pa[x] * (256 - w) + pb[x] * w + 128) >> 8);
        }
    }

private:
    std::unique_ptr<Settings> m_settings;
};

// Holds no settings of its own; the mix is delegated entirely to MixAudioCrossfade with the range
// [from, to].
class CrossfadeAudio : public TwoInputBase<IEffectTransitionAudio>
{
public:
    using TwoInputBase::TwoInputBase;
    // Only the class id is checked; nothing from the settings is stored.
    void SetSettings(const Settings& settings) override
    {
        if (settings.GetClassId() != m_classId)
            Fail("Crossfade settings of another class");
    }
    void Mix(const float* a, const float* b, float* out, int frames, int channels, double from,
             double to) const override
    {
        MixAudioCrossfade(a, b, out, frames, channels, from, to);
    }
};

// Planar 8-bit YUV or packed 8-bit RGB(A); other formats pass unchanged.
struct Layout
{
    // Set for planar, non-RGB formats with at least three components, which are treated as Y plus
    // two chroma planes.
    bool yuv = false;
    bool packed = false;
    // Zero unless packed is set.
    int step = 0; // bytes per packed pixel
};

// Fills in the layout only when the first component is 8 bits deep. For a packed RGB format the
// step comes from bits per pixel, so a 32-bit format gives 4 and a 24-bit one gives 3. Any other
// format leaves both flags false.
Layout LayoutOf(const AVFrame* f)
{
    Layout l;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!d || d->comp[0].depth != 8)
        return l;
    if ((d->flags & AV_PIX_FMT_FLAG_PLANAR) && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3)
        l.yuv = true;
    else if (!(d->flags & AV_PIX_FMT_FLAG_PLANAR) && (d->flags & AV_PIX_FMT_FLAG_RGB))
        l.packed = true, l.step = av_get_bits_per_pixel(d) / 8;
    return l;
}

class MagicEnhance : public EffectBase<IEffectVideo>
{
public:
    MagicEnhance() : EffectBase(&SettingsEffectMagicEnhance::CLASS_ID) {}
    void SetSettings(const Settings& settings) override
    {
        const auto* s = dynamic_cast<const SettingsEffectMagicEnhance*>(&settings);
        if (!s)
            Fail("Enhance settings of another class");
        m_settings = *s;
    }
    // A null input, or a format that LayoutOf does not recognise, is returned untouched. Otherwise
    // the frame built by Writable is modified and returned.
    boost::intrusive_ptr<IDataVideo> Process(const boost::intrusive_ptr<IDataVideo>& in) override
    {
        if (!in)
            return in;
        const Layout l = LayoutOf(in->GetFrame());
        if (!l.yuv && !l.packed)
            return in;
        boost::intrusive_ptr<IDataVideo> out = Writable(in);
        AVFrame* f = out->GetFrame();
        if (l.yuv)
            EnhanceYuv(f);
        else
            EnhancePacked(f, l.step);
        return out;
    }

private:
    // Builds a frame of the same format, size, pixel aspect, planes and linesizes as the input,
    // carrying its timestamp and duration. The enhance passes then write into this frame.
    static boost::intrusive_ptr<IDataVideo> Writable(const boost::intrusive_ptr<IDataVideo>& in)
    {
        const AVFrame* f = in->GetFrame();
        boost::intrusive_ptr<IDataVideo> out = DataVideoFF::Create(
            static_cast<AVPixelFormat>(f->format), f->width, f->height, f->sample_aspect_ratio.num,
            f->sample_aspect_ratio.den, f->data, f->linesize);
        out->SetTimestamp(in->GetTimestamp());
        out->SetDuration(in->GetDuration());
        return out;
    }

    // Levels stretched between the 1st and 99th percentile (strength 2:
    // 3rd and 97th).
    static void Stretch(uint8_t* data, int stride, int width, int height, int step, int strength)
    {
        // Histogram of one byte per pixel: step 1 walks a plane, and step 3 or 4 walks one channel
        // of packed pixels.
        unsigned hist[256] = {0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ++hist[data[static_cast<std::ptrdiff_t>(y) * stride + x * step]];
        const unsigned total = static_cast<unsigned>(width) * height;
        // Pixel count clipped at each end. A 640x480 plane has 307200 pixels, so strength 1 gives
        // a cut of 3072 and strength 2 a cut of 9216.
        const unsigned cut = total * (strength > 1 ? 3 : 1) / 100;
        int lo = 0, hi = 255;
        // Each bound stops at the first level where the running count passes the cut. The 255 and
        // 0 guards keep an empty histogram end from walking off the table.
        for (unsigned acc = 0; lo < 255 && (acc += hist[lo]) <= cut; ++lo) {}
        for (unsigned acc = 0; hi > 0 && (acc += hist[hi]) <= cut; --hi) {}
        // A narrow range is left alone, since stretching it would amplify noise into large jumps.
        if (hi - lo < 16)
            return;
        uint8_t table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = static_cast<uint8_t>(std::min(255, std::max(0, (v - lo) * 255 / (hi - lo))));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t& p = data[static_cast<std::ptrdiff_t>(y) * stride + x * step];
                p = table[p];
            }
    }

    // Contrast stretches only luma. White balance and saturation act on the two chroma planes,
    // whose size is the frame size shifted right and rounded up by the format's subsampling.
    void EnhanceYuv(AVFrame* f) const
    {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        const int cw = AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
        const int ch = AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
        if (m_settings.contrast > 0)
            Stretch(f->data[0], f->linesize[0], f->width, f->height, 1, m_settings.contrast);
        for (int plane = 1; plane <= 2; ++plane) {
            long long sum = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    sum += f->data[plane][static_cast<std::ptrdiff_t>(y) * f->linesize[plane] + x];
            // White balance shifts the plane so its mean lands on 128, the neutral chroma value.
            // The cw * ch test avoids dividing by zero for empty planes.
            const int shift = m_settings.whiteBalance > 0 && cw * ch > 0
                                  ? 128 - static_cast<int>(sum / (static_cast<long long>(cw) * ch)) : 0;
            const int gain = 256 + 40 * m_settings.saturation; // 1.16 or 1.31
            // A plane is skipped only when it needs neither a shift nor a gain.
            if (!shift && gain == 256)
                continue;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    uint8_t& p = f->data[plane][static_cast<std::ptrdiff_t>(y) * f->linesize[plane] + x];
                    // Chroma is scaled around 128 after the shift. With p 150, shift -5 and gain
                    // 296, the result is (17*296 >> 8) + 128 = 147.
                    const int v = ((p + shift - 128) * gain >> 8) + 128;
                    p = static_cast<uint8_t>(std::min(255, std::max(0, v)));
                }
        }
    }

    // Each of the first three channels is stretched on its own, with the stronger of the contrast
    // and white balance settings. Stretching the channels separately also evens out a colour cast.
    void EnhancePacked(AVFrame* f, int step) const
    {
        for (int c = 0; c < std::min(3, step); ++c) {
            if (m_settings.contrast > 0 || m_settings.whiteBalance > 0)
                Stretch(f->data[0] + c, f->linesize[0], f->width, f->height, step,
                        std::max(m_settings.contrast, m_settings.whiteBalance));
        }
        if (m_settings.saturation <= 0)
            return;
        const int gain = 256 + 40 * m_settings.saturation;
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x) {
                uint8_t* p = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0] + x * step;
                // Saturation pushes each channel away from the pixel's grey mean. For (200, 100,
                // 90), grey is 130, and with gain 296 the 200 becomes 130 + (70*296 >> 8) = 210.
                const int grey = (p[0] + p[1] + p[2]) / 3;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(std::min(255, std::max(0, grey + ((p[c] - grey) * gain >> 8))));
            }
    }

    SettingsEffectMagicEnhance m_settings;
};

class Transpose : public EffectBase<IEffectVideo>
{
public:
    Transpose() : EffectBase(&SettingsEffectTranspose::CLASS_ID) {}
    void SetSettings(const Settings& settings) override
    {
        const auto* s = dynamic_cast<const SettingsEffectTranspose*>(&settings);
        if (!s)
            Fail("Transpose settings of another class");
        // Normalised to 0..3, so -1 becomes 3 and 5 becomes 1.
        m_turns = ((s->quarterTurns % 4) + 4) % 4;
    }
    int GetTurns() const { return m_turns; }
    // Zero turns returns the input frame itself. Formats that LayoutOf does not recognise fail
    // instead of passing through, because the output size changes.
    boost::intrusive_ptr<IDataVideo> Process(const boost::intrusive_ptr<IDataVideo>& in) override
    {
        if (!in || m_turns == 0)
            return in;
        const AVFrame* f = in->GetFrame();
        const Layout l = LayoutOf(f);
        if (!l.yuv && !l.packed)
            Fail("Can't turn frames of this pixel format");
        // Odd turns swap width with height and numerator with denominator of the pixel aspect.
        const bool swap = m_turns % 2 == 1;
        const int w = swap ? f->height : f->width;
        const int h = swap ? f->width : f->height;
        boost::intrusive_ptr<IDataVideo> out =
            DataVideoFF::Allocate(static_cast<AVPixelFormat>(f->format), w, h, swap ? f->sample_aspect_ratio.den : f->sample_aspect_ratio.num,
                                  swap ? f->sample_aspect_ratio.num : f->sample_aspect_ratio.den);
        AVFrame* o = out->GetFrame();
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        const int planes = l.yuv ? 3 : 1;
        for (int p = 0; p < planes; ++p) {
            const int sw = p ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
            const int sh = p ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
            const int ow = p ? AV_CEIL_RSHIFT(o->width, d->log2_chroma_w) : o->width;
            const int oh = p ? AV_CEIL_RSHIFT(o->height, d->log2_chroma_h) : o->height;
            // The step is one byte per sample in YUV planes and a whole pixel in packed RGB, so
            // one memcpy moves the complete sample.
            const int step = l.yuv ? 1 : l.step;
            for (int y = 0; y < oh; ++y)
                for (int x = 0; x < ow; ++x) {
                    int sx, sy;
                    switch (m_turns) {
                    // One turn takes output (x, y) from source (y, sh-1-x), so the output's
                    // top-left comes from the source's bottom-left. Three turns take it from the
                    // source's top-right.
                    case 1: sx = y; sy = sh - 1 - x; break;
                    case 2: sx = sw - 1 - x; sy = sh - 1 - y; break;
                    default: sx = sw - 1 - y; sy = x; break;
                    }
                    // The clamp keeps every source index inside the plane when the rounded chroma
                    // sizes of the input and output don't match exactly.
                    sx = std::min(sw - 1, std::max(0, sx));
                    sy = std::min(sh - 1, std::max(0, sy));
                    std::memcpy(o->data[p] + static_cast<std::ptrdiff_t>(y) * o->linesize[p] + x * step,
                                f->data[p] + static_cast<std::ptrdiff_t>(sy) * f->linesize[p] + sx * step, step);
                }
        }
        out->SetTimestamp(in->GetTimestamp());
        out->SetDuration(in->GetDuration());
        return out;
    }

private:
    int m_turns = 0;
};

class EffectFactory : public IEffectFactory, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    boost::intrusive_ptr<IEffect> CreateEffect(const void* id, const std::string&) override
    {
        if (id == &SettingsEffectAudioCrossfade::CLASS_ID)
            return new CrossfadeAudio(id);
        if (id == &SettingsEffectMagicEnhance::CLASS_ID)
            return new MagicEnhance();
        if (id == &SettingsEffectTranspose::CLASS_ID)
            return new Transpose();
        // All video transitions share TransitionVideo; which picture it draws depends on the
        // settings later given to it. An id not found here or above yields null.
        static const void* const transitions[] = {
            &SettingsEffectFadeInFadeOut::CLASS_ID, &SettingsEffectCrossfade::CLASS_ID,
            &SettingsEffectKenBurns::CLASS_ID,      &SettingsEffectBlur::CLASS_ID,
            &SettingsEffectOrigamiPleats::CLASS_ID, &SettingsEffectOrigamiValley::CLASS_ID,
            &SettingsEffectOrigamiFlips::CLASS_ID,  &SettingsEffectSmear::CLASS_ID,
            &SettingsEffectBarnDoor::CLASS_ID,      &SettingsEffectCircle::CLASS_ID,
            &SettingsEffectSlidingDoor::CLASS_ID,   &SettingsEffectSlide::CLASS_ID,
            &SettingsEffectRadial::CLASS_ID,        &SettingsEffectDirectCrossFade::CLASS_ID,
            &SettingsEffectWipe::CLASS_ID,          &SettingsEffectMatrix::CLASS_ID,
            &SettingsEffectRipple::CLASS_ID,        &SettingsEffectSnake::CLASS_ID};
        for (const void* known : transitions)
            if (id == known)
                return new TransitionVideo(id);
        return nullptr;
    }
};

class FilterEffectVideo : public StreamBase<IFilterEffectVideo>
{
public:
    explicit FilterEffectVideo(boost::intrusive_ptr<IStreamVideo> input) : m_input(std::move(input))
    {
        if (!m_input)
            Fail("Effect filter without input");
    }
    void AddEffect(boost::intrusive_ptr<IEffectVideo> effect) override
    {
        if (!effect)
            Fail("Null effect");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_effects.push_back(effect);
    }
    // Duration, position, seeking and release all go straight to the input, because the effects
    // here keep each frame's timestamp and duration.
    long long GetDuration() const override { return m_input->GetDuration(); }
    long long GetPosition() override { return m_input->GetPosition(); }
    void RequestSeek(long long t, boost::intrusive_ptr<IStream> r) override { m_input->RequestSeek(t, r); }
    void DoSeek() override { m_input->DoSeek(); }
    bool GetSeekResult() override { return m_input->GetSeekResult(); }
    void ReleaseInternalData() override { m_input->ReleaseInternalData(); }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        // Adds up the turns of every Transpose in the chain; relying on the factory giving that
        // class id only to Transpose objects justifies the cast. An odd total, such as 1 + 2,
        // reports the input format with width, height and pixel aspect swapped.
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        int turns = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& e : m_effects)
                if (e->GetClassId() == &SettingsEffectTranspose::CLASS_ID)
                    turns += static_cast<Transpose*>(e.get())->GetTurns();
        }
        if (!in || turns % 2 == 0)
            return in;
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> out = Zolvex::Conf::IFormatCodecVideo::Create();
        out->Load(in->GetProperty());
        out->InitByPixelAspect(in->GetHeight(), in->GetWidth(), in->GetPixelAspectDen(), in->GetPixelAspectNum());
        return out;
    }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        // A null frame at the end of the input still runs through the chain; MagicEnhance and
        // Transpose return it unchanged.
        boost::intrusive_ptr<IDataVideo> f = m_input->Read();
        std::vector<boost::intrusive_ptr<IEffectVideo>> effects;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The effect list is copied under the lock, so AddEffect from another thread can't
            // change it mid-chain and Process runs without holding the mutex.
            effects = m_effects;
        }
        for (const auto& e : effects)
            f = e->Process(f);
        return f;
    }

private:
    boost::intrusive_ptr<IStreamVideo> m_input;
    // Mutable so that the const GetFormatCodec can lock it while reading m_effects.
    mutable std::mutex m_mutex;
    std::vector<boost::intrusive_ptr<IEffectVideo>> m_effects;
};

} // namespace

boost::intrusive_ptr<IEffectFactory> CreateEffectFactory()
{
    return new EffectFactory();
}

boost::intrusive_ptr<IFilterEffectVideo> CreateFilterEffect(boost::intrusive_ptr<IStreamVideo> input)
{
    return new FilterEffectVideo(std::move(input));
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
