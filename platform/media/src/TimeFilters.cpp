// Filters that change a stream's time line: cut, speed, frame rate, and the
// silent generator. Each passes seeks on, mapped into its input's time.
#include "AudioConvert.h"
#include "ConvertedAudio.h"
#include "Internal.h"

#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Filters>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zolvex {
namespace Proc {
namespace Detail {

namespace {

// Interleaved frames [offset, offset + count) of a block, stamped at.
boost::intrusive_ptr<IDataAudio> SliceAudio(const IDataAudio& block, int offset, int count, long long at)
{
    // Blocks are interleaved, so frame `offset` starts `offset * bpf` bytes into the data.
    const Zolvex::Conf::SampleInfo info = block.GetSampleInfo();
    const int bpf = info.GetBytesPerFrame();
    boost::intrusive_ptr<IDataAudio> out =
        DataAudioFF::CreateByBuffer(info, block.GetData() + static_cast<std::size_t>(offset) * bpf,
                                    static_cast<std::size_t>(count) * bpf);
    out->SetTimestamp(at);
    // Truncated to whole microseconds: 480 frames at 48000 Hz give 10000 us.
    out->SetDuration(static_cast<long long>(count) * 1000000 / info.sampleRate);
    return out;
}

template <class Interface, class Input>
class TimeFilter : public FilterBase<Interface, Input>
{
public:
    explicit TimeFilter(boost::intrusive_ptr<Input> input)
        : FilterBase<Interface, Input>(std::move(input), "Filter without input")
    {
    }
    // Only records the target, in this filter's time. The DoSeek of each subclass maps it into the
    // input's time and seeks the input there, so the initiator is not used.
    void RequestSeek(long long position, boost::intrusive_ptr<IStream>) override { this->m_target = position; }
    bool GetSeekResult() override { return true; }
};

// ---------------------------------------------------------------- cut

template <class Interface, class Input>
class CutBase : public TimeFilter<Interface, Input>
{
public:
    typedef decltype(std::declval<Input&>().Read()) Sample;

    using TimeFilter<Interface, Input>::TimeFilter;

    // The span bounds any cut: begin is raised to 0 and end to at least begin. Clamp then pulls
    // the current cut inside the new span.
    void SetSpan(long long begin, long long end) override
    {
        m_spanBegin = std::max(0LL, begin);
        m_spanEnd = std::max(m_spanBegin, end);
        Clamp();
    }
    // A new cut starts reading from its beginning. Clearing m_sought makes the next Read seek the
    // input to m_begin.
    void SetCut(long long begin, long long end) override
    {
        m_begin = std::max(0LL, begin);
        m_end = std::max(m_begin, end);
        Clamp();
        this->m_target = 0;
        m_sought = false;
    }
    long long GetDuration() const override
    {
        // The cut is bounded by the input's length. A cut from 2 s to 10 s on a 6 s input lasts 4
        // s, and a cut starting past the input's end lasts 0.
        const long long end = std::min(m_end, this->m_input->GetDuration());
        return std::max(0LL, end - m_begin);
    }
    void DoSeek() override
    {
        // The position is clamped to [0, duration]. The input is not touched here: Prepare seeks
        // it at the next Read.
        this->m_position = std::max(0LL, std::min(this->m_target, GetDuration()));
        m_sought = false;
    }
    Sample Read() override
    {
        if (this->IsTerminated())
            return nullptr;
        Prepare();
        const long long length = GetDuration();
        for (;;) {
            if (this->m_position >= length)
                return nullptr;
            Sample sample = this->m_input->Read();
            if (!sample)
                return nullptr;
            // Trim decides per sample. False reads on, and true returns the sample, which may be
            // null to end the cut.
            if (Trim(sample, length))
                return sample;
        }
    }

protected:
    // Fits an input sample into the cut (`length` long) at the position:
    // false to pass it over, else true with what to hand out (null: the
    // cut ends).
    virtual bool Trim(Sample& sample, long long length) = 0;

    void Clamp()
    {
        // Keeps the cut inside the span. With a span of 1 s to 5 s, a cut of 0 to 8 s becomes 1 s
        // to 5 s. A cut starting after the span ends gets end equal to begin, so its length is 0.
        m_begin = std::max(m_begin, m_spanBegin);
        m_end = std::max(m_begin, std::min(m_end, m_spanEnd));
    }
    // Moves the input to the current position before the first read.
    void Prepare()
    {
        if (m_sought)
            return;
        // The cut's position is shifted by m_begin into the input's time.
        this->m_input->RequestSeek(m_begin + this->m_position, nullptr);
        this->m_input->DoSeek();
        m_sought = true;
    }

    long long m_spanBegin = 0, m_spanEnd = 86400000000LL;
    long long m_begin = 0, m_end = 86400000000LL;
    bool m_sought = false;
};

class FilterCutVideo : public CutBase<IFilterCutVideo, IStreamVideo>
{
public:
    using CutBase::CutBase;

private:
    bool Trim(Sample& f, long long length) override
    {
        long long start = f->GetTimestamp() - m_begin;
        // A frame without duration counts as 1 us long, so a frame stamped exactly at the position
        // is not passed over.
        long long end = start + std::max<long long>(1, f->GetDuration());
        // Frames that end at or before the position come before it, as after a seek to a key
        // frame, and are passed over.
        if (end <= m_position)
            return false;
        start = std::max(start, m_position);
        end = std::min(end, length);
        // Nothing of the frame lies before the cut's length, so null ends the stream.
        if (end <= start) {
            f = nullptr;
            return true;
        }
        f->SetTimestamp(start);
        f->SetDuration(end - start);
        m_position = end;
        return true;
    }
};

class FilterCutAudio : public CutBase<IFilterCutAudio, IStreamAudio>
{
public:
    using CutBase::CutBase;

private:
    bool Trim(Sample& b, long long length) override
    {
        const int rate = b->GetSampleInfo().sampleRate;
        const int frames = b->GetFrameCount();
        if (rate <= 0 || frames <= 0)
            return false;
        const long long start = b->GetTimestamp() - m_begin;
        // Sample frames of this block before the position and past the end.
        const long long skip = std::max(0LL, (m_position - start) * rate / 1000000);
        const long long keep = std::min<long long>(frames - skip, (length - start) * rate / 1000000 - skip);
        if (skip >= frames)
            return false;
        // The cut ends inside or before this block. The position is set to the length so later
        // reads return null at once.
        if (keep <= 0) {
            m_position = length;
            b = nullptr;
            return true;
        }
        const long long at = start + skip * 1000000 / rate;
        // Copies only a partial block; a whole block is restamped as it is.
        if (skip != 0 || keep != frames)
            b = SliceAudio(*b, int(skip), int(keep), at);
        b->SetTimestamp(at);
        b->SetDuration(keep * 1000000 / rate);
        m_position = at + b->GetDuration();
        return true;
    }
};

// ---------------------------------------------------------------- speed

// The input's time divided by the speed.
template <class Stream>
class SpeedBase : public TimeFilter<Stream, Stream>
{
public:
    SpeedBase(boost::intrusive_ptr<Stream> input, double speed)
        : TimeFilter<Stream, Stream>(std::move(input)), m_speed(speed)
    {
        // The negated comparison also rejects NaN. Zero, negative and infinite speeds fail as
        // well.
        if (!(m_speed > 0) || !std::isfinite(m_speed))
            Fail("Speed must be positive");
    }
    // Example: a 10 s input at speed 2 lasts 5 s.
    long long GetDuration() const override { return std::llround(this->m_input->GetDuration() / m_speed); }
    void DoSeek() override
    {
        this->m_position = std::max(0LL, this->m_target);
        // The output position times the speed is the input's time. A seek to 3 s at speed 2 seeks
        // the input to 6 s.
        this->m_input->RequestSeek(std::llround(this->m_position * m_speed), nullptr);
        this->m_input->DoSeek();
    }

protected:
    double m_speed;
};

class FilterSpeedVideo : public SpeedBase<IStreamVideo>
{
public:
    using SpeedBase::SpeedBase;

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        boost::intrusive_ptr<IDataVideo> f = NextInput();
        if (!f)
            return f;
        const long long start = std::llround(f->GetTimestamp() / m_speed);
        // The end is rounded on its own, not taken as start plus a rounded duration, so
        // consecutive frames join without gaps. The duration is at least 1 us.
        const long long end = std::llround((f->GetTimestamp() + f->GetDuration()) / m_speed);
        f->SetTimestamp(start);
        f->SetDuration(std::max(1LL, end - start));
        m_position = start + f->GetDuration();
        return f;
    }
};

// Sound is resampled as if it were recorded at rate x speed: shorter and
// higher when faster.
class FilterSpeedAudio : public SpeedBase<IStreamAudio>
{
public:
    using SpeedBase::SpeedBase;

    void DoSeek() override
    {
        SpeedBase::DoSeek();
        // The buffered output and the resampler from before the seek are dropped, so no sound from
        // the old position follows the seek.
        m_converted.Restart();
        m_convert.reset();
    }
    boost::intrusive_ptr<IDataAudio> Read() override
    {
        for (;;) {
            boost::intrusive_ptr<IDataAudio> in = NextInput();
            if (!in)
                return nullptr;
            const Zolvex::Conf::SampleInfo info = in->GetSampleInfo();
            const AVFrame* f = in->GetFrame();
            // The block is declared to run at rate x speed and is resampled to its real rate. At
            // 48000 Hz and speed 1.5 it is taken as 72000 Hz, so it yields two thirds as many
            // frames. The rate is at least 1.
            const int fromRate = std::max(1, static_cast<int>(std::lround(info.sampleRate * m_speed)));
            if (!m_convert)
                m_convert.reset(new AudioConvert());
            const AVSampleFormat fmt = SampleFormatFFMPEGFromZolvex(info.format);
            m_convert->Configure(static_cast<AVSampleFormat>(f->format), fromRate, info.GetChannels(), fmt,
                                 info.sampleRate, info.GetChannels());
            // The stamp is moved into output time, matching the frames the converter gives back.
            const int n = m_converted.Convert(*m_convert, f, std::llround(in->GetTimestamp() / m_speed));
            if (n <= 0)
                continue;
            // Output keeps the input block's format and rate; only the frame count changes.
            return m_converted.Next(info, n, m_position);
        }
    }

private:
    std::unique_ptr<AudioConvert> m_convert;
    ConvertedAudio m_converted;
};

// ---------------------------------------------------------------- frame rate

// Frame k is stamped k / rate and shows the latest input frame at that time.
class FilterFrameRate : public TimeFilter<IStreamVideo, IStreamVideo>
{
public:
    FilterFrameRate(boost::intrusive_ptr<IStreamVideo> input, boost::rational<long long> rate)
        : TimeFilter(std::move(input)), m_rate(rate)
    {
        // A rate of 0 or below fails; the rational's own checks cover a zero denominator.
        if (m_rate <= 0)
            Fail("Frame rate must be positive");
    }
    long long GetDuration() const override { return m_input->GetDuration(); }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> out = Zolvex::Conf::IFormatCodecVideo::Create();
        if (in)
            out->Load(in->GetProperty());
        // Numerator and denominator are narrowed to int for the codec description.
        out->SetFrameRate(static_cast<int>(m_rate.numerator()), static_cast<int>(m_rate.denominator()));
        return out;
    }
    void DoSeek() override
    {
        // The index of the first output frame at or after the target. At 25 fps, 1000000 us gives
        // 25.0 and frame 25, while 1010000 us gives 25.25 and frame 26. The small epsilon keeps an
        // exact multiple from rounding up to the next frame through floating-point error.
        m_index = static_cast<long long>(std::ceil(static_cast<double>(std::max(0LL, m_target)) *
                                                   m_rate.numerator() / m_rate.denominator() / 1e6 - 1e-9));
        m_position = At(m_index);
        // The input is sought to the output frame's time, and both held frames are dropped, so the
        // first Read refills them from there.
        m_input->RequestSeek(m_position, nullptr);
        m_input->DoSeek();
        m_current.reset();
        m_next.reset();
        m_ended = false;
    }
    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        const long long t = At(m_index);
        const long long duration = GetDuration();
        if (t >= duration)
            return nullptr;
        if (!m_current)
            m_current = m_input->Read();
        if (!m_current)
            return nullptr;
        for (;;) {
            // m_ended stops further reads once the input has returned null; the last frame then
            // repeats until the duration is reached.
            if (!m_next && !m_ended) {
                m_next = m_input->Read();
                m_ended = !m_next;
            }
            // Advances while the next frame starts at or before t, so m_current is the latest
            // input frame shown at t.
            if (!m_next || m_next->GetTimestamp() > t)
                break;
            m_current = m_next;
            m_next.reset();
        }
        // Each output wraps the current input frame, so input frames repeat when the rate is
        // higher than theirs and are skipped when it is lower.
        boost::intrusive_ptr<IDataVideo> out = DataVideoFF::Wrap(m_current->GetFrame());
        // The last frame is cut short at the input's duration; every frame lasts at least 1 us.
        const long long end = std::min(At(m_index + 1), duration);
        out->SetTimestamp(t);
        out->SetDuration(std::max(1LL, end - t));
        ++m_index;
        m_position = end;
        return out;
    }

private:
    long long At(long long index) const
    {
        // Computed from the index each time, so rounding does not add up over frames. At
        // 30000/1001 fps, frame 1 is at 1001000000 / 30000 = 33366 us, truncated.
        return index * 1000000 * m_rate.denominator() / m_rate.numerator();
    }

    boost::rational<long long> m_rate;
    long long m_index = 0;
    boost::intrusive_ptr<IDataVideo> m_current, m_next;
    bool m_ended = false;
};

// ---------------------------------------------------------------- generator

class AudioGenerator : public StreamBase<IStreamAudio>
{
public:
    explicit AudioGenerator(const SettingsAudioGenerator& s) : m_settings(s)
    {
        m_info.Init(s.sampleFormat, s.sampleRate, s.channelLayout);
        // The sample info is built before the check, so the bytes per frame checked are those of
        // the given format and layout.
        if (s.duration <= 0 || s.frameSize <= 0 || m_info.GetBytesPerFrame() <= 0 || s.sampleRate <= 0)
            Fail("Invalid generator settings");
        // The total is truncated to whole frames: 2.5 s at 44100 Hz gives 110250 frames.
        m_total = FrameAt(s.duration);
    }
    long long GetDuration() const override { return m_settings.duration; }
    long long GetPosition() override { return TimeAt(m_frame); }
    void RequestSeek(long long position, boost::intrusive_ptr<IStream>) override { m_target = position; }
    // Seeks are clamped to [0, end]; a seek past the end makes the next Read return null.
    void DoSeek() override { m_frame = std::min(m_total, FrameAt(std::max(0LL, m_target))); }
    bool GetSeekResult() override { return true; }
    void ReleaseInternalData() override {}
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> c = Zolvex::Conf::IFormatCodecAudio::Create();
        c->SetSampleFormat(m_info.format);
        c->SetSampleRate(m_info.sampleRate);
        c->SetChannelLayout(m_info.layout);
        return c;
    }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<IDataAudio> Read() override
    {
        if (IsTerminated() || m_frame >= m_total)
            return nullptr;
        // Blocks hold frameSize frames, and the last holds what remains. With 110250 frames and
        // frameSize 1024 that is 682.
        const int n = static_cast<int>(std::min<long long>(m_settings.frameSize, m_total - m_frame));
        boost::intrusive_ptr<IDataAudio> out = DataAudioFF::CreateBySampleCount(m_info, n);
        out->SetTimestamp(TimeAt(m_frame));
        m_frame += n;
        // The duration is the difference of two rounded times, so block stamps join without drift.
        out->SetDuration(TimeAt(m_frame) - out->GetTimestamp());
        return out;
    }

private:
    // Both conversions truncate toward zero in integer arithmetic; sampleRate is checked positive
    // in the constructor.
    long long FrameAt(long long us) const { return us * m_info.sampleRate / 1000000; }
    long long TimeAt(long long frame) const { return frame * 1000000 / m_info.sampleRate; }

    SettingsAudioGenerator m_settings;
    Zolvex::Conf::SampleInfo m_info;
    long long m_total = 0;
    long long m_frame = 0;
    long long m_target = 0;
};

} // namespace

boost::intrusive_ptr<IFilterCutVideo> CreateFilterCutVideo(boost::intrusive_ptr<IStreamVideo> input)
{
    return new FilterCutVideo(std::move(input));
}
boost::intrusive_ptr<IFilterCutAudio> CreateFilterCutAudio(boost::intrusive_ptr<IStreamAudio> input)
{
    return new FilterCutAudio(std::move(input));
}
// The overloads pick the video or audio speed filter by the input's type.
boost::intrusive_ptr<IStreamVideo> CreateFilterSpeed(boost::intrusive_ptr<IStreamVideo> input, double speed)
{
    return new FilterSpeedVideo(std::move(input), speed);
}
boost::intrusive_ptr<IStreamAudio> CreateFilterSpeed(boost::intrusive_ptr<IStreamAudio> input, double speed)
{
    return new FilterSpeedAudio(std::move(input), speed);
}
boost::intrusive_ptr<IStreamVideo> CreateFilterFrameRate(boost::intrusive_ptr<IStreamVideo> input,
                                                         boost::rational<long long> rate)
{
    return new FilterFrameRate(std::move(input), rate);
}
boost::intrusive_ptr<IStreamAudio> CreateGenerator(const SettingsAudioGenerator& settings)
{
    return new AudioGenerator(settings);
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
