// The video smart map: placed streams brought to one size as BGRA, the
// latest starting one shown, transitions drawn where an effect is placed.
#include "Internal.h"
#include "SmartMapEntries.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/DataFF>
#include <Zolvex/Proc/SmartMap>

#include <algorithm>
#include <map>
#include <mutex>

namespace Zolvex {
namespace Proc {
namespace Detail {

namespace {


struct VideoEntry
{
    boost::intrusive_ptr<IStreamVideo> stream;
    boost::intrusive_ptr<IFilterResize> sized;
    long long start = 0;
    long long duration = 0;
    // Read from since the last seek; current is the frame under the
    // position, in the stream's own time.
    bool positioned = false;
    boost::intrusive_ptr<IDataVideo> current;
    bool ended = false;

    long long end() const { return start + duration; }
};

struct EffectEntry
{
    boost::intrusive_ptr<IEffectTwoInput> effect;
    long long start = 0;
    long long end = 0;
};

class SmartMapVideo : public SmartMapEntries<ISmartMapVideo, VideoEntry, EffectEntry>
{
public:
    boost::intrusive_ptr<IMappedStreamVideo> AddStream(boost::intrusive_ptr<IStreamVideo> stream) override
    {
        if (!stream)
            Fail("Smart map: null stream");
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int id = ++m_lastId;
        VideoEntry& e = m_entries[id];
        e.stream = stream;
        e.duration = std::max(0LL, stream->GetDuration());
        return new StreamHandle<IMappedStreamVideo, SmartMapVideo>(this, id);
    }

    boost::intrusive_ptr<IMappedEffect> AddEffect(boost::intrusive_ptr<IEffectTwoInput> effect, long long start,
                                                  long long end) override
    {
        if (!effect || !dynamic_cast<IEffectTransitionVideo*>(effect.get()))
            Fail("Smart map: not a picture transition");
        if (end <= start)
            Fail("Smart map: empty effect span");
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int id = ++m_lastId;
        m_effects[id] = EffectEntry{effect, start, end};
        return new EffectHandle<SmartMapVideo>(this, id, start, end);
    }

    void SetOutputSettings(const SettingsResizer& settings) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_output = settings;
        m_output.pixelFormat = AV_PIX_FMT_BGRA;
        for (auto& e : m_entries) {
            e.second.sized.reset();
            e.second.positioned = false;
        }
    }

    long long GetPosition() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_position;
    }
    void RequestSeek(long long position, boost::intrusive_ptr<IStream>) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_target = position;
    }
    void DoSeek() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_position = std::max(0LL, std::min(m_target, GetDuration()));
        m_sought = true;
        for (auto& e : m_entries) {
            e.second.positioned = false;
            e.second.current.reset();
        }
    }
    bool GetSeekResult() override { return true; }
    void ReleaseInternalData() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto& e : m_entries) {
            e.second.positioned = false;
            e.second.current.reset();
        }
    }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> c = Zolvex::Conf::IFormatCodecVideo::Create();
        if (!m_entries.empty())
            if (auto in = m_entries.begin()->second.stream->GetFormatCodec())
                c->Load(in->GetProperty());
        int w = m_output.width, h = m_output.height;
        if (w <= 0 || h <= 0)
            w = c->GetWidth(), h = c->GetHeight();
        c->SetCodecId(AV_CODEC_ID_RAWVIDEO);
        c->InitByPixelAspect(w, h, m_output.aspectNum, m_output.aspectDen);
        c->SetPixelFormat(AV_PIX_FMT_BGRA);
        if (c->GetFrameRateNum() <= 0)
            c->SetFrameRate(25, 1);
        return c;
    }

    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }

    boost::intrusive_ptr<IDataVideo> Read() override
    {
        if (IsTerminated())
            return nullptr;
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const long long t = m_position;
        const long long total = GetDuration();
        if (t >= total)
            return nullptr;
        // Streams under t, earliest start first.
        std::vector<VideoEntry*> active;
        long long nextStart = total;
        for (auto& e : m_entries) {
            VideoEntry& v = e.second;
            if (v.start <= t && t < v.end())
                active.push_back(&v);
            else if (v.start > t)
                nextStart = std::min(nextStart, v.start);
        }
        std::stable_sort(active.begin(), active.end(),
                         [](const VideoEntry* a, const VideoEntry* b) { return a->start < b->start; });
        // Right after a seek the picture on show is stamped with the moment it
        // starts, not the one asked for, so that stepping back from it lands on
        // the picture before. Later reads follow on from the last picture's end.
        const bool sought = m_sought;
        m_sought = false;
        if (active.empty()) {
            boost::intrusive_ptr<IDataVideo> black = Black();
            const long long from = sought ? LastChangeAtOrBefore(t) : t;
            black->SetTimestamp(from);
            black->SetDuration(nextStart - from);
            m_position = nextStart;
            return black;
        }
        VideoEntry& top = *active.back();
        boost::intrusive_ptr<IDataVideo> shown = FrameAt(top, t);
        long long end = top.end();
        if (top.current && !top.ended)
            end = std::min(end, top.start + top.current->GetTimestamp() + std::max<long long>(1, top.current->GetDuration()));
        end = std::min(end, nextStart);
        if (end <= t)
            end = std::min(top.end(), nextStart);
        // A transition over t between the top stream and the one before it.
        const EffectEntry* effect = nullptr;
        for (const auto& e : m_effects)
            if (e.second.start <= t && t < e.second.end) {
                effect = &e.second;
                break;
            }
        boost::intrusive_ptr<IDataVideo> out;
        if (effect && active.size() >= 2) {
            end = std::min(end, effect->end);
            boost::intrusive_ptr<IDataVideo> below = FrameAt(*active[active.size() - 2], t);
            if (below && shown) {
                out = Blank();
                const double share = static_cast<double>(t - effect->start) / (effect->end - effect->start);
                const auto* transition = dynamic_cast<const IEffectTransitionVideo*>(effect->effect.get());
                transition->Render(*below, *shown, *out, transition->Progress(share));
            } else if (below) {
                shown = below;
            }
        }
        if (!out) {
            if (!shown) {
                out = Black();
            } else {
                // A frame of our own, so its time stamp can change freely.
                out = DataVideoFF::Wrap(shown->GetFrame());
            }
        }
        long long from = t;
        // The top stream's picture under t sets the moment, under a transition
        // too, so that a step back always reaches its picture before. One that
        // starts after t is the first one read there: on show since the last change.
        if (sought && top.current && !top.ended) {
            const long long start = top.start + top.current->GetTimestamp();
            from = start <= t ? std::max(LastChangeAtOrBefore(t), start) : LastChangeAtOrBefore(t);
        }
        out->SetTimestamp(from);
        out->SetDuration(std::max(1LL, end - from));
        m_position = from + out->GetDuration();
        return out;
    }

private:
    SettingsResizer Settings() const
    {
        SettingsResizer s = m_output;
        s.pixelFormat = AV_PIX_FMT_BGRA;
        if (s.width <= 0 || s.height <= 0) {
            boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> c =
                m_entries.empty() ? nullptr : m_entries.begin()->second.stream->GetFormatCodec();
            s.kind = 4;
            s.width = c ? c->GetWidth() : 0;
            s.height = c ? c->GetHeight() : 0;
        }
        s.kind = 4;
        return s;
    }

    boost::intrusive_ptr<IDataVideo> Blank() const
    {
        const SettingsResizer s = Settings();
        return DataVideoFF::Allocate(AV_PIX_FMT_BGRA, std::max(1, s.width), std::max(1, s.height), s.aspectNum,
                                     s.aspectDen);
    }
    boost::intrusive_ptr<IDataVideo> Black() const
    {
        const SettingsResizer s = Settings();
        const uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
        const int lines[4] = {0, 0, 0, 0};
        return DataVideoFF::Create(AV_PIX_FMT_BGRA, std::max(1, s.width), std::max(1, s.height), s.aspectNum,
                                   s.aspectDen, planes, lines);
    }

    // The entry's frame under map time t (the last one when it has ended).
    boost::intrusive_ptr<IDataVideo> FrameAt(VideoEntry& e, long long t)
    {
        if (!e.sized) {
            e.sized = Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilterResize(e.stream);
            e.sized->SetSettings(Settings());
            e.positioned = false;
        }
        const long long local = t - e.start;
        if (!e.positioned) {
            e.stream->RequestSeek(local, nullptr);
            e.stream->DoSeek();
            e.positioned = true;
            e.current.reset();
            e.ended = false;
        }
        ReadUpTo(e, local);
        if (!e.current && e.ended && local > 0) {
            // Nothing left at this moment (a held picture sought to its very
            // end): its last picture is the one on show, a frame earlier.
            e.stream->RequestSeek(std::max(0LL, local - FrameDuration(e)), nullptr);
            e.stream->DoSeek();
            e.ended = false;
            ReadUpTo(e, local);
        }
        return e.current;
    }

    // Reads the entry on until its picture covers `local` or it ends; the
    // last picture read stays current.
    static void ReadUpTo(VideoEntry& e, long long local)
    {
        while (!e.ended &&
               (!e.current || e.current->GetTimestamp() + std::max<long long>(1, e.current->GetDuration()) <= local)) {
            boost::intrusive_ptr<IDataVideo> next = e.sized->Read();
            if (!next) {
                e.ended = true;
                break;
            }
            e.current = next;
        }
    }

    static long long FrameDuration(const VideoEntry& e)
    {
        const boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> c = e.stream->GetFormatCodec();
        const int num = c ? c->GetFrameRateNum() : 0;
        const int den = c ? c->GetFrameRateDen() : 0;
        return num > 0 && den > 0 ? 1000000LL * den / num : 40000;
    }

    // The latest moment at or before t where a stream or a transition starts
    // or ends: up to there the map shows the same streams as at t.
    long long LastChangeAtOrBefore(long long t) const
    {
        long long last = 0;
        auto take = [&](long long moment) {
            if (moment <= t)
                last = std::max(last, moment);
        };
        for (const auto& e : m_entries) {
            take(e.second.start);
            take(e.second.end());
        }
        for (const auto& e : m_effects) {
            take(e.second.start);
            take(e.second.end);
        }
        return last;
    }

    SettingsResizer m_output;
    long long m_position = 0;
    long long m_target = 0;
    bool m_sought = false;
};


} // namespace

boost::intrusive_ptr<ISmartMapVideo> CreateSmartMapVideo()
{
    return new SmartMapVideo();
}

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
