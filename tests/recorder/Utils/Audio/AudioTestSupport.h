// Observers and look-ups shared by the audio device tests.
#pragma once

#include "Utils/Audio/AudioDeviceManager.h"
#include "../../../support/poll_until.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ZvTest {

// Writes every notification into a shared log as "<tag>:<event>[:<uid>]".
class RecordingObserver : public Zolvex::Util::AudioDeviceManager::EventHandler
{
public:
    struct Log
    {
        std::mutex mutex;
        std::condition_variable condition;
        std::vector<std::string> entries;
        std::vector<std::vector<Zolvex::Util::AudioDeviceInfo>> previousLists;

        void Add(const std::string& entry)
        {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back(entry);
            condition.notify_all();
        }
        // Waits until an entry equal to `entry` is logged (at most 3 s).
        bool WaitFor(const std::string& entry)
        {
            std::unique_lock<std::mutex> lock(mutex);
            return condition.wait_for(lock, std::chrono::seconds(3), [&] {
                for (const std::string& e : entries)
                    if (e == entry)
                        return true;
                return false;
            });
        }
        std::vector<std::string> Entries()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return entries;
        }
        void Clear()
        {
            std::lock_guard<std::mutex> lock(mutex);
            entries.clear();
            previousLists.clear();
        }
    };

    RecordingObserver(const std::string& tag, Log& log) : m_tag(tag), m_log(log) {}

    void OnAudioDevicesChanged(const std::vector<Zolvex::Util::AudioDeviceInfo>& previous) override
    {
        {
            std::lock_guard<std::mutex> lock(m_log.mutex);
            m_log.previousLists.push_back(previous);
        }
        m_log.Add(m_tag + ":changed");
    }
    void OnAudioDeviceConnected(const Zolvex::Util::AudioDeviceInfo& device) override
    {
        m_log.Add(m_tag + ":connected:" + device.uid);
    }
    void OnAudioDeviceDisconnected(const Zolvex::Util::AudioDeviceInfo& device) override
    {
        m_log.Add(m_tag + ":disconnected:" + device.uid);
    }

private:
    std::string m_tag;
    Log& m_log;
};

inline Zolvex::Util::AudioDeviceInfo DeviceByUid(const std::string& uid)
{
    return Zolvex::Util::AudioDeviceManager::Instance().FindDeviceByUid(uid);
}

// The device once the manager lists it (a module just loaded takes a moment);
// empty when it has not come within ten seconds.
inline Zolvex::Util::AudioDeviceInfo WaitForDevice(const std::string& uid)
{
    Zolvex::Util::AudioDeviceInfo device;
    PollUntil([&] {
        Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
        device = DeviceByUid(uid);
        return !device.uid.empty();
    });
    return device;
}

} // namespace ZvTest
