// Synthetic streams for the conversion tests: a moving BGRA pattern with
// uneven, thinned time stamps and s16 sound, both optionally failing.
#pragma once

#include <Zolvex/Exception>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Interfaces/Stream>

#include <boost/throw_exception.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace Synthetic {

// Supplies the reference counting and turns every IStream member that the synthetic streams do not
// use into a no-op. Seeks are ignored, the position is always 0 and the stream never terminates.
template <class Interface>
class StreamBase : public Interface, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void Initialize(const Zolvex::Core::Property&) override {}
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(); }
    long long GetPosition() override { return 0; }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    void ReleaseInternalData() override {}
};

// A square moving over a gradient. Frame i is due at i / fps, a few
// milliseconds early or late; every `dropEvery`-th frame is left out, as a
// capture queue thins frames. Each frame lasts until the next one.
class Video : public StreamBase<Zolvex::Proc::IStreamVideo>
{
public:
    // All time stamps are worked out up front. For example, at 30 fps frame 1 is due at 33333 µs;
    // its jitter is (7919 % 5 - 2) * 1000, which is +2000, so it is stamped 35333. Jitter always
    // falls between -2 and +2 ms, and frame 0 is never jittered.
    Video(int width, int height, int fps, int frames, int dropEvery = 7)
        : m_width(width), m_height(height), m_fps(fps)
    {
        for (int i = 0; i < frames; ++i) {
            // The last frame is never dropped, so the stream always ends at the period after frame
            // frames - 1.
            if (dropEvery > 0 && i % dropEvery == dropEvery - 1 && i != frames - 1)
                continue;
            // Multiplies before dividing, so the truncation to whole microseconds happens once.
            const long long due = static_cast<long long>(i) * 1000000 / fps;
            const long long jitter = i == 0 ? 0 : ((i * 7919) % 5 - 2) * 1000;
            m_stamps.push_back(due + jitter);
        }
        // The last frame lasts one frame period.
        m_end = m_stamps.back() + 1000000 / fps;
    }

    // Throws on the read of frame `index` (counting delivered frames).
    int failAt = -1;
    // Sleeps until each frame's time stamp has come, as a live source does.
    bool realTime = false;
    // Called with each delivered time stamp.
    std::function<void(long long)> onFrame;

    long long InputDuration() const { return m_end; }
    int FrameCount() const { return static_cast<int>(m_stamps.size()); }
    long long GetDuration() const override { return m_end; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> c = Zolvex::Conf::IFormatCodecVideo::Create();
        c->InitByPixelAspect(m_width, m_height, 1, 1);
        c->SetFrameRate(m_fps, 1);
        c->SetPixelFormat(AV_PIX_FMT_BGRA);
        return c;
    }

    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> Read() override
    {
        // Keeps returning null after the last stamp.
        if (m_next >= m_stamps.size())
            return nullptr;
        // Counts delivered frames, not source positions. With dropEvery 7, failAt 6 fails on
        // source frame 7, because source frame 6 is dropped.
        if (failAt >= 0 && static_cast<int>(m_next) == failAt)
            BOOST_THROW_EXCEPTION(Zolvex::Exception() << Zolvex::TagDescription("Synthetic video failed"));
        const long long ts = m_stamps[m_next];
        // The clock starts at the first read, so a frame stamped ts arrives ts microseconds after
        // that read.
        if (realTime) {
            if (m_next == 0)
                m_start = std::chrono::steady_clock::now();
            std::this_thread::sleep_until(m_start + std::chrono::microseconds(ts));
        }
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> f =
            Zolvex::Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, m_width, m_height, 1, 1);
        // The row length is in pixels and may exceed the width, so the byte stride is taken from
        // the frame rather than from m_width.
        const int stride = f->GetRowLength() * 4;
        uint8_t* p = f->GetData();
        // The square moves one pixel per 10 ms horizontally and one per 20 ms vertically, wrapping
        // around. At 35333 µs it sits at (3, 1).
        const int sx = static_cast<int>((ts / 10000) % m_width), sy = static_cast<int>((ts / 20000) % m_height);
        for (int y = 0; y < m_height; ++y) {
            uint8_t* row = p + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < m_width; ++x) {
                // The square is an eighth of each side, for example 8 by 6 at 64 by 48. It is
                // clipped where it runs past the right or bottom edge.
                const bool square = x >= sx && x < sx + m_width / 8 && y >= sy && y < sy + m_height / 8;
                // Bytes are in B, G, R, A order. The square is blue and green at full level with
                // no red, on a gradient with red fixed at 128.
                row[4 * x + 0] = square ? 255 : static_cast<uint8_t>(x * 255 / m_width);
                row[4 * x + 1] = square ? 255 : static_cast<uint8_t>(y * 255 / m_height);
                row[4 * x + 2] = square ? 0 : 128;
                row[4 * x + 3] = 255;
            }
        }
        f->SetTimestamp(ts);
        // Each frame lasts until the next stamp, or until m_end for the last one, which is why
        // frames chain with no gap.
        f->SetDuration((m_next + 1 < m_stamps.size() ? m_stamps[m_next + 1] : m_end) - ts);
        ++m_next;
        if (onFrame)
            onFrame(ts);
        return f;
    }

private:
    int m_width, m_height, m_fps;
    std::vector<long long> m_stamps;
    long long m_end = 0;
    std::size_t m_next = 0;
    std::chrono::steady_clock::time_point m_start;
};

// Blocks of interleaved s16 sound, gap-free from time 0: a tone with a
// little noise, or a constant value.
class Audio : public StreamBase<Zolvex::Proc::IStreamAudio>
{
public:
    // For example, 44100 Hz for 60000000 µs gives 2646000 frames. The product is taken in long
    // long.
    Audio(int rate, int channels, long long durationUs, int blockFrames)
        : m_blockFrames(blockFrames), m_totalFrames(rate * durationUs / 1000000)
    {
        m_info.Init(Zolvex::Conf::SAMPLE_FMT_S16, rate, static_cast<Zolvex::Conf::ChannelLayout>(channels));
    }

    double frequency = 440.0;
    double amplitude = 12000.0;
    // When set, every sample holds this value.
    bool constant = false;
    int16_t value = 0;
    int failAt = -1;
    // Sleeps until each block's sound has been "recorded".
    bool realTime = false;
    // The first block's time stamp; the rest follow gap-free.
    long long startUs = 0;

    long long GetDuration() const override { return m_totalFrames * 1000000 / m_info.sampleRate; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> c = Zolvex::Conf::IFormatCodecAudio::Create();
        c->SetSampleFormat(m_info.format);
        c->SetSampleRate(m_info.sampleRate);
        c->SetChannelLayout(m_info.layout);
        return c;
    }

    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() override
    {
        if (m_done >= m_totalFrames)
            return nullptr;
        // Counts blocks, not sample frames.
        if (failAt >= 0 && m_blocks == failAt)
            BOOST_THROW_EXCEPTION(Zolvex::Exception() << Zolvex::TagDescription("Synthetic audio failed"));
        // Only the last block can be short. With 2646000 frames in blocks of 1024, 2583 full
        // blocks are followed by one of 1008.
        const int n = static_cast<int>(std::min<long long>(m_blockFrames, m_totalFrames - m_done));
        if (realTime) {
            if (m_blocks == 0)
                m_start = std::chrono::steady_clock::now();
            // Waits until the end of this block's sound, measured from the first read, so a block
            // only becomes available once its length of time has passed.
            std::this_thread::sleep_until(m_start +
                                          std::chrono::microseconds((m_done + n) * 1000000 / m_info.sampleRate));
        }
        const int ch = m_info.GetChannels();
        std::vector<int16_t> data(static_cast<std::size_t>(n) * ch);
        for (int i = 0; i < n; ++i) {
            const long long k = m_done + i;
            const double t = static_cast<double>(k) / m_info.sampleRate;
            // One step of a linear congruential generator per sample frame, shared by all
            // channels. Bits 16 and up give noise from -2000 to 2000.
            m_noise = m_noise * 1103515245u + 12345u;
            const double v = constant ? value
                                      : amplitude * std::sin(2 * M_PI * frequency * t) +
                                            static_cast<int>((m_noise >> 16) % 4001) - 2000;
            for (int c = 0; c < ch; ++c)
                data[static_cast<std::size_t>(i) * ch + c] = static_cast<int16_t>(v);
        }
        boost::intrusive_ptr<Zolvex::Proc::IDataAudio> s =
            Zolvex::Proc::DataAudioFF::CreateByBuffer(m_info, data.data(), data.size() * 2);
        // The stamp comes from the count of frames already delivered, so blocks are gap-free. The
        // third block of 1024 at 44100 Hz starts at 2048 * 1000000 / 44100, which is 46439 µs.
        s->SetTimestamp(startUs + m_done * 1000000 / m_info.sampleRate);
        m_done += n;
        ++m_blocks;
        return s;
    }

private:
    Zolvex::Conf::SampleInfo m_info;
    int m_blockFrames;
    long long m_totalFrames;
    long long m_done = 0;
    int m_blocks = 0;
    // A fixed seed makes the noise the same on every run.
    uint32_t m_noise = 1;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace Synthetic
