// Tells, once per device, that a sound device a recording records from has
// been disconnected: its reader goes on with silence in its place, and the
// user should know why the sound has stopped.
#pragma once

#include "Core/Provider.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <boost/thread/mutex.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class LostAudioDeviceWatch : public Zolvex::Util::AudioDeviceManager::EventHandler
{
public:
    // Called with the device's name, on the device manager's thread.
    typedef std::function<void(const std::string& name)> Handler;

    // Watches the sound devices among the recording's targets.
    LostAudioDeviceWatch(const Provider::List& providers, Handler handler);

    void OnAudioDeviceDisconnected(const Zolvex::Util::AudioDeviceInfo& device) override;
    // Tells the watched devices that are not among `connected`: those gone
    // before the watch was told of changes.
    void TellMissing(const std::vector<Zolvex::Util::AudioDeviceInfo>& connected);
    // No call of the handler runs or follows once this returns (the manager
    // may still tell a removed observer).
    void Disarm();

private:
    boost::mutex m_mutex;
    std::map<long long, std::string> m_untold; // id to name
    Handler m_handler;
};

} // namespace Pindrel
} // namespace Zolvex
