// The capture source of one audio input device: records it through an audio
// reader and moves the reader's time line onto the capture's, with a block
// of silence for the time between the capture start and the reader start.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"
#include "Utils/Audio/AudioReader.h"

#include <boost/shared_ptr.hpp>

#include <memory>

namespace Zolvex {
namespace Pindrel {

class AudioCaptureSource : virtual public IAudioCaptureSource, private Zolvex::RefCountImpl
{
public:
    AudioCaptureSource();
    // Readers stamp and pace by the given clock (tests).
    explicit AudioCaptureSource(boost::shared_ptr<Zolvex::Util::AudioReader::Clock> clock);
    // Records through the given streams instead of the sound server's; the
    // target names the device itself.
    AudioCaptureSource(boost::shared_ptr<Zolvex::Util::AudioReader::Clock> clock,
                       Zolvex::Util::AudioReader::StreamFactory streams);
    ~AudioCaptureSource() override;

    ZOLVEX_IMPLEMENT_REFCOUNT

    // IStream
    long long GetDuration() const override;
    long long GetPosition() override;
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override;
    void RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> initiator) override;
    void DoSeek() override;
    bool GetSeekResult() override;
    Zolvex::Core::Property GetStatistic() const override;
    void Terminate() override;
    bool IsTerminated() const override;

    // IStreamAudio
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() override;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override;

    // ICaptureSource
    void StartCapture() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    void StopCapture() override;
    bool IsCapturing() const override;
    Zolvex::Util::SteadyTime GetCaptureStartTime() const override;
    void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) override;
    DeviceTypeId GetDeviceType() const override;
    void SetSettings(const CaptureSettings& settings, const Provider& provider) override;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Pindrel
} // namespace Zolvex
