/*
 * Wraps a single decoded video picture as a stream that hands the same frame back on every read.
 * The constructor builds a video format description from the frame's width, height, sample aspect
 * ratio and pixel format, and flags it as an image. Reads are counted under a mutex and stop once
 * the configured frameCount is reached. A frameCount of zero or less lets reads continue until the
 * stream is terminated. Seeking is two-step: RequestSeek stores the target, and DoSeek applies it
 * and resets the read count.
 */
#include "Internal.h"

#include <Zolvex/Proc/OneFrame>

#include <mutex>

extern "C" {
#include <libavutil/frame.h>
}

namespace Zolvex {
namespace Proc {

namespace {

class OneFrame : public Detail::StreamBase<StreamOneFrameVideo>
{
public:
    explicit OneFrame(boost::intrusive_ptr<IDataVideo> frame) : m_frame(std::move(frame))
    {
        if (!m_frame)
            Detail::Fail("One-frame stream without a frame");
        m_codec = Zolvex::Conf::IFormatCodecVideo::Create();
        const AVFrame* f = m_frame->GetFrame();
        const AVRational sar = f->sample_aspect_ratio;
        // A numerator or denominator of zero or less is replaced by 1, so a frame whose
        // sample_aspect_ratio is 0/1 is set up with 1:1 pixels.
        m_codec->InitByPixelAspect(f->width, f->height, sar.num > 0 ? sar.num : 1, sar.den > 0 ? sar.den : 1);
        m_codec->SetPixelFormat(m_frame->GetPixelFormat());
        m_codec->GetProperty().SetChildT<bool>(Zolvex::Conf::IFormatCodecVideo::TAG_IMAGE_FLAG, true);
    }

    void SetSettings(const SettingsStreamOneFrame& settings) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings = settings;
    }
    SettingsStreamOneFrame GetOneFrameSettings() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings;
    }
    boost::intrusive_ptr<IDataVideo> GetFrame() const override { return m_frame; }

    long long GetDuration() const override { return m_frame->GetDuration(); }
    // Only DoSeek changes the position; reads do not advance it.
    long long GetPosition() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_position;
    }
    void RequestSeek(long long position, boost::intrusive_ptr<IStream>) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = position;
    }
    void DoSeek() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Negative targets clamp to 0. Clearing the count lets a new run of frameCount reads start
        // after each seek.
        m_position = m_pending < 0 ? 0 : m_pending;
        m_reads = 0;
    }
    bool GetSeekResult() override { return true; }

    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override { return m_codec; }
    boost::intrusive_ptr<IData> ReadStream() override { return Read(); }
    boost::intrusive_ptr<IDataVideo> Read() override
    {
        // Termination is checked before taking the lock, so a terminated stream returns null
        // without touching the count.
        if (IsTerminated())
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        // With frameCount 3, the first three reads return the frame and the fourth returns null
        // until the next DoSeek.
        if (m_settings.frameCount > 0 && m_reads >= m_settings.frameCount)
            return nullptr;
        ++m_reads;
        return m_frame;
    }

private:
    boost::intrusive_ptr<IDataVideo> m_frame;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> m_codec;
    mutable std::mutex m_mutex;
    SettingsStreamOneFrame m_settings;
    long long m_pending = 0;
    long long m_position = 0;
    int m_reads = 0;
};

} // namespace

// The constructor fails through Detail::Fail when given a null frame.
boost::intrusive_ptr<StreamOneFrameVideo> StreamOneFrameVideo::Create(boost::intrusive_ptr<IDataVideo> frame)
{
    return new OneFrame(std::move(frame));
}

} // namespace Proc
} // namespace Zolvex
