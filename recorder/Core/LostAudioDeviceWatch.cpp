/*
 * Keeps a map of the sound devices not yet reported and tells the handler about each one once,
 * either from a disconnect event or from TellMissing's check against the connected list. A device
 * is erased before it is told, so no second report follows. Disarm clears the handler under the
 * same mutex that every report holds.
 */
#include "Core/LostAudioDeviceWatch.h"

#include <boost/thread/locks.hpp>

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

LostAudioDeviceWatch::LostAudioDeviceWatch(const Provider::List& providers, Handler handler)
    : m_handler(std::move(handler))
{
    for (const Provider& p : providers) {
        if (p.type != DEVICE_TYPE_MICROPHONE && p.type != DEVICE_TYPE_SYSTEM_AUDIO)
            continue;
        // The target's own device is assigned but a further device is only inserted, so with a
        // repeated id the first name stays.
        m_untold[p.id] = p.name.empty() ? std::to_string(p.id) : p.name;
        for (const AudioDeviceInfoEx& further : p.audioDevices)
            m_untold.insert(std::make_pair(further.id, further.name));
    }
}

void LostAudioDeviceWatch::OnAudioDeviceDisconnected(const Zolvex::Util::AudioDeviceInfo& device)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    const auto it = m_untold.find(device.id);
    if (it == m_untold.end())
        return;
    const std::string name = it->second;
    m_untold.erase(it);
    // Runs while m_mutex is held, which is what lets Disarm wait for a call already in progress.
    if (m_handler)
        m_handler(name);
}

void LostAudioDeviceWatch::TellMissing(const std::vector<Zolvex::Util::AudioDeviceInfo>& connected)
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    for (auto it = m_untold.begin(); it != m_untold.end();) {
        const long long id = it->first;
        const bool present = std::any_of(connected.begin(), connected.end(),
                                         [id](const Zolvex::Util::AudioDeviceInfo& d) { return d.id == id; });
        if (present) {
            ++it;
            continue;
        }
        const std::string name = it->second;
        it = m_untold.erase(it);
        if (m_handler)
            m_handler(name);
    }
}

void LostAudioDeviceWatch::Disarm()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    m_handler = Handler();
}

} // namespace Pindrel
} // namespace Zolvex
