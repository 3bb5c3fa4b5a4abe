// The recording engine as the main controller sees it.
#pragma once

#include "Core/CaptureSettings.h"
#include "Core/Provider.h"
#include "Utils/SteadyTime.h"

#include <QString>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <functional>
#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class IProject;
class ICaptureSource;

class ICaptureController
{
public:
    virtual ~ICaptureController() {}

    virtual bool IsCapturing() const = 0;
    virtual bool IsPaused() const = 0;
    // False when already started.
    virtual bool StartCapture() = 0;
    virtual void PauseCapture() = 0;
    virtual void ResumeCapture() = 0;
    // Returns within a second; a stop that takes longer (a device or sound
    // server that hangs) finishes in the background.
    virtual void StopCapture() = 0;
    // True once the last stop has completed the file; waits at most
    // `timeoutMs`.
    virtual bool WaitForStopComplete(long long timeoutMs)
    {
        (void)timeoutMs;
        return true;
    }
    // Percent; 100 leaves the sound unchanged.
    virtual void SetAudioVolume(int level) = 0;
    virtual void Initialize(boost::shared_ptr<IProject> project, CaptureSettings settings,
                            Provider::List providers) = 0;
    virtual bool WaitForInitializationComplete(long long timeoutMs) = 0;
    virtual boost::shared_ptr<IProject> GetCurrentProject() const = 0;
    virtual std::vector<boost::intrusive_ptr<ICaptureSource>> GetCaptureSources() = 0;
    virtual Zolvex::Util::SteadyTime::Duration GetCaptureDuration() const = 0;
    virtual std::vector<std::string> GetEncodersImplList() const = 0;

    // Problems a recording goes on with (a sound input left out); called
    // on a converter thread, the receiver shows the text to the user.
    typedef std::function<void(const QString&)> WarningHandler;
    virtual void SetWarningHandler(WarningHandler handler) { (void)handler; }
};

} // namespace Pindrel
} // namespace Zolvex
