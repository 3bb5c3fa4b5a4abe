/*
 * Builds video and audio samples around FFmpeg frames. Each sample owns one AVFrame, allocated on
 * construction and freed on destruction, plus microsecond timestamp and duration fields. A video
 * frame can be allocated, zero-filled or copied from caller planes, or it can wrap another frame
 * by reference. An audio block can be made silent, deep-copied from another block or filled from a
 * byte buffer. Bad input throws a Zolvex exception with a description and the call stack, and
 * PayloadSize measures the bytes a frame really holds.
 */
#include <Zolvex/Exception>
#include <Zolvex/Proc/DataFF>

#include <boost/throw_exception.hpp>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace Zolvex {
namespace Proc {

namespace {

// Never returns: throws a Zolvex::Exception tagged with the message and the current call stack.
[[noreturn]] void Fail(const std::string& what)
{
    BOOST_THROW_EXCEPTION(Zolvex::Exception() << Zolvex::TagDescription(what)
                                              << Zolvex::TagCallStack(Zolvex::GetCallStack()));
}

// Owns one AVFrame and the time values shared by both sample kinds.
template <class Interface>
class FrameSample : public Interface, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FrameSample() : m_frame(av_frame_alloc())
    {
        // av_frame_alloc returns null when memory runs out, and throwing here lets every other
        // member use m_frame without a null check.
        if (!m_frame)
            throw std::bad_alloc();
    }
    // av_frame_free also unreferences the frame's buffers, so a sample made by Wrap gives up its
    // share of the source frame here.
    ~FrameSample() override { av_frame_free(&m_frame); }

    int64_t GetTimestamp() const override { return m_timestamp; }
    void SetTimestamp(int64_t us) override { m_timestamp = us; }
    int64_t GetDuration() const override { return m_duration; }
    void SetDuration(int64_t us) override { m_duration = us; }
    // Only the first plane; the other planes of planar formats are reachable through GetFrame.
    uint8_t* GetData() override { return m_frame->data[0]; }
    const uint8_t* GetData() const override { return m_frame->data[0]; }
    AVFrame* GetFrame() override { return m_frame; }
    const AVFrame* GetFrame() const override { return m_frame; }

protected:
    AVFrame* m_frame;
    // Both are in microseconds, as MakeAudio's duration calculation shows, and both stay zero
    // until a caller sets them.
    int64_t m_timestamp = 0;
    int64_t m_duration = 0;
};

class VideoSample : public FrameSample<IDataVideo>
{
public:
    std::size_t GetDataSize() const override
    {
        // Stride times rows of the first plane only, padding included: a 1920x1080 RGB24 frame
        // with a 5760-byte stride gives 6220800.
        return static_cast<std::size_t>(m_frame->linesize[0]) * m_frame->height;
    }
    int GetWidth() const override { return m_frame->width; }
    int GetHeight() const override { return m_frame->height; }
    // Gives the row length in pixels for packed whole-byte formats, so a 7680-byte stride in a
    // 32-bit format gives 7680 / 4 = 1920. Any other format returns the stride in bytes unchanged.
    int GetRowLength() const override
    {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(GetPixelFormat());
        // An unknown format yields zero bits, which takes the byte-stride path below, so d is
        // never dereferenced when it is null.
        const int bits = d ? av_get_bits_per_pixel(d) : 0;
        // Planar or sub-byte formats: the first plane's stride in bytes.
        if (bits <= 0 || bits % 8 || (d->flags & AV_PIX_FMT_FLAG_PLANAR))
            return m_frame->linesize[0];
        return m_frame->linesize[0] / (bits / 8);
    }
    AVPixelFormat GetPixelFormat() const override { return static_cast<AVPixelFormat>(m_frame->format); }
};

class AudioSample : public FrameSample<IDataAudio>
{
public:
    // Stores the info as given; MakeAudio or Copy sets the frame's format, rate and layout
    // separately.
    explicit AudioSample(const Zolvex::Conf::SampleInfo& info) : m_info(info) {}
    std::size_t GetDataSize() const override
    {
        // An alignment of 1 means no padding: 2 channels of 1024 16-bit samples give 4096 bytes.
        // For planar float stereo with 1024 samples, n is 8192 and the first plane is 8192 / 2 =
        // 4096.
        const int n = av_samples_get_buffer_size(nullptr, m_info.GetChannels(), m_frame->nb_samples,
                                                 static_cast<AVSampleFormat>(m_frame->format), 1);
        if (n <= 0)
            return 0;
        // Planar: the first plane only, as GetData gives.
        return av_sample_fmt_is_planar(static_cast<AVSampleFormat>(m_frame->format))
                   ? static_cast<std::size_t>(n) / m_info.GetChannels()
                   : static_cast<std::size_t>(n);
    }
    int GetFrameCount() const override { return m_frame->nb_samples; }
    Zolvex::Conf::SampleInfo GetSampleInfo() const override { return m_info; }

private:
    Zolvex::Conf::SampleInfo m_info;
};

// Checks the info, then builds a frame with the format, rate, a default layout for the channel
// count and count samples. The payload is allocated but not initialised, so each caller fills or
// silences it.
boost::intrusive_ptr<AudioSample> MakeAudio(const Zolvex::Conf::SampleInfo& info, int count)
{
    if (count < 0)
        Fail("Negative audio sample count");
    if (info.sampleRate <= 0 || info.GetChannels() <= 0)
        Fail("Invalid audio sample info");
    boost::intrusive_ptr<AudioSample> s(new AudioSample(info));
    AVFrame* f = s->GetFrame();
    f->format = Zolvex::Conf::SampleFormatFFMPEGFromZolvex(info.format);
    f->sample_rate = info.sampleRate;
    av_channel_layout_default(&f->ch_layout, info.GetChannels());
    f->nb_samples = count;
    // FFmpeg refuses empty buffers; an empty block has no payload.
    if (count > 0 && av_frame_get_buffer(f, 1) < 0)
        Fail("Can't allocate audio frame");
    // Duration in microseconds, truncated: 1024 samples at 44100 Hz give 1024000000 / 44100 =
    // 23219. The 64-bit cast keeps count * 1000000 from overflowing int.
    s->SetDuration(static_cast<int64_t>(count) * 1000000 / info.sampleRate);
    return s;
}

} // namespace

// Takes the same checks as Create, but leaves the allocated planes as the allocator returns them;
// av_image_check_size also rejects sizes whose byte count would overflow.
boost::intrusive_ptr<IDataVideo> DataVideoFF::Allocate(AVPixelFormat format, int width, int height,
                                                       int aspectNum, int aspectDen)
{
    if (width <= 0 || height <= 0 || av_image_check_size(width, height, 0, nullptr) < 0)
        Fail("Invalid video frame size");
    if (!av_pix_fmt_desc_get(format))
        Fail("Invalid pixel format");
    boost::intrusive_ptr<VideoSample> s(new VideoSample());
    AVFrame* f = s->GetFrame();
    f->format = format;
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = AVRational{aspectNum, aspectDen};
    // An alignment of 0 lets FFmpeg choose the stride alignment, so linesize may be larger than
    // width times bytes per pixel.
    if (av_frame_get_buffer(f, 0) < 0)
        Fail("Can't allocate video frame");
    return s;
}

// Shares the source's buffers by reference instead of copying pixels, and the buf[0] check admits
// only reference-counted frames. Timestamp and duration start at zero.
boost::intrusive_ptr<IDataVideo> DataVideoFF::Wrap(const AVFrame* frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || !frame->buf[0])
        Fail("Invalid video frame");
    boost::intrusive_ptr<VideoSample> s(new VideoSample());
    // A failed reference is reported as a memory failure.
    if (av_frame_ref(s->GetFrame(), frame) < 0)
        throw std::bad_alloc();
    return s;
}

boost::intrusive_ptr<IDataVideo> DataVideoFF::Create(AVPixelFormat format, int width, int height,
                                                     int aspectNum, int aspectDen,
                                                     const uint8_t* const planes[4],
                                                     const int linesizes[4])
{
    if (width <= 0 || height <= 0 || av_image_check_size(width, height, 0, nullptr) < 0)
        Fail("Invalid video frame size");
    if (!av_pix_fmt_desc_get(format))
        Fail("Invalid pixel format");
    boost::intrusive_ptr<VideoSample> s(new VideoSample());
    AVFrame* f = s->GetFrame();
    f->format = format;
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = AVRational{aspectNum, aspectDen};
    if (av_frame_get_buffer(f, 0) < 0)
        Fail("Can't allocate video frame");
    // With caller planes, the image is copied using both sets of strides. Without them, each
    // allocated buffer is set to zero bytes, padding included, and the loop stops at the first
    // empty buffer slot.
    if (planes && linesizes && planes[0]) {
        av_image_copy(f->data, f->linesize, const_cast<const uint8_t**>(planes), linesizes, format,
                      width, height);
    } else {
        for (int i = 0; i < 4 && f->buf[i]; ++i)
            std::memset(f->buf[i]->data, 0, f->buf[i]->size);
    }
    return s;
}

// Allocates through MakeAudio, then writes the sample format's silence value into every channel
// plane, so an empty block is returned without touching data.
boost::intrusive_ptr<IDataAudio> DataAudioFF::CreateBySampleCount(const Zolvex::Conf::SampleInfo& info,
                                                                  int count)
{
    boost::intrusive_ptr<AudioSample> s = MakeAudio(info, count);
    AVFrame* f = s->GetFrame();
    if (count > 0)
        av_samples_set_silence(f->extended_data, 0, count, info.GetChannels(),
                               static_cast<AVSampleFormat>(f->format));
    return s;
}

// Makes a deep copy: a new buffer holding block's samples, with its layout, timestamp and
// duration. The SampleInfo comes from block's own report, not from the frame. block must expose a
// frame, because from is dereferenced directly.
boost::intrusive_ptr<IDataAudio> DataAudioFF::Copy(const IDataAudio& block)
{
    const AVFrame* from = block.GetFrame();
    boost::intrusive_ptr<AudioSample> s(new AudioSample(block.GetSampleInfo()));
    AVFrame* f = s->GetFrame();
    f->format = from->format;
    f->sample_rate = from->sample_rate;
    f->nb_samples = from->nb_samples;
    if (av_channel_layout_copy(&f->ch_layout, &from->ch_layout) < 0)
        Fail("Can't copy an audio channel layout");
    // Copying runs only after allocation succeeds, and a block with no samples skips both steps.
    if (from->nb_samples > 0 && (av_frame_get_buffer(f, 1) < 0 || av_frame_copy(f, from) < 0))
        Fail("Can't copy an audio frame");
    s->SetTimestamp(block.GetTimestamp());
    s->SetDuration(block.GetDuration());
    return s;
}

// Reads data as whole frames of GetBytesPerFrame bytes: stereo 16-bit has 4 bytes per frame, so
// 4096 bytes make 1024 samples. Zero bytes give an empty block, and in that case null data is
// accepted.
boost::intrusive_ptr<IDataAudio> DataAudioFF::CreateByBuffer(const Zolvex::Conf::SampleInfo& info,
                                                             const void* data, std::size_t bytes)
{
    const int frameBytes = info.GetBytesPerFrame();
    if (frameBytes <= 0)
        Fail("Invalid audio sample info");
    if (bytes % frameBytes)
        Fail("Audio buffer is not a whole number of frames");
    if (bytes && !data)
        Fail("Null audio buffer");
    const int count = static_cast<int>(bytes / frameBytes);
    boost::intrusive_ptr<AudioSample> s = MakeAudio(info, count);
    AVFrame* f = s->GetFrame();
    if (count > 0) {
        const AVSampleFormat fmt = static_cast<AVSampleFormat>(f->format);
        const int channels = info.GetChannels();
        if (av_sample_fmt_is_planar(fmt)) {
            // Planar input is read as one run per channel: with 4096 bytes and two channels,
            // channel 0 is bytes 0 to 2047 and channel 1 is bytes 2048 to 4095.
            const std::size_t plane = bytes / channels;
            for (int c = 0; c < channels; ++c)
                std::memcpy(f->extended_data[c], static_cast<const uint8_t*>(data) + c * plane, plane);
        } else {
            std::memcpy(f->data[0], data, bytes);
        }
    }
    return s;
}

// Sums every video plane, or every audio channel, unlike GetDataSize, which covers the first plane
// only. A sample without a frame, or one whose sizes FFmpeg can't compute, falls back to
// GetDataSize.
std::size_t PayloadSize(const IData& sample)
{
    const AVFrame* f = sample.GetFrame();
    if (!f)
        return sample.GetDataSize();
    // A positive width and height mark a video frame; otherwise a frame that has samples is sized
    // as audio.
    if (f->width > 0 && f->height > 0) {
        ptrdiff_t lines[4];
        for (int i = 0; i < 4; ++i)
            lines[i] = std::abs(f->linesize[i]); // bottom-up rows take as much
        std::size_t planes[4] = {};
        // Each plane's size is its stride times its rows: YUV420P at 1920x1080 with strides 1920,
        // 960 and 960 totals 2073600 + 518400 + 518400 = 3110400. Unused planes stay zero.
        if (av_image_fill_plane_sizes(planes, static_cast<AVPixelFormat>(f->format), f->height, lines) >= 0)
            return planes[0] + planes[1] + planes[2] + planes[3];
    } else if (f->nb_samples > 0) {
        // With an unset layout, the max counts one channel instead of zero.
        const int n = av_samples_get_buffer_size(nullptr, std::max(1, f->ch_layout.nb_channels), f->nb_samples,
                                                 static_cast<AVSampleFormat>(f->format), 1);
        if (n > 0)
            return static_cast<std::size_t>(n);
    }
    return sample.GetDataSize();
}

} // namespace Proc
} // namespace Zolvex
