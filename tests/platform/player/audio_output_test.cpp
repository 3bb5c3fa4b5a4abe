// Sound played by the engine through the audio output reaches the test
// server's "Speakers" sink at the chosen volume.
#include "PulseTestSupport.h"
#include "synthetic_streams.h"

#include <Zolvex/Player/AudioOutput.h>

#include <gtest/gtest.h>

using namespace Zolvex;
using namespace Zolvex::Player;

namespace {

class EndObserver : public IPlayerEventObserver
{
public:
    void HandlePosChange(long long) override {}
    void HandleStatusChange(IPlayerControl::Statuses status) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (status == IPlayerControl::STATUS_END_OF_STREAM)
            ended = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

// Plays a 1 s, 440 Hz clip at the volume and records the speakers' monitor
// meanwhile; returns the tone's level there.
double PlayAndMeasure(int volume, bool& ended)
{
    boost::intrusive_ptr<IAudioOutputDevice> output = CreateAudioOutputDevice();
    output->GetVolumeControl()->SetVolume(volume);
    EXPECT_EQ(output->GetVolumeControl()->GetVolume(), volume);
    boost::intrusive_ptr<IPlayerSystem> system = CreatePlayerSystem();
    system->GetSetup()->SetAudioRenderer(output->GetAudioRenderer());
    EndObserver observer;
    system->GetEventSender()->AttachObserver(&observer);
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(32, 32, 30, 30, 0));
    boost::intrusive_ptr<Synthetic::Audio> audio(new Synthetic::Audio(48000, 2, 1000000, 1024));
    audio->amplitude = 16000;
    system->GetSetup()->SetStreamsSync(video, audio);

    Platform::Audio::StreamFormat format; // s16 stereo 44100
    std::mutex mutex;
    std::vector<double> left;
    Platform::Audio::InputStream input("zv_speakers", format, 4410, 3,
                                       [&](const void* data, unsigned frames, long long) {
                                           std::lock_guard<std::mutex> guard(mutex);
                                           const int16_t* s = static_cast<const int16_t*>(data);
                                           for (unsigned i = 0; i < frames; ++i)
                                               left.push_back(s[2 * i] / 32768.0);
                                       });
    EXPECT_EQ(input.Start(), Platform::Audio::kSuccess);
    system->GetControl()->SetPositionSync(0);
    system->GetControl()->StartSync();
    ZvTest::WakeSink("zv_speakers");
    {
        std::unique_lock<std::mutex> lock(observer.mutex);
        ended = observer.changed.wait_for(lock, std::chrono::seconds(10), [&] { return observer.ended; });
    }
    input.Stop();
    system->GetEventSender()->DetachObserver(&observer);
    std::lock_guard<std::mutex> guard(mutex);
    return ZvTest::ToneLevel(left, 440.0, 44100.0);
}

} // namespace

TEST(AudioOutput, PlaysTheSoundOnTheDefaultOutputAtItsVolume)
{
    ZvTest::PulseLock lock;
    struct Case
    {
        int volume;
        bool audible;
    } cases[] = {{100, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        bool ended = false;
        const double level = PlayAndMeasure(c.volume, ended);
        EXPECT_TRUE(ended);
        if (c.audible)
            EXPECT_GT(level, 0.02);
        else
            EXPECT_LT(level, 0.001);
    }
}

TEST(AudioOutput, VolumeStaysWithinItsScale)
{
    boost::intrusive_ptr<IAudioOutputDevice> output = CreateAudioOutputDevice();
    EXPECT_EQ(output->GetVolumeControl()->GetVolume(), 100);
    const int cases[][2] = {{37, 37}, {0, 0}, {-5, 0}, {250, 100}};
    for (const auto& c : cases) {
        output->GetVolumeControl()->SetVolume(c[0]);
        EXPECT_EQ(output->GetVolumeControl()->GetVolume(), c[1]) << c[0];
    }
}
