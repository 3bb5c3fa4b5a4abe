// What the capture panel asks of the audio device manager. The panel reaches
// the manager only through this, so tests can give it a device list of their own.
#pragma once

#include "Utils/Audio/AudioDeviceManager.h"

#include <boost/shared_ptr.hpp>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class AudioDeviceSource
{
public:
    typedef Zolvex::Util::AudioDeviceManager::EventHandler EventHandler;

    virtual ~AudioDeviceSource() {}
    virtual void AddHandler(boost::shared_ptr<EventHandler> handler);
    virtual void RemoveHandler(boost::shared_ptr<EventHandler> handler);
    virtual std::vector<Zolvex::Util::AudioDeviceInfo> GetInputs() const;
    virtual Zolvex::Util::AudioDeviceInfo GetGrabber() const;
    virtual bool CanGrab() const;
    virtual void StartGrabbing();
    virtual void StopGrabbing();
    // The device is the system-sound capture device.
    bool IsGrabber(const Zolvex::Util::AudioDeviceInfo& device) const;

    // The source every new panel uses: the process's audio device manager
    // unless a test installed another (null restores the manager).
    static boost::shared_ptr<AudioDeviceSource> Current();
    static void SetCurrent(boost::shared_ptr<AudioDeviceSource> source);
};

} // namespace Pindrel
} // namespace Zolvex
