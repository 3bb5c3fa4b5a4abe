/*
 * Builds a capture graph for a project with CaptureGraphBuilder and drives its sources and
 * converters through start, pause, resume and stop. Initialize must run before StartCapture, which
 * otherwise throws. The graph, flags and timers are guarded by m_mutex. StopCapture clears them at
 * once and leaves the stopping of devices to a worker thread, which it waits for only
 * kStopBoundMs. Converter callbacks arrive on other threads: errors go to the main controller, and
 * warnings about dropped or unplugged inputs go to a handler kept under its own m_warningMutex.
 */
#include "Core/CaptureController.h"

#include "ApplicationController/IMainController.h"
#include "CaptureProject/IProject.h"
#include "Core/CaptureGraphBuilder.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/CaptureTiming.h"
#include "Core/CaptureErrorText.h"
#include "Core/LostAudioDeviceWatch.h"

#include <Zolvex/Exception>

#include <QCoreApplication>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

// Prefixes each message with the full signature of the logging function.
#define CC_LOG(severity) LOG(severity) << __PRETTY_FUNCTION__ << ": "

CaptureController::CaptureController(IMainController* mainController)
    : m_mainController(mainController)
{
}

CaptureController::~CaptureController()
{
    // The converters report to us until the stop has finished.
    JoinStopWorker();
    // Unregistering the device watch and releasing the graph happen under the lock, as every other
    // change to them does.
    boost::lock_guard<boost::mutex> lock(m_mutex);
    WatchAudioDevices(false);
    ReleaseGraph();
}

void CaptureController::JoinStopWorker()
{
    // The thread id check stops the worker from joining itself, which cannot complete.
    if (m_stopWorker.joinable() && m_stopWorker.get_id() != boost::this_thread::get_id())
        m_stopWorker.join();
}

bool CaptureController::StopJob::WaitFor(long long ms)
{
    boost::unique_lock<boost::mutex> lock(mutex);
    // The predicate covers spurious wakeups and returns true at once if the job is already done;
    // false means the time ran out.
    return done.wait_for(lock, boost::chrono::milliseconds(ms), [this] { return finished; });
}

bool CaptureController::WaitForStopComplete(long long timeoutMs)
{
    boost::shared_ptr<StopJob> job;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        job = m_stopJob;
    }
    // The job is copied under m_mutex and waited on without it, so other calls are not blocked.
    // When no stop was ever started, the result is true.
    return !job || job->WaitFor(timeoutMs);
}

void CaptureController::ReleaseGraph()
{
    // Only this object's references are dropped. A stop worker keeps its own copies. Callers hold
    // m_mutex.
    m_sources.clear();
    m_converters.clear();
    m_volumeFilters.clear();
}

bool CaptureController::IsCapturing() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_capturing;
}

bool CaptureController::IsPaused() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_paused;
}

void CaptureController::Initialize(boost::shared_ptr<IProject> project, CaptureSettings settings,
                                   Provider::List providers)
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    CC_LOG(INFO) << "project='" << (project ? project->GetProjectPath() : std::string()) << "'";
    CC_LOG(INFO) << "Capture settings:"
                 << "\n\taudio: qualitu=" << settings.audioQuality
                 << "\n\teffects: showCursor=" << int(settings.showCursor)
                 << ", hlClick=" << int(settings.highlightClicks) << ", hlCursor=" << int(settings.highlightCursor)
                 << ", clickSound=" << int(settings.useClickSounds) << ", recKeys=" << int(settings.recordKeystrokes)
                 << "\n\tgeneral: projectPath=" << settings.projectPath << "\n\tvideo: codecId=" << settings.codecId
                 << ", frameRate=" << settings.frameRate << ", frameSize=" << settings.frameWidth << "x"
                 << settings.frameHeight << ", frameSizeId=" << settings.frameSizeId;
    CC_LOG(INFO) << "count providers=" << providers.size();
    for (const Provider& p : providers)
        CC_LOG(INFO) << "provider deviceId=" << p.id << ", name=" << p.name;

    // A file still being completed is finished before the next is made.
    JoinStopWorker();
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // The old graph is released before the project check, so a call without a project leaves no
    // graph behind.
    ReleaseGraph();
    m_project = project;
    if (!m_project)
        BOOST_THROW_EXCEPTION(Zolvex::AddStack(std::logic_error("Initialize has been called without a project!")));
    CaptureGraphBuilder builder(*m_project);
    builder.BuildCaptureGraph(settings, providers, this);
    builder.GetCaptureSourceList(m_sources);
    builder.GetConverterList(m_converters);
    builder.GetAudioVolumeFilterList(m_volumeFilters);
    m_timing = boost::make_shared<CaptureTiming>();
    for (const boost::intrusive_ptr<ICaptureSource>& source : m_sources)
        source->SetTiming(m_timing);
    m_encodersImplList = builder.GetEncodersImplList();
    m_inputNames.clear();
    for (const Provider& p : providers)
        m_inputNames.push_back(p.name.empty() ? std::to_string(p.id) : p.name);
    // The watch is only created here; WatchAudioDevices arms it when the capture starts.
    m_deviceWatch = boost::make_shared<LostAudioDeviceWatch>(providers, [this](const std::string& name) {
        Warn(QCoreApplication::translate("QObject", "\"%1\" was disconnected. The recording goes on with silence "
                                                    "in its place.")
                 .arg(QString::fromStdString(name)));
    });
}

bool CaptureController::WaitForInitializationComplete(long long)
{
    return true;
}

bool CaptureController::StartCapture()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // A second start returns false instead of throwing.
    if (m_capturing) {
        CC_LOG(INFO) << "already stareted";
        return false;
    }
    if (m_sources.empty() || m_converters.empty()) {
        CC_LOG(ERROR) << "not set capture sources or converters";
        BOOST_THROW_EXCEPTION(std::logic_error("StartCapture has been called without Initialize call!"));
    }
    m_timing->Start();
    Zolvex::Util::SteadyTime startTime;
    std::size_t started = 0, convertersStarted = 0;
    try {
        for (const boost::intrusive_ptr<ICaptureSource>& source : m_sources) {
            source->StartCapture();
            ++started;
            // The first source's start time becomes every later source's start time, so all
            // sources share one time origin.
            if (startTime)
                source->SetCaptureStartTime(startTime);
            else
                startTime = source->GetCaptureStartTime();
        }
        // Converters start only after every source has started.
        for (const boost::intrusive_ptr<Zolvex::Proc::IConverter>& converter : m_converters) {
            converter->Start();
            ++convertersStarted;
        }
    } catch (...) {
        // Nothing is left running; the caller reports why the start failed.
        CC_LOG(ERROR) << "the capture did not start: " << boost::current_exception_diagnostic_information();
        // Only the sources and converters counted as started are stopped again, before the
        // exception goes on to the caller.
        for (std::size_t i = 0; i < started; ++i) {
            try {
                m_sources[i]->StopCapture();
            } catch (...) {
                CC_LOG(ERROR) << boost::current_exception_diagnostic_information();
            }
        }
        for (std::size_t i = 0; i < convertersStarted; ++i) {
            try {
                m_converters[i]->Stop();
            } catch (...) {
                CC_LOG(ERROR) << boost::current_exception_diagnostic_information();
            }
        }
        m_timing->Stop();
        throw;
    }
    // The device watch is armed only after everything has started.
    WatchAudioDevices(true);
    m_capturing = true;
    m_paused = false;
    m_durationTimer.Restart(nullptr);
    return true;
}

void CaptureController::PauseCapture()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (m_paused)
        return;
    // m_timing is checked because pausing before Initialize finds none.
    if (m_timing)
        m_timing->Pause();
    for (const boost::intrusive_ptr<ICaptureSource>& source : m_sources)
        source->PauseCapture();
    m_paused = true;
    // The duration timer stops with the sources, so GetCaptureDuration leaves out paused time.
    m_durationTimer.Pause();
}

void CaptureController::ResumeCapture()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_paused) {
        CC_LOG(INFO) << "not paused";
        return;
    }
    if (m_timing)
        m_timing->Resume();
    for (const boost::intrusive_ptr<ICaptureSource>& source : m_sources)
        source->ResumeCapture();
    m_paused = false;
    m_durationTimer.Resume();
}

void CaptureController::StopCapture()
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_capturing) {
        CC_LOG(INFO) << "already stopped";
        return;
    }
    m_timing->Stop();
    // The lists are copied before ReleaseGraph so the worker still owns references to them.
    const std::vector<boost::intrusive_ptr<ICaptureSource>> sources = m_sources;
    const std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>> converters = m_converters;
    // The flags clear at once, so IsCapturing is false even while the worker is still stopping
    // devices.
    m_capturing = false;
    m_paused = false;
    WatchAudioDevices(false);
    ReleaseGraph();
    // The GUI waits for the stop only so long: a device or sound server that
    // hangs leaves the rest to the worker.
    JoinStopWorker();
    const boost::shared_ptr<StopJob> job = boost::make_shared<StopJob>();
    m_stopJob = job;
    m_stopWorker = boost::thread([sources, converters, job] {
        // Sources first: the converters read their streams to the end.
        for (const boost::intrusive_ptr<ICaptureSource>& source : sources) {
            try {
                source->StopCapture();
            } catch (...) {
                LOG(ERROR) << "Stopping a capture source failed: " << boost::current_exception_diagnostic_information();
            }
        }
        for (const boost::intrusive_ptr<Zolvex::Proc::IConverter>& converter : converters)
            converter->Stop();
        // finished is set under the job's mutex so that WaitFor cannot miss the notification.
        boost::lock_guard<boost::mutex> lock(job->mutex);
        job->finished = true;
        job->done.notify_all();
    });
    // Returns after kStopBoundMs even when the worker is not done; WaitForStopComplete lets a
    // caller wait longer.
    if (!job->WaitFor(kStopBoundMs))
        CC_LOG(WARNING) << "the recording is still being completed";
}

void CaptureController::SetAudioVolume(int level)
{
    LOG(INFO) << __PRETTY_FUNCTION__;
    CC_LOG(INFO) << "level=" << level;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    for (const boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>& filter : m_volumeFilters) {
        Zolvex::Proc::SettingsFilterAudioVolume s =
            Zolvex::Proc::IFilterAudioVolume::Property2Settings(filter->GetSettings());
        // level is a percentage: 80 gives 0.8. Each filter is initialized again with its current
        // settings, changed only in volume.
        s.volume = level / 100.0;
        filter->Initialize(Zolvex::Proc::IFilterAudioVolume::Settings2Property(s));
    }
}

boost::shared_ptr<IProject> CaptureController::GetCurrentProject() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_project;
}

std::vector<boost::intrusive_ptr<ICaptureSource>> CaptureController::GetCaptureSources()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_sources;
}

Zolvex::Util::SteadyTime::Duration CaptureController::GetCaptureDuration() const
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // Zero when not capturing. While paused the timer is paused too, so the value holds still.
    if (m_capturing)
        return m_durationTimer.Elapsed();
    return Zolvex::Util::SteadyTime::Duration();
}

std::vector<std::string> CaptureController::GetEncodersImplList() const
{
    // No lock is taken; the list is only written by Initialize.
    return m_encodersImplList;
}

void CaptureController::OnException(Zolvex::Proc::IConverter&, boost::exception_ptr error)
{
    // Runs on a converter's thread without m_mutex and reads the names written in Initialize.
    const QString message = DescribeCaptureError(error, m_inputNames);
    CC_LOG(ERROR) << boost::diagnostic_information(error);
    if (!m_mainController)
        return;
    // An error from a start that never completed abandons the capture; any later error forces a
    // stop. Both pass the built message on.
    if (IsStartThatNeverCompleted(error))
        m_mainController->AbandonCaptureWithError(message);
    else
        m_mainController->ForceStopCaptureWithError(message);
}

void CaptureController::OnProgress(Zolvex::Proc::IConverter&, int, long long, int, int) {}
void CaptureController::OnStart(Zolvex::Proc::IConverter&) {}
void CaptureController::OnPause(Zolvex::Proc::IConverter&) {}
void CaptureController::OnResume(Zolvex::Proc::IConverter&) {}
void CaptureController::OnStop(Zolvex::Proc::IConverter&) {}

void CaptureController::SetWarningHandler(WarningHandler handler)
{
    boost::lock_guard<boost::mutex> lock(m_warningMutex);
    // The handler has its own mutex, so warnings from other threads do not need m_mutex.
    m_warningHandler = handler;
}

void CaptureController::OnInputDropped(Zolvex::Proc::IConverter&, std::size_t input, const std::string& encoderName)
{
    // Written before the start, read on the converter's thread afterwards.
    const std::string name = input < m_inputNames.size() ? m_inputNames[input] : encoderName;
    Warn(QCoreApplication::translate("QObject", "No sound came from \"%1\". The recording goes on without it.")
             .arg(QString::fromStdString(name)));
}

void CaptureController::WatchAudioDevices(bool watch)
{
    // Before Initialize there is no watch, and this does nothing. Callers hold m_mutex.
    if (!m_deviceWatch)
        return;
    if (watch) {
        Zolvex::Util::AudioDeviceManager::Instance().AddHandler(m_deviceWatch);
        // A device unplugged before the start (in the countdown, say) is
        // recorded as silence: the user hears of it as of a later unplug.
        m_deviceWatch->TellMissing(Zolvex::Util::AudioDeviceManager::Instance().GetDevices());
        return;
    }
    Zolvex::Util::AudioDeviceManager::Instance().RemoveHandler(m_deviceWatch);
    // Disarm follows removal so the watch stays quiet about devices after the capture ends.
    m_deviceWatch->Disarm();
}

void CaptureController::Warn(const QString& text)
{
    CC_LOG(WARNING) << text.toStdString();
    WarningHandler handler;
    {
        boost::lock_guard<boost::mutex> lock(m_warningMutex);
        // The handler is copied under the lock and called outside it, so it can call
        // SetWarningHandler without deadlocking.
        handler = m_warningHandler;
    }
    if (handler)
        handler(text);
}

} // namespace Pindrel
} // namespace Zolvex
