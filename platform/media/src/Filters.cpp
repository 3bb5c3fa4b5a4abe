/*
 * Provides three filters that wrap a source stream (video resizing, audio volume and audio
 * mixing), the conversions between their settings and property trees, and the factory that builds
 * them and hands every other filter kind to the Detail creators declared here. The filters pass
 * duration, position, seeks and release straight through to their input and change data only in
 * Read. Settings that another thread may change are kept under a mutex or in atomics. The mixer
 * follows the pace of its first input and converts every input to interleaved 16-bit samples in
 * the format of the first block it reads. It keeps a queue per input, indexed by output frame
 * number, and sums the queues with per-input volumes in percent. Its mutex is released around each
 * upstream read so that AddInput and the getters can run while a read blocks.
 */
#include "AudioConvert.h"
#include "Internal.h"

#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Filters>
#include <Zolvex/Proc/SmartMap>

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {
boost::intrusive_ptr<IFilterVideoStream> CreateFilterVideoStream(boost::intrusive_ptr<IStreamVideo> input);
boost::intrusive_ptr<IFilterAudioConvert> CreateFilterAudioConvert(boost::intrusive_ptr<IStreamAudio> input);
} // namespace Detail

using Detail::Fail;
using Detail::FailFF;
typedef Zolvex::Core::Property Property;

namespace {

// Gives the child's 64-bit value, or def when the child is missing or holds no value, so keys left
// out of a property keep the SettingsResizer defaults.
long long ChildInt(const Property& p, const char* name, long long def)
{
    const Property::const_iterator it = p.FindChild(name);
    return it != p.end() && it->HasValue() ? it->GetInt64() : def;
}

// ---------------------------------------------------------------- resize

class FilterResize : public Detail::StreamBase<IFilterResize>
{
public:
    // A null input fails at once, because every forwarding method below dereferences m_input
    // without a check.
    explicit FilterResize(boost::intrusive_ptr<IStreamVideo> input) : m_input(input)
    {
        if (!m_input)
            Fail("Resize filter without input");
    }
    // sws_freeContext accepts null, so a filter that never scaled a frame is destroyed without
    // trouble.
    ~FilterResize() override { sws_freeContext(m_sws); }

    long long GetDuration() const override { return m_input->GetDuration(); }
    long long GetPosition() override { return m_input->GetPosition(); }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }
    // Frames are scaled one by one, so seeks are the input's.
    void RequestSeek(long long t, boost::intrusive_ptr<IStream> r) override { m_input->RequestSeek(t, r); }
    void DoSeek() override { m_input->DoSeek(); }
    bool GetSeekResult() override { return m_input->GetSeekResult(); }
    void ReleaseInternalData() override { m_input->ReleaseInternalData(); }

    // The whole settings block is replaced under m_mutex, because Read on another thread takes its
    // copy through GetResizerSettings.
    void SetSettings(const SettingsResizer& settings) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings = settings;
    }
    SettingsResizer GetResizerSettings() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings;
    }
    // Used only when the settings name no pixel format; see OutputFormat.
    void SetPreferredPixelFormat(AVPixelFormat format) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_preferred = format;
    }
    void Initialize(const Property& settings) override { SetSettings(Property2Settings(settings)); }
    Property GetSettings() const override { return Settings2Property(GetResizerSettings()); }

    // Starts from a copy of the input's description. Size and aspect are overridden under the same
    // test that Read uses (kind set, both sides positive), and the pixel format is chosen by the
    // same OutputFormat, so the description matches the frames Read hands out.
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> out = Zolvex::Conf::IFormatCodecVideo::Create();
        if (in)
            out->Load(in->GetProperty());
        const SettingsResizer s = GetResizerSettings();
        if (s.kind != 0 && s.width > 0 && s.height > 0)
            out->InitByPixelAspect(s.width, s.height, s.aspectNum, s.aspectDen);
        const AVPixelFormat f = OutputFormat(s, in ? in->GetPixelFormat() : AV_PIX_FMT_NONE);
        if (f != AV_PIX_FMT_NONE)
            out->SetPixelFormat(f);
        return out;
    }

    // A frame whose size and format already match is returned as the same object. Otherwise a new
    // frame is allocated, and its aspect comes from the settings when kind is set, or from the
    // source's sample aspect otherwise. The timestamp and duration are copied across.
    boost::intrusive_ptr<IDataVideo> Read() override
    {
        // After termination this returns null, as at the end of the stream.
        if (IsTerminated())
            return nullptr;
        boost::intrusive_ptr<IDataVideo> in = m_input->Read();
        if (!in)
            return in;
        // The settings are copied once, so one frame is scaled under one set of values even if
        // SetSettings runs meanwhile.
        const SettingsResizer s = GetResizerSettings();
        const AVFrame* src = in->GetFrame();
        const AVPixelFormat inFormat = static_cast<AVPixelFormat>(src->format);
        const AVPixelFormat outFormat = OutputFormat(s, inFormat);
        int width = src->width, height = src->height;
        if (s.kind != 0 && s.width > 0 && s.height > 0) {
            width = s.width;
            height = s.height;
        }
        if (width == src->width && height == src->height && outFormat == inFormat)
            return in;
        boost::intrusive_ptr<IDataVideo> out =
            DataVideoFF::Allocate(outFormat, width, height, s.kind ? s.aspectNum : src->sample_aspect_ratio.num,
                                  s.kind ? s.aspectDen : src->sample_aspect_ratio.den);
        Scale(src, out->GetFrame(), s.method);
        out->SetTimestamp(in->GetTimestamp());
        out->SetDuration(in->GetDuration());
        return out;
    }

private:
    // The settings' format wins, then the preferred format, then the input's own. Only m_preferred
    // is read under the lock; `s` is already a copy, so the mutex is never taken twice.
    AVPixelFormat OutputFormat(const SettingsResizer& s, AVPixelFormat in) const
    {
        if (s.pixelFormat != AV_PIX_FMT_NONE)
            return s.pixelFormat;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_preferred != AV_PIX_FMT_NONE ? m_preferred : in;
    }

    // Method 3 letterboxes and method 4 crops; any other value stretches the whole source over the
    // whole frame. The aspects are compared by cross-multiplying in 64 bits: a > b means the
    // source is wider than the destination.
    void Scale(const AVFrame* src, AVFrame* dst, int method)
    {
        int sx = 0, sy = 0, sw = src->width, sh = src->height;
        int dx = 0, dy = 0, dw = dst->width, dh = dst->height;
        const AVPixFmtDescriptor* sd = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src->format));
        const AVPixFmtDescriptor* dd = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(dst->format));
        const bool srcPacked = sd && !(sd->flags & AV_PIX_FMT_FLAG_PLANAR) && sd->nb_components >= 3 &&
                               !sd->log2_chroma_w && !sd->log2_chroma_h;
        const bool dstPacked = dd && !(dd->flags & AV_PIX_FMT_FLAG_PLANAR) && !dd->log2_chroma_w &&
                               !dd->log2_chroma_h;
        const long long a = static_cast<long long>(src->width) * dst->height;
        const long long b = static_cast<long long>(dst->width) * src->height;
        if (method == 3 && a != b && dd) {
            // Letterbox: fit inside, bars stay black.
            if (a > b) {
                // Example: 1920x1080 into 1440x1440 gives a = 2764800 and b = 1555200, so dh =
                // 1080*1440/1920 = 810 and dy = (1440-810)/2 = 315. The max(1, ...) keeps an
                // extreme ratio from giving a zero height.
                dh = std::max(1, static_cast<int>(static_cast<long long>(src->height) * dst->width / src->width));
                dy = (dst->height - dh) / 2;
            } else {
                dw = std::max(1, static_cast<int>(static_cast<long long>(src->width) * dst->height / src->height));
                dx = (dst->width - dw) / 2;
            }
            // In pictures with shared colour samples the picture starts and
            // ends on a whole one.
            const int alignX = 1 << dd->log2_chroma_w, alignY = 1 << dd->log2_chroma_h;
            // Offsets round down, and sizes round down but not below one unit. With 4:2:0 output,
            // alignY = 2, so dy goes from 315 to 314 while dh stays 810.
            dx -= dx % alignX;
            dy -= dy % alignY;
            dw = std::max(alignX, dw - dw % alignX);
            dh = std::max(alignY, dh - dh % alignY);
        } else if (method == 4 && a != b && srcPacked) {
            // Crop: fill the frame, cut the overhang evenly.
            if (a > b) {
                // Example: 1920x1080 into 1080x1080 gives a > b, so sw = 1080*1080/1080 = 1080 and
                // sx = (1920-1080)/2 = 420.
                sw = std::max(1, static_cast<int>(static_cast<long long>(dst->width) * src->height / dst->height));
                sx = (src->width - sw) / 2;
            } else {
                sh = std::max(1, static_cast<int>(static_cast<long long>(dst->height) * src->width / dst->width));
                sy = (src->height - sh) / 2;
            }
        }
        // Black is painted only when the picture does not cover the frame, which in practice means
        // a letterbox. av_image_fill_black takes ptrdiff_t line sizes, hence the copy.
        if (dx || dy || dw != dst->width || dh != dst->height) {
            ptrdiff_t lines[4] = {dst->linesize[0], dst->linesize[1], dst->linesize[2], dst->linesize[3]};
            av_image_fill_black(dst->data, lines, static_cast<AVPixelFormat>(dst->format), AVCOL_RANGE_JPEG,
                                dst->width, dst->height);
        }
        // The cached context is reused while the sizes and formats stay the same, and rebuilt when
        // any of them changes. Its source is the crop window sw x sh, its destination the inner dw
        // x dh, and it always uses bilinear scaling whatever the method.
        m_sws = sws_getCachedContext(m_sws, sw, sh, static_cast<AVPixelFormat>(src->format), dw, dh,
                                     static_cast<AVPixelFormat>(dst->format), SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
        if (!m_sws)
            Fail("Can't set up the frame scaler");
        const uint8_t* in[4] = {src->data[0], src->data[1], src->data[2], src->data[3]};
        if (sx || sy) {
            // Bytes per pixel of the packed source: for RGB24, 24/8 = 3, so sx = 420 moves the
            // start by 1260 bytes, plus sy full rows.
            const int bpp = av_get_bits_per_pixel(sd) / 8;
            in[0] = src->data[0] + static_cast<ptrdiff_t>(sy) * src->linesize[0] + sx * bpp;
        }
        uint8_t* out[4] = {dst->data[0], dst->data[1], dst->data[2], dst->data[3]};
        if (dx || dy) {
            const AVPixelFormat format = static_cast<AVPixelFormat>(dst->format);
            // Each present plane is moved down dy rows (dy shifted by the chroma height for planes
            // 1 and 2 of planar formats) and right by the bytes that av_image_get_linesize gives
            // for dx pixels of that plane. A negative error value becomes 0. Example: yuv420p with
            // dy = 314 starts plane 1 at row 157.
            for (int plane = 0; plane < 4 && dst->data[plane]; ++plane) {
                const bool chroma = (plane == 1 || plane == 2) && !dstPacked;
                const int y = chroma ? dy >> dd->log2_chroma_h : dy;
                const int left = av_image_get_linesize(format, dx, plane);
                out[plane] = dst->data[plane] + static_cast<ptrdiff_t>(y) * dst->linesize[plane] + std::max(0, left);
            }
        }
        // The source line sizes are left as they are, so sh rows from the shifted start pointers
        // cover exactly the crop window.
        sws_scale(m_sws, in, src->linesize, 0, sh, out, dst->linesize);
    }

    boost::intrusive_ptr<IStreamVideo> m_input;
    mutable std::mutex m_mutex;
    SettingsResizer m_settings;
    AVPixelFormat m_preferred = AV_PIX_FMT_NONE;
    SwsContext* m_sws = nullptr;
};

// ---------------------------------------------------------------- volume

template <class T>
void ScaleSamples(uint8_t* data, std::size_t count, double factor, double lo, double hi)
{
    // Each sample is multiplied, rounded to the nearest integer and clamped to [lo, hi] before the
    // cast, so loud samples saturate instead of wrapping: an int16 20000 at factor 2 becomes
    // 32767.
    T* p = reinterpret_cast<T*>(data);
    for (std::size_t i = 0; i < count; ++i)
        p[i] = static_cast<T>(std::max(lo, std::min(hi, std::lrint(p[i] * factor) * 1.0)));
}

class FilterAudioVolume : public Detail::StreamBase<IFilterAudioVolume>
{
public:
    explicit FilterAudioVolume(boost::intrusive_ptr<IStreamAudio> input) : m_input(input)
    {
        // Null input fails here, because every forwarding method dereferences m_input.
        if (!m_input)
            Fail("Volume filter without input");
    }

    long long GetDuration() const override { return m_input->GetDuration(); }
    long long GetPosition() override { return m_input->GetPosition(); }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }
    void RequestSeek(long long t, boost::intrusive_ptr<IStream> r) override { m_input->RequestSeek(t, r); }
    void DoSeek() override { m_input->DoSeek(); }
    bool GetSeekResult() override { return m_input->GetSeekResult(); }
    void ReleaseInternalData() override { m_input->ReleaseInternalData(); }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        return m_input->GetFormatCodec();
    }
    // Only the volume is kept. It is atomic so that Read on another thread sees a change without a
    // lock.
    void Initialize(const Property& settings) override { m_volume = Property2Settings(settings).volume; }
    Property GetSettings() const override
    {
        SettingsFilterAudioVolume s;
        s.volume = m_volume;
        return Settings2Property(s);
    }

    boost::intrusive_ptr<IDataAudio> Read() override
    {
        if (IsTerminated())
            return nullptr;
        boost::intrusive_ptr<IDataAudio> s = m_input->Read();
        // Loaded once, so one block is scaled by one factor. A factor of exactly 1 returns the
        // input block untouched and uncopied.
        const double factor = m_volume;
        if (!s || factor == 1.0)
            return s;
        // Scaled in place unless someone else still holds the block or its
        // samples; a copy keeps every plane.
        const AVFrame* in = s->GetFrame();
        if (s->GetRefCount() > 1 || (in->buf[0] && !av_frame_is_writable(const_cast<AVFrame*>(in))))
            s = DataAudioFF::Copy(*s);
        AVFrame* f = s->GetFrame();
        const AVSampleFormat fmt = static_cast<AVSampleFormat>(f->format);
        // A layout that reports no channels is treated as mono.
        const int channels = f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1;
        const bool planar = av_sample_fmt_is_planar(fmt);
        const int planes = planar ? channels : 1;
        // A planar block holds nb_samples per plane; a packed one holds nb_samples*channels in its
        // single plane. Stereo with 1024 samples gives 2 planes of 1024, or 1 plane of 2048.
        const std::size_t perPlane = static_cast<std::size_t>(f->nb_samples) * (planar ? 1 : channels);
        for (int i = 0; i < planes; ++i) {
            uint8_t* d = f->extended_data[i];
            // Planar formats map onto their packed twins, so S16P, S32P and FLTP share these
            // cases. Float samples are not clamped; any other format fails.
            switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_S16: ScaleSamples<int16_t>(d, perPlane, factor, -32768.0, 32767.0); break;
            case AV_SAMPLE_FMT_S32:
                ScaleSamples<int32_t>(d, perPlane, factor, -2147483648.0, 2147483647.0);
                break;
            case AV_SAMPLE_FMT_FLT: {
                float* p = reinterpret_cast<float*>(d);
                for (std::size_t k = 0; k < perPlane; ++k)
                    p[k] = static_cast<float>(p[k] * factor);
                break;
            }
            default: Fail("Volume filter: unsupported sample format");
            }
        }
        return s;
    }

private:
    boost::intrusive_ptr<IStreamAudio> m_input;
    std::atomic<double> m_volume{1.0};
};

// ---------------------------------------------------------------- mixer

class FilterAudioMixer : public Detail::StreamBase<IFilterAudioMixer>
{
public:
    // The length is the first input's, or 0 while there is none.
    long long GetDuration() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inputs.empty() ? 0 : m_inputs.front()->stream->GetDuration();
    }
    // Atomic, so it can be read without the mutex. Read and DoSeek update it.
    long long GetPosition() override { return m_position; }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }

    // Every input moves to the position; what they held back is dropped.
    void RequestSeek(long long t, boost::intrusive_ptr<IStream>) override { m_target = t; }
    // Under the lock, each input seeks to the stored target. Its ended, anchored and queue state
    // is cleared so that the next Read anchors it again at its first block after the seek.
    // m_nextStart is cleared so that the first block is not snapped onto the old time line. A
    // negative target reports position 0.
    void DoSeek() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& input : m_inputs) {
            input->stream->RequestSeek(m_target, nullptr);
            input->stream->DoSeek();
            input->ended = false;
            input->anchored = false;
            input->fifo.clear();
        }
        m_nextStart = -1;
        m_position = std::max(0LL, m_target.load());
    }
    bool GetSeekResult() override { return true; }

    // volume is in percent, and 100 leaves samples as they are. Each Input is heap-allocated so
    // its address survives growth of m_inputs.
    void AddInput(boost::intrusive_ptr<IStreamAudio> input, int volume) override
    {
        if (!input)
            Fail("Mixer input is null");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inputs.emplace_back(new Input());
        m_inputs.back()->stream = input;
        m_inputs.back()->volume = volume;
    }

    // The stream is copied under the lock and queried outside it. The description is the first
    // input's, with the sample format forced to 16-bit as Read produces.
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        boost::intrusive_ptr<IStreamAudio> first;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_inputs.empty())
                return nullptr;
            first = m_inputs.front()->stream;
        }
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> in = first->GetFormatCodec();
        if (!in)
            return in;
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> out = Zolvex::Conf::IFormatCodecAudio::Create();
        out->Load(in->GetProperty());
        out->SetSampleFormat(Zolvex::Conf::SAMPLE_FMT_S16);
        return out;
    }

    // The first input sets the pace and the time line: each of its blocks
    // is summed with what the other inputs hold for the same span of time.
    boost::intrusive_ptr<IDataAudio> Read() override
    {
        if (IsTerminated())
            return nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_inputs.empty())
            return nullptr;
        // Inputs live on the heap: AddInput from another thread while this
        // one waits in a read moves no input.
        Input& master = *m_inputs.front();
        // The stream is held by its own reference and the lock dropped for the read, so a blocking
        // read holds up neither AddInput nor the getters.
        boost::intrusive_ptr<IStreamAudio> masterStream = master.stream;
        lock.unlock();
        boost::intrusive_ptr<IDataAudio> block = masterStream->Read();
        lock.lock();
        if (!block)
            return nullptr;
        // A sample rate of 0 means no block has been read yet. The output format is fixed from
        // that first block and kept across seeks; later blocks in other formats are converted to
        // it.
        if (m_info.sampleRate == 0) {
            m_info = block->GetSampleInfo();
            m_info.format = Zolvex::Conf::SAMPLE_FMT_S16;
        }
        const int channels = m_info.GetChannels();
        // A reference into master.scratch, valid until the next ToOutput call on the master, which
        // only the next Read makes.
        const std::vector<int16_t>& mine = ToOutput(master, block);
        const int n = static_cast<int>(mine.size() / channels);
        // Example at 48000 Hz: a stamp of 21333 us gives 1023.98, which rounds to frame 1024. If
        // the last block ended at 1024 and this one rounded to 1023, start becomes 1024.
        long long start = FrameAt(block->GetTimestamp());
        // Stamps are whole microseconds: a block that starts within a frame
        // of where the last one ended follows on from it, so that the other
        // inputs lose or repeat no frame.
        if (m_nextStart >= 0 && std::llabs(start - m_nextStart) <= 1)
            start = m_nextStart;
        m_nextStart = start + n;
        // The sums are kept in 32 bits so that several inputs cannot overflow before the clamp.
        // Volume scaling truncates toward zero: 1001 at volume 50 gives 500.
        std::vector<int32_t> acc(mine.size());
        for (std::size_t i = 0; i < mine.size(); ++i)
            acc[i] = mine[i] * master.volume / 100;
        // The other inputs are added in the order they were added.
        for (std::size_t k = 1; k < m_inputs.size(); ++k)
            MixInput(*m_inputs[k], start, n, acc, lock);
        std::vector<int16_t> out(acc.size());
        for (std::size_t i = 0; i < acc.size(); ++i)
            out[i] = static_cast<int16_t>(std::max(-32768, std::min(32767, acc[i])));
        boost::intrusive_ptr<IDataAudio> result =
            DataAudioFF::CreateByBuffer(m_info, out.data(), out.size() * sizeof(int16_t));
        // The block's own stamp is kept. The snapped start only chooses which frames the other
        // inputs give.
        result->SetTimestamp(block->GetTimestamp());
        if (block->GetDuration() > 0)
            result->SetDuration(block->GetDuration());
        // The position is the end of the block just returned.
        m_position = block->GetTimestamp() + result->GetDuration();
        return result;
    }

private:
    struct Input
    {
        boost::intrusive_ptr<IStreamAudio> stream;
        int volume = 100;
        // Set when the input's read returns null; only a seek clears it.
        bool ended = false;
        // Set at the input's first block, whose stamp fixes fifoStart. Later blocks are appended
        // straight after, and their stamps are not consulted.
        bool anchored = false;
        long long fifoStart = 0;  // output frame index of fifo[0]
        std::vector<int16_t> fifo; // interleaved, output format
        // Holds the input's last block in the output format and is reused each time.
        std::vector<int16_t> scratch;
        // Created only when a block's format differs from the output's.
        std::unique_ptr<Detail::AudioConvert> convert;
    };

    // Microseconds to output frames, rounded to nearest: 1000000 us at 44100 Hz is frame 44100.
    long long FrameAt(long long us) const
    {
        return static_cast<long long>(std::llround(static_cast<double>(us) * m_info.sampleRate / 1e6));
    }

    // The block in the output format, in the input's scratch buffer.
    const std::vector<int16_t>& ToOutput(Input& input, const boost::intrusive_ptr<IDataAudio>& block)
    {
        // When the block's info compares equal to m_info, whose format is 16-bit, the samples are
        // copied straight from the first plane. Otherwise they go through the converter.
        const Zolvex::Conf::SampleInfo info = block->GetSampleInfo();
        const AVFrame* f = block->GetFrame();
        const int channels = m_info.GetChannels();
        input.scratch.clear();
        if (info == m_info) {
            const int16_t* p = reinterpret_cast<const int16_t*>(f->data[0]);
            input.scratch.assign(p, p + static_cast<std::size_t>(f->nb_samples) * channels);
            return input.scratch;
        }
        if (!input.convert)
            input.convert.reset(new Detail::AudioConvert());
        // Configured on every block from that block's own format, rate and channels, so an input
        // may change format between blocks.
        input.convert->Configure(static_cast<AVSampleFormat>(f->format), info.sampleRate, info.GetChannels(),
                                 AV_SAMPLE_FMT_S16, m_info.sampleRate, channels);
        std::vector<std::vector<uint8_t>> planes;
        // n is the converter's own frame count and may differ from the input's when the rate
        // changes; only n frames are taken.
        const int n = input.convert->Convert(f->extended_data, f->nb_samples, planes);
        const int16_t* p = reinterpret_cast<const int16_t*>(planes[0].data());
        input.scratch.assign(p, p + static_cast<std::size_t>(n) * channels);
        return input.scratch;
    }

    // Reads until the input is anchored and its queue reaches start+n, or until it ends, dropping
    // the lock around each read as Read does. It then adds the overlap [from, to). Example: start
    // 1000, n 1024, fifoStart 900 and 3000 frames queued give from 1000, to 2024, drop = 1124,
    // which leaves fifoStart at 2024.
    void MixInput(Input& input, long long start, int n, std::vector<int32_t>& acc,
                  std::unique_lock<std::mutex>& lock)
    {
        const int channels = m_info.GetChannels();
        while (!input.ended &&
               (!input.anchored || input.fifoStart + static_cast<long long>(input.fifo.size() / channels) < start + n)) {
            boost::intrusive_ptr<IStreamAudio> stream = input.stream;
            lock.unlock();
            boost::intrusive_ptr<IDataAudio> block = stream->Read();
            lock.lock();
            if (!block) {
                input.ended = true;
                break;
            }
            const std::vector<int16_t>& data = ToOutput(input, block);
            if (!input.anchored) {
                input.anchored = true;
                input.fifoStart = FrameAt(block->GetTimestamp());
            }
            input.fifo.insert(input.fifo.end(), data.begin(), data.end());
        }
        // An input that ended before giving any block adds nothing.
        if (!input.anchored)
            return;
        const long long have = static_cast<long long>(input.fifo.size() / channels);
        // An input that begins later than the block is added only from its first frame: fifoStart
        // 1500 mixes frames 1500 to 2023.
        const long long from = std::max(start, input.fifoStart);
        const long long to = std::min(start + n, input.fifoStart + have);
        for (long long f = from; f < to; ++f) {
            const int16_t* src = &input.fifo[static_cast<std::size_t>((f - input.fifoStart) * channels)];
            int32_t* dst = &acc[static_cast<std::size_t>((f - start) * channels)];
            for (int c = 0; c < channels; ++c)
                dst[c] += src[c] * input.volume / 100;
        }
        // Drop what lies before the end of this block.
        const long long drop = std::min(have, std::max(0LL, start + n - input.fifoStart));
        input.fifo.erase(input.fifo.begin(), input.fifo.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        input.fifoStart += drop;
    }

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Input>> m_inputs;
    Zolvex::Conf::SampleInfo m_info;
    std::atomic<long long> m_position{0};
    std::atomic<long long> m_target{0};
    long long m_nextStart = -1; // the frame after the first input's last block
};

} // namespace

// A missing key keeps the SettingsResizer default. Values are narrowed from 64 bits to int.
SettingsResizer IFilterResize::Property2Settings(const Property& p)
{
    SettingsResizer s;
    s.kind = static_cast<int>(ChildInt(p, "kind", s.kind));
    s.method = static_cast<int>(ChildInt(p, "method", s.method));
    s.width = static_cast<int>(ChildInt(p, "width", s.width));
    s.height = static_cast<int>(ChildInt(p, "height", s.height));
    s.aspectNum = static_cast<int>(ChildInt(p, "aspect_num", s.aspectNum));
    s.aspectDen = static_cast<int>(ChildInt(p, "aspect_den", s.aspectDen));
    s.pixelFormat = static_cast<AVPixelFormat>(ChildInt(p, "pix_fmt", s.pixelFormat));
    return s;
}

// All seven keys are written as 64-bit integers under the names Property2Settings reads, so a
// round trip keeps every field.
Property IFilterResize::Settings2Property(const SettingsResizer& s)
{
    Property p("resize");
    p.SetChildT<long long>("kind", s.kind);
    p.SetChildT<long long>("method", s.method);
    p.SetChildT<long long>("width", s.width);
    p.SetChildT<long long>("height", s.height);
    p.SetChildT<long long>("aspect_num", s.aspectNum);
    p.SetChildT<long long>("aspect_den", s.aspectDen);
    p.SetChildT<long long>("pix_fmt", s.pixelFormat);
    return p;
}

// Only "volume" is read; without it the default stays.
SettingsFilterAudioVolume IFilterAudioVolume::Property2Settings(const Property& p)
{
    SettingsFilterAudioVolume s;
    const Property::const_iterator it = p.FindChild("volume");
    if (it != p.end() && it->HasValue())
        s.volume = it->GetDouble();
    return s;
}

Property IFilterAudioVolume::Settings2Property(const SettingsFilterAudioVolume& s)
{
    Property p("audio_volume");
    p.SetChildT<double>("volume", s.volume);
    return p;
}

namespace Detail {

boost::intrusive_ptr<IFilterCutVideo> CreateFilterCutVideo(boost::intrusive_ptr<IStreamVideo> input);
boost::intrusive_ptr<IFilterCutAudio> CreateFilterCutAudio(boost::intrusive_ptr<IStreamAudio> input);
boost::intrusive_ptr<IStreamVideo> CreateFilterSpeed(boost::intrusive_ptr<IStreamVideo> input, double speed);
boost::intrusive_ptr<IStreamAudio> CreateFilterSpeed(boost::intrusive_ptr<IStreamAudio> input, double speed);
boost::intrusive_ptr<IStreamVideo> CreateFilterFrameRate(boost::intrusive_ptr<IStreamVideo> input,
                                                         boost::rational<long long> rate);
boost::intrusive_ptr<IStreamAudio> CreateGenerator(const SettingsAudioGenerator& settings);
boost::intrusive_ptr<IFilterEffectVideo> CreateFilterEffect(boost::intrusive_ptr<IStreamVideo> input);
boost::intrusive_ptr<ISmartMapVideo> CreateSmartMapVideo();
boost::intrusive_ptr<ISmartMapAudio> CreateSmartMapAudio();

// The name arguments are ignored. The resize, volume and mixer filters are built here; every other
// kind goes to its Detail creator.
class FilterFactory : public IFilterFactory, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    boost::intrusive_ptr<IFilterResize> CreateFilterResize(boost::intrusive_ptr<IStreamVideo> input,
                                                           const std::string&) override
    {
        return new FilterResize(input);
    }
    boost::intrusive_ptr<IFilterAudioVolume> CreateFilterAudioVolume(boost::intrusive_ptr<IStreamAudio> input,
                                                                     const std::string&) override
    {
        return new FilterAudioVolume(input);
    }
    boost::intrusive_ptr<IFilterAudioMixer> CreateFilterAudioMixer(const std::string&) override
    {
        return new FilterAudioMixer();
    }
    boost::intrusive_ptr<IFilterVideoStream> CreateFilterVideoStream(boost::intrusive_ptr<IStreamVideo> input,
                                                                     const std::string&) override
    {
        return Detail::CreateFilterVideoStream(input);
    }
    boost::intrusive_ptr<IFilterAudioConvert> CreateFilterAudioConvert(boost::intrusive_ptr<IStreamAudio> input,
                                                                       const std::string&) override
    {
        return Detail::CreateFilterAudioConvert(input);
    }
    boost::intrusive_ptr<IFilterCutVideo> CreateFilterCutVideo(boost::intrusive_ptr<IStreamVideo> input) override
    {
        return Detail::CreateFilterCutVideo(input);
    }
    boost::intrusive_ptr<IFilterCutAudio> CreateFilterCutAudio(boost::intrusive_ptr<IStreamAudio> input) override
    {
        return Detail::CreateFilterCutAudio(input);
    }
    boost::intrusive_ptr<IStreamVideo> CreateFilter(boost::intrusive_ptr<IStreamVideo> input,
                                                    const SettingsFilterSpeedUp& s, const std::string&) override
    {
        return Detail::CreateFilterSpeed(input, s.speedUp);
    }
    boost::intrusive_ptr<IStreamAudio> CreateFilter(boost::intrusive_ptr<IStreamAudio> input,
                                                    const SettingsFilterSpeedUp& s, const std::string&) override
    {
        return Detail::CreateFilterSpeed(input, s.speedUp);
    }
    boost::intrusive_ptr<IStreamVideo> CreateFilter(boost::intrusive_ptr<IStreamVideo> input,
                                                    const SettingsFilterFrameRate& s, const std::string&) override
    {
        return Detail::CreateFilterFrameRate(input, s.frameRate);
    }
    boost::intrusive_ptr<IStreamAudio> CreateFilter(boost::intrusive_ptr<IStreamAudio> input,
                                                    const SettingsFilterAudioVolume& s, const std::string&) override
    {
        // The settings reach the filter through a property round trip into Initialize, as for a
        // filter set up from a stored property.
        boost::intrusive_ptr<IFilterAudioVolume> f = new FilterAudioVolume(input);
        f->Initialize(IFilterAudioVolume::Settings2Property(s));
        return f;
    }
    boost::intrusive_ptr<IStreamAudio> CreateGenerator(const SettingsAudioGenerator& s, const std::string&) override
    {
        return Detail::CreateGenerator(s);
    }
    boost::intrusive_ptr<IFilterEffectVideo> CreateFilterEffect(boost::intrusive_ptr<IStreamVideo> input,
                                                                const std::string&) override
    {
        return Detail::CreateFilterEffect(input);
    }
    boost::intrusive_ptr<ISmartMapVideo> CreateSmartMapVideo(const std::string&) override
    {
        return Detail::CreateSmartMapVideo();
    }
    boost::intrusive_ptr<ISmartMapAudio> CreateSmartMapAudio(const std::string&) override
    {
        return Detail::CreateSmartMapAudio();
    }
};

boost::intrusive_ptr<IFilterFactory> CreateFilterFactory()
{
    return new FilterFactory();
}

} // namespace Detail

} // namespace Proc
} // namespace Zolvex
