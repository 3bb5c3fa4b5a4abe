// Wraps the audio source of a recording and mixes a click sound into its
// sound at every mouse press and release made while recording.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"

#include <QString>

#include <memory>
#include <vector>

class QMouseEvent;

namespace Zolvex {
namespace Pindrel {

class AudioCaptureSourceWithEffects : public IAudioCaptureSource
{
public:
    // Receives the system-wide mouse events that book the clicks.
    class ClickListener
    {
    public:
        virtual ~ClickListener() {}
        virtual void OnMousePressed(QMouseEvent* event, const Zolvex::Util::SteadyTime& time) = 0;
        virtual void OnMouseReleased(QMouseEvent* event, const Zolvex::Util::SteadyTime& time) = 0;
    };

    explicit AudioCaptureSourceWithEffects(boost::intrusive_ptr<IAudioCaptureSource> source);
    ~AudioCaptureSourceWithEffects() override;

    long AddRef() const override;
    long GetRefCount() const override;
    long Release() const override;

    // IStream, forwarded
    void Initialize(const Zolvex::Core::Property& settings) override;
    long long GetDuration() const override;
    long long GetPosition() override;
    boost::intrusive_ptr<Zolvex::Proc::IData> ReadStream() override;
    void RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> initiator) override;
    void DoSeek() override;
    bool GetSeekResult() override;
    Zolvex::Core::Property GetStatistic() const override;
    void Terminate() override;
    bool IsTerminated() const override;

    // The wrapped source's next block with the clicks mixed in.
    boost::intrusive_ptr<Zolvex::Proc::IDataAudio> Read() override;
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecAudio> GetFormatCodec() const override;

    // ICaptureSource, forwarded
    void StartCapture() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    void StopCapture() override;
    bool IsCapturing() const override;
    Zolvex::Util::SteadyTime GetCaptureStartTime() const override;
    void SetCaptureStartTime(const Zolvex::Util::SteadyTime& time) override;
    DeviceTypeId GetDeviceType() const override;
    void SetSettings(const CaptureSettings& settings, const Provider& provider) override;
    void SetTiming(boost::shared_ptr<CaptureTiming> timing) override;

    // Derives the settings and loads the sounds.
    void Initialize();
    void CheckSettings();
    // Decodes a sound file into mono 16-bit samples at the capture's rate.
    // Only local files are read.
    bool LoadWaveFile(const QString& path, std::vector<short>& samples);
    void UpdateVolume();
    void Deinitialize();

    ClickListener* GetClickListener() const;
    // Clicks whose sounds have not been mixed in completely.
    size_t GetPendingClickCount() const;

private:
    class Impl;
    Zolvex::RefCountImpl m_refCount;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Pindrel
} // namespace Zolvex
