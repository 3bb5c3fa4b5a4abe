// What the capture tests' stand-in screens share: a live BGRA source of a
// fixed size and rate, with no length, no seeking and nothing to report.
// A test's screen only says how its frames come.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/RefCount>

#include <QRect>

extern "C" {
#include <libavutil/pixfmt.h>
}

class StandInScreen : public Zolvex::Pindrel::IVideoCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    StandInScreen(int width, int height, int framesPerSecond)
        : m_width(width), m_height(height), m_framesPerSecond(framesPerSecond)
    {
    }

    long long GetDuration() const override { return 0; }
    long long GetPosition() override { return 0; }
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override { return Read(); }
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    Zolvex::Core::Property GetStatistic() const override { return Zolvex::Core::Property(); }
    void Terminate() override {}
    bool IsTerminated() const override { return false; }
    QRect GetCapturingRect() override { return QRect(0, 0, m_width, m_height); }
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override
    {
        boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> c = Zolvex::Conf::IFormatCodecVideo::Create();
        c->InitByPixelAspect(m_width, m_height, 1, 1);
        c->SetFrameRate(m_framesPerSecond, 1);
        c->SetPixelFormat(AV_PIX_FMT_BGRA);
        return c;
    }

private:
    int m_width;
    int m_height;
    int m_framesPerSecond;
};
