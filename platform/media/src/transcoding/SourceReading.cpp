#include "SourceReading.h"

#include "../Internal.h"

#include <Zolvex/Proc/DataFF>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zolvex {
namespace Proc {
namespace Transcoding {

using Detail::Fail;

namespace {
// Longer than two sound packets of any codec the recorder writes.
const long long kSoundPreroll = 200000;
} // namespace

void PositionTracks(const std::vector<boost::intrusive_ptr<IStreamRaw>>& tracks, long long us)
{
    // Each seek makes its track one of those read together; the last one
    // places the demuxer for all of them.
    for (const boost::intrusive_ptr<IStreamRaw>& t : tracks)
        t->Seek(us > 0 ? std::max(0LL, us - kSoundPreroll) : 0);
}

long long FindKeyFrameAtOrBefore(const std::string& path, int track, long long us)
{
    if (us <= 0)
        return std::max(0LL, us);
    // The last key frame at or before `us` among what the track reads on.
    auto scan = [&](IStreamRaw& raw) {
        const AVRational tb = raw.GetTimeBase();
        long long best = AV_NOPTS_VALUE;
        for (PacketPtr p = raw.ReadPacket(); p; p = raw.ReadPacket()) {
            const long long pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (pts == AV_NOPTS_VALUE)
                continue;
            const long long t = av_rescale_q(pts - raw.GetStartPts(), tb, AVRational{1, AV_TIME_BASE});
            if (t > us)
                break;
            if (p->flags & AV_PKT_FLAG_KEY)
                best = t;
        }
        return best;
    };
    boost::intrusive_ptr<IStreamRaw> seeked = ClientAPI::OpenSource(ioPath(path))->GetStream(track);
    long long best = seeked->Seek(us) ? scan(*seeked) : AV_NOPTS_VALUE;
    if (best == AV_NOPTS_VALUE) {
        // The demuxer landed past `us` or can't seek: read from the start.
        boost::intrusive_ptr<IStreamRaw> whole = ClientAPI::OpenSource(ioPath(path))->GetStream(track);
        best = scan(*whole);
    }
    return best != AV_NOPTS_VALUE ? best : us;
}

namespace {

template <class Interface>
class CutBase : public Detail::StreamBase<Interface>
{
public:
    CutBase(boost::intrusive_ptr<Interface> input, const CutRange& range) : m_input(input), m_range(range)
    {
        if (!m_input)
            Fail("Cut without an input");
    }
    long long GetDuration() const override { return m_range.duration; }
    long long GetPosition() override { return m_position; }
    boost::intrusive_ptr<IData> ReadStream() override { return this->Read(); }

protected:
    boost::intrusive_ptr<Interface> m_input;
    CutRange m_range;
    long long m_position = 0;
};

class CutVideo : public CutBase<IStreamVideo>
{
public:
    CutVideo(boost::intrusive_ptr<IStreamVideo> input, const CutRange& range, long long fpsNum, long long fpsDen)
        : CutBase(input, range), m_fpsNum(fpsNum), m_fpsDen(fpsDen > 0 ? fpsDen : 1)
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        if (in && in->GetFrameRateNum() > 0 && in->GetFrameRateDen() > 0)
            m_frameLength = av_rescale(AV_TIME_BASE, in->GetFrameRateDen(), in->GetFrameRateNum());
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> out = Zolvex::Conf::IFormatCodecVideo::Create();
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> in = m_input->GetFormatCodec();
        if (in)
            out->Load(in->GetProperty());
        if (m_fpsNum > 0)
            out->SetFrameRate(static_cast<int>(m_fpsNum), static_cast<int>(m_fpsDen));
        return out;
    }

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        return m_fpsNum > 0 ? ReadAtRate() : ReadAsIs();
    }

private:
    struct Timed
    {
        boost::intrusive_ptr<IDataVideo> frame;
        long long time = 0; // output microseconds
    };

    bool NextInRange(Timed& out)
    {
        for (;;) {
            boost::intrusive_ptr<IDataVideo> f = m_input->Read();
            if (!f)
                return false;
            const long long t = f->GetTimestamp();
            const long long length = f->GetDuration() > 0 ? f->GetDuration() : m_frameLength;
            if (m_range.end >= 0 && t >= m_range.end)
                return false;
            // A frame still showing at the start is the output's first.
            if (t + length <= m_range.start)
                continue;
            out.frame = f;
            out.time = std::max(0LL, t - m_range.start);
            return true;
        }
    }

    long long End() const
    {
        return m_range.end >= 0 ? m_range.end - m_range.start : std::max(m_range.duration, m_position);
    }

    boost::intrusive_ptr<IDataVideo> Emit(const boost::intrusive_ptr<IDataVideo>& f, long long time, long long length)
    {
        f->SetTimestamp(time);
        f->SetDuration(std::max(1LL, length));
        m_position = time + length;
        return f;
    }

    boost::intrusive_ptr<IDataVideo> ReadAsIs()
    {
        if (!m_pending.frame && !m_ended && !NextInRange(m_pending))
            m_ended = true;
        if (!m_pending.frame)
            return nullptr;
        Timed current = m_pending;
        m_pending = Timed();
        // The picture starts with the output, as the sound does: the first
        // frame shows from 0.
        if (!m_emitted)
            current.time = 0;
        m_emitted = true;
        if (!m_ended && !NextInRange(m_pending)) {
            m_ended = true;
            m_pending = Timed();
        }
        const long long next = m_pending.frame ? m_pending.time : std::max(End(), current.time + m_frameLength);
        return Emit(current.frame, current.time, next - current.time);
    }

    // Output frame n is due at n / rate and shows the source frame that
    // starts nearest to then: the last one that started before the middle
    // of its slot.
    boost::intrusive_ptr<IDataVideo> ReadAtRate()
    {
        const long long slot = av_rescale(m_slot, AV_TIME_BASE * m_fpsDen, m_fpsNum);
        const long long nextSlot = av_rescale(m_slot + 1, AV_TIME_BASE * m_fpsDen, m_fpsNum);
        if (!m_shown.frame) {
            if (!NextInRange(m_shown))
                return nullptr;
            m_shown.time = 0;
        }
        for (;;) {
            if (!m_pending.frame && !m_ended && !NextInRange(m_pending))
                m_ended = true;
            if (!m_pending.frame || m_pending.time >= slot + (nextSlot - slot) / 2)
                break;
            m_shown = m_pending;
            m_pending = Timed();
        }
        // A trimmed output ends at its end; an untrimmed one shows its last
        // picture for a whole frame.
        if (m_range.end >= 0 ? slot >= End() : m_ended && slot >= std::max(End(), m_shown.time + m_frameLength))
            return nullptr;
        ++m_slot;
        return Emit(m_shown.frame, slot, nextSlot - slot);
    }

    long long m_fpsNum, m_fpsDen;
    long long m_frameLength = 40000;
    Timed m_pending, m_shown;
    long long m_slot = 0;
    bool m_ended = false;
    bool m_emitted = false;
};

class CutAudio : public CutBase<IStreamAudio>
{
public:
    CutAudio(boost::intrusive_ptr<IStreamAudio> input, const CutRange& range) : CutBase(input, range) {}

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override
    {
        return m_input->GetFormatCodec();
    }

    boost::intrusive_ptr<IDataAudio> Read() override
    {
        while (!IsTerminated() && !m_done) {
            if (!m_block && !(m_block = m_input->Read()))
                break;
            const boost::intrusive_ptr<IDataAudio> block = m_block;
            const Zolvex::Conf::SampleInfo info = block->GetSampleInfo();
            const int rate = info.sampleRate;
            const int frameBytes = info.GetBytesPerFrame();
            const long long count = block->GetFrameCount();
            if (rate <= 0 || frameBytes <= 0 || count <= 0) {
                m_block.reset();
                continue;
            }
            if (m_limit < 0 && m_range.end >= 0)
                m_limit = av_rescale(m_range.end - m_range.start, rate, AV_TIME_BASE);
            // Where the block's first sample belongs in the output. Stamps
            // are whole microseconds: a sample off the last block's end is
            // its continuation.
            long long first = av_rescale(block->GetTimestamp() - m_range.start, rate, AV_TIME_BASE);
            if (std::llabs(first - m_written) <= 1)
                first = m_written;
            // Sound before the start, or over what went out already, is
            // skipped; a hole (sound starting after the picture, a gap) is
            // filled with silence, a second at a time, so that what follows
            // keeps its place against the picture. Never past the range.
            const long long skip = std::min(count, std::max(0LL, m_written - first));
            long long hole = std::max(0LL, first - m_written);
            const long long fillLimit = m_limit >= 0 ? m_limit
                                        : m_range.duration > 0 ? av_rescale(m_range.duration, rate, AV_TIME_BASE)
                                                               : -1;
            if (fillLimit >= 0)
                hole = std::min(hole, std::max(0LL, fillLimit - m_written));
            const long long silence = std::min(hole, static_cast<long long>(rate));
            const bool blockFollows = silence == hole;
            long long take = blockFollows ? count - skip : 0;
            if (m_limit >= 0)
                take = std::max(0LL, std::min(take, m_limit - m_written - silence));
            if (blockFollows)
                m_block.reset();
            if (silence + take <= 0) {
                if (m_limit >= 0 && m_written >= m_limit)
                    m_done = true;
                continue;
            }
            m_buffer.assign(static_cast<std::size_t>((silence + take) * frameBytes), 0);
            if (take > 0)
                std::memcpy(m_buffer.data() + silence * frameBytes, block->GetData() + skip * frameBytes,
                            static_cast<std::size_t>(take * frameBytes));
            boost::intrusive_ptr<IDataAudio> out = DataAudioFF::CreateByBuffer(info, m_buffer.data(), m_buffer.size());
            out->SetTimestamp(av_rescale(m_written, AV_TIME_BASE, rate));
            m_written += silence + take;
            m_position = av_rescale(m_written, AV_TIME_BASE, rate);
            out->SetDuration(m_position - out->GetTimestamp());
            if (m_limit >= 0 && m_written >= m_limit)
                m_done = true;
            return out;
        }
        return nullptr;
    }

private:
    boost::intrusive_ptr<IDataAudio> m_block; // read, not yet handed out
    std::vector<uint8_t> m_buffer;
    long long m_limit = -1;
    long long m_written = 0;
    bool m_done = false;
};

} // namespace

boost::intrusive_ptr<IStreamVideo> CreateCutVideo(boost::intrusive_ptr<IStreamVideo> input, const CutRange& range,
                                                  long long fpsNum, long long fpsDen)
{
    return new CutVideo(input, range, fpsNum, fpsDen);
}

boost::intrusive_ptr<IStreamAudio> CreateCutAudio(boost::intrusive_ptr<IStreamAudio> input, const CutRange& range)
{
    return new CutAudio(input, range);
}

} // namespace Transcoding
} // namespace Proc
} // namespace Zolvex
