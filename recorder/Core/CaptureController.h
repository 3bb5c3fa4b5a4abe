// The recording engine: builds a recording's graph, drives its sources and
// converters, measures the recorded time and turns a failure on a converter
// thread into an error stop through the main controller.
#pragma once

#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/ICaptureController.h"

#include "Utils/SteadyTime.h"

#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/Filters>

#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

namespace Zolvex {
namespace Pindrel {

class CaptureTiming;
class IMainController;
class LostAudioDeviceWatch;

class CaptureController : virtual public ICaptureController, virtual public Zolvex::Proc::IConverterEvents
{
public:
    explicit CaptureController(IMainController* mainController);
    // Releases the graph; a running recording is not stopped.
    ~CaptureController() override;

    bool IsCapturing() const override;
    bool IsPaused() const override;
    bool StartCapture() override;
    void PauseCapture() override;
    void ResumeCapture() override;
    void StopCapture() override;
    bool WaitForStopComplete(long long timeoutMs) override;
    void SetAudioVolume(int level) override;
    void Initialize(boost::shared_ptr<IProject> project, CaptureSettings settings, Provider::List providers) override;
    // The graph is complete when Initialize returns.
    bool WaitForInitializationComplete(long long timeoutMs) override;
    boost::shared_ptr<IProject> GetCurrentProject() const override;
    std::vector<boost::intrusive_ptr<ICaptureSource>> GetCaptureSources() override;
    Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const override;
    std::vector<std::string> GetEncodersImplList() const override;
    void SetWarningHandler(WarningHandler handler) override;

    // Converter threads. Takes no lock.
    void OnException(Zolvex::Proc::IConverter& converter, boost::exception_ptr error) override;
    void OnProgress(Zolvex::Proc::IConverter& converter, int percent, long long position, int elapsed,
                    int remaining) override;
    void OnStart(Zolvex::Proc::IConverter& converter) override;
    void OnPause(Zolvex::Proc::IConverter& converter) override;
    void OnResume(Zolvex::Proc::IConverter& converter) override;
    void OnStop(Zolvex::Proc::IConverter& converter) override;
    void OnInputDropped(Zolvex::Proc::IConverter& converter, std::size_t input,
                        const std::string& encoderName) override;

    // How long after the first stream has started the file waits for a
    // sound device that has given nothing before going on without it; a
    // stream left out is lost for the whole recording, so the wait is
    // generous; 512 packets of sound queue meanwhile, about ten seconds. The
    // picture is never left out: a slow first grab or encoder is waited for,
    // and only a picture that has not come within ten times this fails the
    // recording.
    static constexpr int kStartBoundMs = 6000;
    // How long StopCapture waits for the sources and converters.
    static constexpr int kStopBoundMs = 800;

private:
    void ReleaseGraph();
    void JoinStopWorker();
    // Hands a warning to the warning receiver, on the calling thread.
    void Warn(const QString& text);
    void WatchAudioDevices(bool watch);

    struct StopJob
    {
        boost::mutex mutex;
        boost::condition_variable done;
        bool finished = false;
        bool WaitFor(long long ms);
    };

    boost::shared_ptr<IProject> m_project;
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>> m_converters;
    std::vector<boost::intrusive_ptr<ICaptureSource>> m_sources;
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>> m_volumeFilters;
    bool m_capturing = false;
    bool m_paused = false;
    IMainController* m_mainController;
    Zolvex::Util::SteadyTimerWithPause m_durationTimer;
    mutable boost::mutex m_mutex;
    std::vector<std::string> m_encodersImplList;
    boost::shared_ptr<CaptureTiming> m_timing;
    // The targets' names, in the converter's input order.
    std::vector<std::string> m_inputNames;
    mutable boost::mutex m_warningMutex;
    WarningHandler m_warningHandler;
    // Tells of a recorded sound device that goes while recording.
    boost::shared_ptr<LostAudioDeviceWatch> m_deviceWatch;
    // The last stop's sources and converters wind down here.
    boost::thread m_stopWorker;
    boost::shared_ptr<StopJob> m_stopJob;
};

} // namespace Pindrel
} // namespace Zolvex
