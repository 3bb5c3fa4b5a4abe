/*
 * Checks the process-wide AudioDeviceManager against a running sound server that must already
 * offer the devices zv_speakers, zv_sonvik and zv_mic. The tests cover the device list, flags and
 * defaults, look-ups, changes of the current devices, observer notifications, average volumes and
 * reader creation. The server's defaults are read back with pactl, and extra devices come from
 * modules loaded during a test. Because the manager is a singleton, its state carries from one
 * test to the next, so every test reloads it first.
 */
#include "AudioTestSupport.h"
#include "PulseTestSupport.h"

#include "Utils/Audio/AudioDeviceManager.h"
#include "Utils/Audio/AudioReader.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

using Zolvex::Util::AudioDeviceInfo;
using Zolvex::Util::AudioDeviceManager;

namespace {

// Every test starts from the server as it is now.
class AudioDeviceManagerTest : public ::testing::Test
{
protected:
    // Refreshes the singleton's cached list, which earlier tests may have left out of step with
    // the server.
    void SetUp() override { manager.LoadDevices(); }

    // Both members are built before SetUp and destroyed after the test body, so what they hold
    // covers the whole test.
    ZvTest::PulseLock lock;
    ZvTest::DefaultsKept kept;
    AudioDeviceManager& manager = AudioDeviceManager::Instance();
};

// Matches by uid alone with a linear scan. An empty list gives false.
bool Contains(const std::vector<AudioDeviceInfo>& devices, const std::string& uid)
{
    for (const AudioDeviceInfo& device : devices)
        if (device.uid == uid)
            return true;
    return false;
}

} // namespace

TEST_F(AudioDeviceManagerTest, ListsDevicesWithFlagsAndDefaults)
{
    const AudioDeviceInfo speakers = ZvTest::DeviceByUid("zv_speakers");
    const AudioDeviceInfo sonvik = ZvTest::DeviceByUid("zv_sonvik");
    const AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");

    // The flags are compared as whole values, so one extra or missing bit fails that row.
    struct Row { AudioDeviceInfo device; const char* name; uint32_t flags; };
    const Row table[] = {
        {speakers, "Speakers", 1 | 2 | 8 | 16},
        {sonvik, "Zolvex Sonvik", 1 | 2},
        {mic, "Test Microphone", 1 | 2 | 4},
    };
    for (const Row& row : table) {
        // Failures inside the loop are labelled with the row's device name.
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.device.uid.empty());
        EXPECT_NE(row.device.id, 0);
        EXPECT_EQ(row.device.name, row.name);
        EXPECT_EQ(row.device.flags, row.flags);
    }

    // Current and initial devices agree here because SetUp has just loaded, and loading takes the
    // system defaults as both.
    EXPECT_EQ(manager.GetCurrentInput(), mic);
    EXPECT_EQ(manager.GetInitialInput(), mic);
    EXPECT_EQ(manager.GetCurrentOutput(), speakers);
    EXPECT_EQ(manager.GetInitialOutput(), speakers);
    EXPECT_EQ(manager.GetCurrentSystemOutput(), speakers);
    EXPECT_EQ(manager.GetInitialSystemOutput(), speakers);

    EXPECT_TRUE(Contains(manager.GetInputs(), "zv_mic"));
    EXPECT_TRUE(Contains(manager.GetOutputs(), "zv_speakers"));
    EXPECT_FALSE(manager.HasWaveOutMix());
}

TEST_F(AudioDeviceManagerTest, InputOnlyDevicesAreNoOutputs)
{
    ZvTest::PulseModule source("module-null-source source_name=zv_probe_source");
    ASSERT_TRUE(source.Loaded());
    // The manager sees the new source only after a reload.
    manager.LoadDevices();
    const AudioDeviceInfo device = ZvTest::DeviceByUid("zv_probe_source");
    EXPECT_EQ(device.flags, 1u);
    EXPECT_TRUE(Contains(manager.GetInputs(), "zv_probe_source"));
    EXPECT_FALSE(Contains(manager.GetOutputs(), "zv_probe_source"));
    EXPECT_TRUE(manager.CanRecord(device));
    EXPECT_TRUE(manager.CanRecord(device.id));

    // Not an output: nothing changes.
    manager.SetCurrentOutput(device);
    // Both the manager's current output and the server's default sink stay on zv_speakers.
    EXPECT_EQ(manager.GetCurrentOutput().uid, "zv_speakers");
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
}

TEST_F(AudioDeviceManagerTest, Lookups)
{
    const AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");
    EXPECT_EQ(manager.FindDeviceById(mic.id), mic);
    // A look-up that misses returns a device with an empty uid instead of failing.
    EXPECT_TRUE(manager.FindDeviceById(987654321).uid.empty());
    EXPECT_TRUE(manager.FindDeviceByUid("zv_none").uid.empty());

    const std::vector<AudioDeviceInfo> devices = manager.GetDevices();
    const int index = manager.FindIndexOf(mic);
    ASSERT_GE(index, 0);
    EXPECT_EQ(devices[index], mic);
    AudioDeviceInfo renamed = mic;
    renamed.name = "another name";
    // The index is found by uid, so a renamed copy still matches.
    EXPECT_EQ(manager.FindIndexOf(renamed), index); // by uid only
    EXPECT_EQ(manager.FindIndexOf(AudioDeviceInfo::nullDevice), -1);

    EXPECT_TRUE(manager.IsDeviceValid(mic));
    AudioDeviceInfo otherFlags = mic;
    otherFlags.flags |= 64;
    // Validity compares more than the uid: the same device with one extra flag is not valid.
    EXPECT_FALSE(manager.IsDeviceValid(otherFlags));
    EXPECT_FALSE(manager.IsDeviceValid(AudioDeviceInfo::nullDevice));
    EXPECT_FALSE(manager.CanRecord(AudioDeviceInfo::nullDevice));
    // The id overload of CanRecord also refuses an id the manager does not list.
    EXPECT_FALSE(manager.CanRecord(987654321LL));
}

TEST_F(AudioDeviceManagerTest, TheSystemSoundDeviceIsFoundByName)
{
    const AudioDeviceInfo grabber = manager.GetGrabber();
    // The grabber is picked by comparing device names with zolvexSonvikDeviceName.
    EXPECT_EQ(grabber.name, AudioDeviceManager::zolvexSonvikDeviceName);
    EXPECT_EQ(grabber.uid, "zv_sonvik");
    EXPECT_TRUE(manager.CanGrab());
    EXPECT_TRUE(grabber.IsGrabber());
    EXPECT_FALSE(ZvTest::DeviceByUid("zv_mic").IsGrabber());
    EXPECT_FALSE(AudioDeviceInfo::nullDevice.IsGrabber());
}

TEST_F(AudioDeviceManagerTest, SettingDefaultsMovesTheSystemDefaults)
{
    const AudioDeviceInfo speakers = ZvTest::DeviceByUid("zv_speakers");
    const AudioDeviceInfo sonvik = ZvTest::DeviceByUid("zv_sonvik");
    const AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");

    manager.SetCurrentOutput(sonvik);
    EXPECT_EQ(manager.GetCurrentOutput(), sonvik);
    // Setting the current output moves the server's default sink, but the initial output stays
    // what loading found.
    EXPECT_EQ(manager.GetInitialOutput(), speakers);
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_sonvik");
    manager.SetCurrentInput(sonvik);
    EXPECT_EQ(manager.GetCurrentInput(), sonvik);
    // Choosing an output device as input makes its monitor source, with uid plus ".monitor", the
    // server's default source.
    EXPECT_EQ(ZvTest::Pactl("get-default-source"), "zv_sonvik.monitor");

    // A reload takes the system's defaults as both current and initial.
    manager.LoadDevices();
    // The initial output is now zv_sonvik because the earlier set changed the server default that
    // the reload reads.
    EXPECT_EQ(manager.GetInitialOutput().uid, "zv_sonvik");
    EXPECT_EQ(manager.GetCurrentInput().uid, "zv_sonvik");

    manager.SetCurrentOutput(speakers);
    manager.SetCurrentSystemOutput(speakers);
    manager.SetCurrentInput(mic);
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
    // The mic's input is also its ".monitor" source, so zv_mic is a sink on this server.
    EXPECT_EQ(ZvTest::Pactl("get-default-source"), "zv_mic.monitor");

    // An unknown device is refused.
    manager.SetCurrentOutput(AudioDeviceInfo::nullDevice);
    // The null device is refused, so the current output stays on zv_speakers.
    EXPECT_EQ(manager.GetCurrentOutput().uid, "zv_speakers");
}

TEST_F(AudioDeviceManagerTest, ObserversHearChangedThenConnectedThenDisconnected)
{
    ZvTest::SettleDeviceEvents();
    ZvTest::RecordingObserver::Log log;
    auto a = boost::make_shared<ZvTest::RecordingObserver>("A", log);
    auto b = boost::make_shared<ZvTest::RecordingObserver>("B", log);
    manager.AddHandler(a);
    manager.AddHandler(b);
    // The log below has exactly one entry per observer, so the duplicate and the null handler add
    // no registration.
    manager.AddHandler(a); // a duplicate: still one registration
    manager.AddHandler(boost::shared_ptr<AudioDeviceManager::EventHandler>());

    const std::vector<AudioDeviceInfo> before = manager.GetDevices();
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_plug");
    ASSERT_TRUE(sink.Loaded());
    // Waiting for B's connect, the last expected entry, means all four entries are in the log.
    // Each observer hears "changed" before any "connected", in registration order.
    ASSERT_TRUE(log.WaitFor("B:connected:zv_probe_plug"));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{
                                 "A:changed", "B:changed", "A:connected:zv_probe_plug", "B:connected:zv_probe_plug"}));
    {
        std::lock_guard<std::mutex> guard(log.mutex);
        // One previous list per observer, and it holds the devices as they were before the module
        // loaded.
        ASSERT_EQ(log.previousLists.size(), 2u);
        EXPECT_EQ(log.previousLists[0], before);
    }
    EXPECT_FALSE(ZvTest::DeviceByUid("zv_probe_plug").uid.empty());

    // Clears the entries and the previous lists together, so the next checks see only the unload.
    log.Clear();
    sink.Unload();
    ASSERT_TRUE(log.WaitFor("B:disconnected:zv_probe_plug"));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"A:changed", "B:changed", "A:disconnected:zv_probe_plug",
                                                       "B:disconnected:zv_probe_plug"}));
    EXPECT_TRUE(ZvTest::DeviceByUid("zv_probe_plug").uid.empty());

    // Removed observers hear nothing more.
    manager.RemoveHandler(a);
    log.Clear();
    ZvTest::PulseModule again("module-null-sink sink_name=zv_probe_plug2");
    ASSERT_TRUE(log.WaitFor("B:connected:zv_probe_plug2"));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"B:changed", "B:connected:zv_probe_plug2"}));
    manager.RemoveHandler(b);
    // Removing a null handler is accepted.
    manager.RemoveHandler(boost::shared_ptr<AudioDeviceManager::EventHandler>());
}

TEST_F(AudioDeviceManagerTest, AverageVolumes)
{
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_volume");
    ASSERT_TRUE(sink.Loaded());
    // Channels at 50% and 70% average to 0.6. The tolerance allows for the server keeping volumes
    // in whole steps.
    ZvTest::Pactl("set-sink-volume zv_probe_volume 50% 70%");
    ZvTest::Pactl("set-source-volume zv_probe_volume.monitor 60%");
    manager.LoadDevices();
    const AudioDeviceInfo device = ZvTest::DeviceByUid("zv_probe_volume");
    ASSERT_FALSE(device.uid.empty());

    EXPECT_NEAR(manager.GetOutputAverageVolume(device.id), 0.6f, 0.002f);
    EXPECT_NEAR(manager.GetInputAverageVolume(device.id), 0.6f, 0.002f);
    // Id 0 reads as zero volume.
    EXPECT_EQ(manager.GetOutputAverageVolume(0), 0.0f);
    // Nothing readable: full volume.
    EXPECT_EQ(manager.GetOutputAverageVolume(987654321), 1.0f);
}

TEST_F(AudioDeviceManagerTest, CreatesReadersForItsDevices)
{
    const AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");
    boost::shared_ptr<Zolvex::Util::AudioReader> reader =
        manager.CreateReader(mic, Zolvex::Util::AUDIO_QUALITY_48000_STEREO);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetDeviceInfo(), mic);
    EXPECT_EQ(reader->GetAudioQuality(), Zolvex::Util::AUDIO_QUALITY_48000_STEREO);
    EXPECT_EQ(reader->GetMetrics().sampleRate, 48000);
    EXPECT_FALSE(reader->IsRunning());
}
