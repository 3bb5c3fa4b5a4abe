// The contract of every capture source.
#pragma once

#include "Core/CaptureSettings.h"
#include "Core/DeviceTypeId.h"
#include "Core/Provider.h"
#include "Utils/SteadyTime.h"

#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/RefCount>

#include <QRect>
#include <boost/shared_ptr.hpp>

namespace Zolvex {
namespace Pindrel {

class CaptureTiming;

class ICaptureSource : virtual public Zolvex::IRefCountable
{
public:
    // Errors raised while a source runs.
    class Exception : virtual public Zolvex::Exception
    {
    public:
        virtual ~Exception() throw() {}
    };

    // No sample can be produced; carries TagDescription and TagCallStack.
    class ReadException : virtual public Exception
    {
    public:
        virtual ~ReadException() throw() {}
    };

    virtual ~ICaptureSource();

    // Begins producing samples; the source notes its capture start time.
    virtual void StartCapture() = 0;
    virtual void PauseCapture() = 0;
    virtual void ResumeCapture() = 0;
    virtual void StopCapture() = 0;
    virtual bool IsCapturing() const = 0;
    virtual Zolvex::Util::SteadyTime GetCaptureStartTime() const = 0;
    // Imposes a start time common to all sources of a recording.
    virtual void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) = 0;
    virtual DeviceTypeId GetDeviceType() const = 0;
    virtual void SetSettings(const CaptureSettings& settings, const Provider& provider) = 0;
    // Microseconds of samples waiting in the queue the source feeds.
    virtual void SetQueuedInterval(long long interval);
    // -1.0: the source does not measure it.
    virtual double GetAverageNumReadsPerSecond() const;
    virtual void SetTiming(boost::shared_ptr<CaptureTiming> timing);

protected:
    boost::shared_ptr<CaptureTiming> GetTiming() const { return m_timing; }

private:
    boost::shared_ptr<CaptureTiming> m_timing;
};

class IVideoCaptureSource : virtual public Zolvex::Proc::IStreamVideo, virtual public ICaptureSource
{
public:
    virtual ~IVideoCaptureSource() {}
    void Initialize(const Zolvex::Core::Property&) override {}
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(""); }
    void ReleaseInternalData() override {}
    // The rectangle captured now, in global screen points.
    virtual QRect GetCapturingRect() = 0;
};

class IAudioCaptureSource : virtual public Zolvex::Proc::IStreamAudio, virtual public ICaptureSource
{
public:
    virtual ~IAudioCaptureSource() {}
    void Initialize(const Zolvex::Core::Property&) override {}
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(""); }
    void ReleaseInternalData() override {}
};

} // namespace Pindrel
} // namespace Zolvex
