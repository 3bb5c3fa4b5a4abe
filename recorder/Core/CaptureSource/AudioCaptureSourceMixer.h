// Records several audio devices as one track: owns their sources and a
// mixing filter whose inputs they are; reads return the mix.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"

#include <Zolvex/Proc/Filters>

#include <boost/intrusive_ptr.hpp>
#include <memory>

namespace Zolvex {
namespace Pindrel {

class AudioCaptureSourceMixer : public IAudioCaptureSource
{
public:
    explicit AudioCaptureSourceMixer(boost::intrusive_ptr<Zolvex::Proc::IFilterFactory> factory);
    ~AudioCaptureSourceMixer() override;

    // The source joins the mix at the next StartCapture.
    void AddSource(boost::intrusive_ptr<IAudioCaptureSource> source, int volume);

    long AddRef() const override;
    long GetRefCount() const override;
    long Release() const override;

    long long GetDuration() const override;
    long long GetPosition() override;
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override;
    void RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> initiator) override;
    void DoSeek() override;
    bool GetSeekResult() override;
    Zolvex::Core::Property GetStatistic() const override;
    void Terminate() override;
    bool IsTerminated() const override;
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() override;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override;

    void StartCapture() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    void StopCapture() override;
    bool IsCapturing() const override;
    Zolvex::Util::SteadyTime GetCaptureStartTime() const override;
    // The mixer's own start time; its sources keep theirs.
    void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) override;
    DeviceTypeId GetDeviceType() const override;
    void SetSettings(const CaptureSettings& settings, const Provider& provider) override;
    void SetTiming(boost::shared_ptr<CaptureTiming> timing) override;

private:
    class Impl;
    Zolvex::RefCountImpl m_refCount;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Pindrel
} // namespace Zolvex
