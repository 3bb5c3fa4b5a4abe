// The screen video source: one fixed rectangle of the desktop grabbed at the
// recording's frame rate, as BGRA frames stamped since the capture start.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"

#include <Zolvex/RefCount>

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Desktop {
class ScreenGrabber;
}

namespace Zolvex {
namespace Pindrel {

class MacPindrelSource : public IVideoCaptureSource, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    MacPindrelSource();
    ~MacPindrelSource() override;

    // Stream
    long long GetDuration() const override;
    long long GetPosition() override;
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override;
    void RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) override;
    void DoSeek() override;
    bool GetSeekResult() override;
    Zolvex::Core::Property GetStatistic() const override;
    void Terminate() override;
    bool IsTerminated() const override;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> Read() override;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> GetFormatCodec() const override;
    QRect GetCapturingRect() override;

    // Capture source
    void StartCapture() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    void StopCapture() override;
    bool IsCapturing() const override;
    Zolvex::Util::SteadyTime GetCaptureStartTime() const override;
    void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) override;
    DeviceTypeId GetDeviceType() const override;
    void SetSettings(const CaptureSettings& settings, const Provider& provider) override;
    double GetAverageNumReadsPerSecond() const override;

    // How the pacing waits, in microseconds; tests put in their own. By
    // default an interruption point of the capture thread.
    void SetSleepFunction(std::function<void(long long)> sleep);
    // Where to grab, asked at the start and before every grab: a window that
    // moves is followed. An empty answer keeps the last rectangle. Without
    // it the provider's rectangle stays fixed for the whole recording.
    void SetCaptureRectFunction(std::function<QRect()> rect);

    // One entry per active display (at most 20), the primary one first.
    static Provider::List GetAvaliableMonitors();
    // The on-screen windows a user may record, front to back; the recorder's
    // own are left out.
    static Provider::List GetAvaliableWindows();
    // 0 an application's window, 1 a window server's window that is listed,
    // 2 a system window that is never listed.
    static int GetWindowType(const std::string& ownerName, const std::string& windowName);
    static long long GetCurrentDisplayID();

private:
    long long PositionLocked() const;

    mutable std::mutex m_mutex;
    std::function<void(long long)> m_sleep;
    std::function<QRect()> m_rectFunction;
    Zolvex::Util::SteadyTime m_captureStartTime;
    Zolvex::Util::SteadyTime m_lastGrabTime;
    bool m_capturing = false;
    CaptureSettings m_settings;
    Provider m_provider;
    double m_frameRate = 0.0;
    QRect m_captureRect;
    uint32_t m_displayId = 0;
    unsigned long long m_grabCount = 0;
    long long m_sleepOverrun = 0; // microseconds the last pacing sleep ran past its end

    // Used by the capture thread only.
    std::unique_ptr<Desktop::ScreenGrabber> m_grabber;
    bool m_firstRead = true;
};

} // namespace Pindrel
} // namespace Zolvex
