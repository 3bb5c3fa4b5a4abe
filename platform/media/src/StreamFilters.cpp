/*
 * Wraps a video or audio stream in a filter that reads from it and passes seeks through. A seek
 * runs in two steps: RequestSeek forwards the position to the input and records it, then DoSeek
 * seeks the input, calls Reset so the filter drops what it held, and restarts the position at the
 * target. The video filter reads one frame ahead. That way each frame's duration can reach the
 * next frame's stamp, and frames whose stamps do not rise are passed over. The audio filter hands
 * blocks on untouched when they already match the output format, and otherwise sends them through
 * an AudioConvert and a ConvertedAudio buffer. The output format may be set while reading goes on,
 * under a mutex.
 */
#include "AudioConvert.h"
#include "ConvertedAudio.h"
#include "Internal.h"

#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/Filters>

#include <mutex>

namespace Zolvex {
namespace Proc {

namespace {

// Seeks reach the input; the filter forgets what it held back.
template <class Interface, class Input>
class PassSeek : public Detail::FilterBase<Interface, Input>
{
    typedef Detail::FilterBase<Interface, Input> Base;

public:
    explicit PassSeek(boost::intrusive_ptr<Input> input) : Base(std::move(input), "Stream filter without input") {}
    long long GetDuration() const override { return m_input->GetDuration(); }
    void RequestSeek(long long position, boost::intrusive_ptr<IStream> initiator) override
    {
        m_input->RequestSeek(position, initiator);
        m_target = position;
    }
    void DoSeek() override
    {
        m_input->DoSeek();
        Reset();
        // Negative targets are recorded as they are but the position starts at 0.
        m_position = std::max(0LL, m_target);
    }
    bool GetSeekResult() override { return m_input->GetSeekResult(); }

protected:
    virtual void Reset() = 0;

    using Base::m_input;
    using Base::m_position;
    using Base::m_target;
};

class FilterVideoStream : public PassSeek<IFilterVideoStream, IStreamVideo>
{
public:
    using PassSeek::PassSeek;

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        // The held look-ahead frame goes first. Otherwise the next frame stamped after the last
        // one handed out is read. After Reset m_last is -1, so frames stamped below 0 are passed
        // over.
        boost::intrusive_ptr<IDataVideo> current = m_next ? m_next : NextAfter(m_last);
        m_next.reset();
        if (!current)
            return nullptr;
        // The frame after this one fixes its duration. The last frame of the stream has no
        // follower and keeps its own duration.
        m_next = NextAfter(current->GetTimestamp());
        if (m_next)
            current->SetDuration(m_next->GetTimestamp() - current->GetTimestamp());
        m_last = current->GetTimestamp();
        m_position = current->GetTimestamp() + current->GetDuration();
        return current;
    }

private:
    void Reset() override
    {
        m_next.reset();
        m_last = -1;
    }

    boost::intrusive_ptr<IDataVideo> NextAfter(long long stamp)
    {
        for (;;) {
            boost::intrusive_ptr<IDataVideo> f = m_input->Read();
            if (!f || f->GetTimestamp() > stamp)
                return f;
        }
    }

    boost::intrusive_ptr<IDataVideo> m_next;
    long long m_last = -1;
};

class FilterAudioConvert : public PassSeek<IFilterAudioConvert, IStreamAudio>
{
public:
    using PassSeek::PassSeek;

    void SetOutput(const Zolvex::Conf::SampleInfo& info) override
    {
        // The format is checked before the lock is taken, so an invalid one throws and leaves the
        // previous output in place.
        if (info.sampleRate <= 0 || info.GetChannels() <= 0 || info.format == Zolvex::Conf::SAMPLE_FMT_NONE)
            Detail::Fail("Invalid audio output format");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output = info;
        m_set = true;
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> in = m_input->GetFormatCodec();
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> out = Zolvex::Conf::IFormatCodecAudio::Create();
        // Starts from the input's description, bitrate and codec id included, and overwrites only
        // the sample format, rate and layout. While no output is set these come back as the
        // input's own.
        if (in)
            out->Load(in->GetProperty());
        const Zolvex::Conf::SampleInfo info = Output(in ? in->GetSampleInfo() : Zolvex::Conf::SampleInfo());
        out->SetSampleFormat(info.format);
        out->SetSampleRate(info.sampleRate);
        out->SetChannelLayout(info.layout);
        return out;
    }

    boost::intrusive_ptr<IDataAudio> Read() override
    {
        for (;;) {
            boost::intrusive_ptr<IDataAudio> in = NextInput();
            if (!in)
                return nullptr;
            const Zolvex::Conf::SampleInfo from = in->GetSampleInfo();
            const Zolvex::Conf::SampleInfo to = Output(from);
            // A block already in the output format passes untouched only while m_converted has not
            // started. Once it has, matching blocks go through the converter too, after what it
            // already holds.
            if (from == to && !m_converted.Started()) {
                m_position = in->GetTimestamp() + in->GetDuration();
                return in;
            }
            const AVFrame* f = in->GetFrame();
            m_convert.Configure(static_cast<AVSampleFormat>(f->format), from.sampleRate, from.GetChannels(),
                                Zolvex::Conf::SampleFormatFFMPEGFromZolvex(to.format), to.sampleRate,
                                to.GetChannels());
            const int n = m_converted.Convert(m_convert, f, in->GetTimestamp());
            // The converter handed nothing out for this block, so the next input block is read.
            if (n <= 0)
                continue;
            return m_converted.Next(to, n, m_position);
        }
    }

private:
    Zolvex::Conf::SampleInfo Output(const Zolvex::Conf::SampleInfo& in) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Until SetOutput is called, each block's own format is the output, so every block passes
        // through unconverted.
        return m_set ? m_output : in;
    }
    void Reset() override { m_converted.Restart(); }

    mutable std::mutex m_mutex;
    Zolvex::Conf::SampleInfo m_output;
    bool m_set = false;
    Detail::AudioConvert m_convert;
    Detail::ConvertedAudio m_converted;
};

} // namespace

namespace Detail {

boost::intrusive_ptr<IFilterVideoStream> CreateFilterVideoStream(boost::intrusive_ptr<IStreamVideo> input)
{
    return new FilterVideoStream(std::move(input));
}

boost::intrusive_ptr<IFilterAudioConvert> CreateFilterAudioConvert(boost::intrusive_ptr<IStreamAudio> input)
{
    return new FilterAudioConvert(std::move(input));
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
