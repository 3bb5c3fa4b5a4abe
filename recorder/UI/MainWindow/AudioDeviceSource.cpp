/*
 * Forwards each device query and grabbing call to the process-wide audio device manager. It also
 * keeps one replaceable source that Current hands out; tests override the virtual methods and
 * install their subclass with SetCurrent.
 */
#include "UI/MainWindow/AudioDeviceSource.h"

#include <boost/make_shared.hpp>

namespace Zolvex {
namespace Pindrel {

namespace {

using Zolvex::Util::AudioDeviceManager;

boost::shared_ptr<AudioDeviceSource>& Installed()
{
    // A function-local static, created on first call, holds the installed source for the rest of
    // the process.
    static boost::shared_ptr<AudioDeviceSource> source;
    return source;
}

} // namespace

void AudioDeviceSource::AddHandler(boost::shared_ptr<EventHandler> handler)
{
    AudioDeviceManager::Instance().AddHandler(handler);
}

void AudioDeviceSource::RemoveHandler(boost::shared_ptr<EventHandler> handler)
{
    AudioDeviceManager::Instance().RemoveHandler(handler);
}

std::vector<Zolvex::Util::AudioDeviceInfo> AudioDeviceSource::GetInputs() const
{
    return AudioDeviceManager::Instance().GetInputs();
}

Zolvex::Util::AudioDeviceInfo AudioDeviceSource::GetGrabber() const
{
    return AudioDeviceManager::Instance().GetGrabber();
}

bool AudioDeviceSource::CanGrab() const { return AudioDeviceManager::Instance().CanGrab(); }

void AudioDeviceSource::StartGrabbing() { AudioDeviceManager::Instance().StartGrabbing(); }

void AudioDeviceSource::StopGrabbing() { AudioDeviceManager::Instance().StopGrabbing(); }

bool AudioDeviceSource::IsGrabber(const Zolvex::Util::AudioDeviceInfo& device) const
{
    // An empty uid never matches, even when the grabber's own uid is empty too.
    return !device.uid.empty() && device.uid == GetGrabber().uid;
}

boost::shared_ptr<AudioDeviceSource> AudioDeviceSource::Current()
{
    // Makes a default source when none is installed, so after SetCurrent with null the next call
    // builds a fresh one that talks to the manager.
    if (!Installed())
        Installed() = boost::make_shared<AudioDeviceSource>();
    return Installed();
}

void AudioDeviceSource::SetCurrent(boost::shared_ptr<AudioDeviceSource> source) { Installed() = source; }

} // namespace Pindrel
} // namespace Zolvex
