// Sound played by the engine through the audio output reaches the test
// server's "Speakers" sink at the chosen volume; the output keeps one stream
// from before the first play on, and counts as heard only what the device
// has played.
#include "PulseTestSupport.h"
#include "../../support/poll_until.h"
#include "synthetic_streams.h"

#include <Zolvex/Player/AudioOutput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
        if (status == IPlayerControl::STATUS_END_OF_STREAM) {
            ended = true;
            endedAt = std::chrono::steady_clock::now();
        }
    }
    bool Ended(std::chrono::steady_clock::time_point& at)
    {
        std::lock_guard<std::mutex> lock(mutex);
        at = endedAt;
        return ended;
    }

private:
    std::mutex mutex;
    bool ended = false;
    std::chrono::steady_clock::time_point endedAt;
};

// Plays a 1 s, 440 Hz clip at the volume and records the speakers' monitor
// meanwhile; returns the tone's level there while the output played it: from
// its first frame heard, by the output's own timing, to the end the player
// reports once the output has played all of it. Any break in the sound
// shifts the tone's phase and lowers the level.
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
    system->GetControl()->SetPositionSync(0);
    // The output's stream is open by now. Woken before the recording, the
    // speakers stand still for none of it, so the monitor's timing holds.
    ZvTest::WakeSink("zv_speakers");

    // The monitor's sound at its sample times; what it lost stays silent.
    Platform::Audio::StreamFormat format; // s16 stereo 44100
    std::mutex mutex;
    std::vector<double> left;
    Platform::Audio::InputStream input("zv_speakers", format, 4410, 3,
                                       [&](const void* data, unsigned frames, long long time) {
                                           if (!data)
                                               return;
                                           std::lock_guard<std::mutex> guard(mutex);
                                           const int16_t* s = static_cast<const int16_t*>(data);
                                           left.resize(std::max<size_t>(left.size(), time + frames));
                                           for (unsigned i = 0; i < frames; ++i)
                                               left[time + i] = s[2 * i] / 32768.0;
                                       });
    EXPECT_EQ(input.Start(), Platform::Audio::kSuccess);

    IAudioRenderer* renderer = output->GetAudioRenderer().get();
    std::chrono::steady_clock::time_point began, endedAt;
    bool heard = false;
    system->GetControl()->StartSync();
    ended = ZvTest::PollUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            const long long played = renderer->GetPlayedFrames();
            if (!heard && played > 0) {
                heard = true;
                began = now - std::chrono::microseconds(played * 1000000 / 48000);
            }
            return observer.Ended(endedAt);
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(heard);

    // The monitor hands its sound over a tenth of a second at a time: the
    // recording goes on until it holds the end.
    std::chrono::steady_clock::time_point recordingStart;
    EXPECT_TRUE(ZvTest::PollUntil([&] { return input.GetStartTime(recordingStart); }));
    const auto frameAt = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(t - recordingStart).count() * 44100 / 1000000;
    };
    const long long last = frameAt(endedAt);
    EXPECT_TRUE(ZvTest::PollUntil([&] {
        std::lock_guard<std::mutex> guard(mutex);
        return static_cast<long long>(left.size()) >= last;
    }));
    input.Stop();
    system->GetEventSender()->DetachObserver(&observer);
    std::lock_guard<std::mutex> guard(mutex);
    const long long size = static_cast<long long>(left.size());
    const long long first = std::max<long long>(0, std::min<long long>(frameAt(began), size));
    const std::vector<double> played(left.begin() + first, left.begin() + std::max(first, std::min(last, size)));
    return ZvTest::ToneLevel(played, 440.0, 44100.0);
}

// Hands out silence and counts the frames.
class CountingProvider : public IAudioDataProvider
{
public:
    int ProvideAudio(void*, int frames) override
    {
        provided += frames;
        return frames;
    }
    std::atomic<long long> provided{0};
};

// The streams that came on the server since `before`.
std::vector<std::string> NewSinkInputs(const std::vector<std::string>& before)
{
    std::vector<std::string> added;
    for (const std::string& input : ZvTest::SinkInputs())
        if (std::find(before.begin(), before.end(), input) == before.end())
            added.push_back(input);
    return added;
}

} // namespace

// Play, stop and play again run on the stream opened when the output was
// made ready; it goes with the output.
TEST(AudioOutput, KeepsOneStreamFromBeforeThePlaysOn)
{
    ZvTest::PulseLock lock;
    const std::vector<std::string> before = ZvTest::SinkInputs();
    boost::intrusive_ptr<IAudioOutputDevice> output = CreateAudioOutputDevice();
    IAudioRenderer* renderer = output->GetAudioRenderer().get();
    renderer->PrepareRender(48000, 2);
    const std::vector<std::string> prepared = NewSinkInputs(before);
    ASSERT_EQ(prepared.size(), 1u);
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        CountingProvider provider;
        ASSERT_TRUE(renderer->StartRender(&provider, 48000, 2));
        ASSERT_TRUE(ZvTest::PollUntil([&] { return renderer->GetPlayedFrames() > 0; }));
        EXPECT_LE(renderer->GetPlayedFrames(), provider.provided.load());
        EXPECT_EQ(NewSinkInputs(before), prepared);
        renderer->StopRender();
        const long long provided = provider.provided;
        EXPECT_EQ(renderer->GetPlayedFrames(), 0);
        EXPECT_EQ(NewSinkInputs(before), prepared);
        EXPECT_EQ(provider.provided, provided); // no longer asked once stopped
    }
    output.reset();
    EXPECT_TRUE(ZvTest::PollUntil([&] { return NewSinkInputs(before).empty(); }));
}

// The clock the pictures follow runs only once the device plays the sound:
// while the speakers stand still, the sound handed out counts as unheard.
TEST(AudioOutput, CountsSoundAsHeardOnlyOnceTheDevicePlaysIt)
{
    ZvTest::PulseLock lock;
    boost::intrusive_ptr<IAudioOutputDevice> output = CreateAudioOutputDevice();
    IAudioRenderer* renderer = output->GetAudioRenderer().get();
    CountingProvider provider;
    {
        ZvTest::HeldSink held("zv_speakers");
        ASSERT_TRUE(renderer->StartRender(&provider, 48000, 2));
        // The server has taken the first two blocks of 1024 frames.
        ASSERT_TRUE(ZvTest::PollUntil([&] { return provider.provided >= 2048; }));
        EXPECT_EQ(renderer->GetPlayedFrames(), 0);
        held.Release();
        ASSERT_TRUE(ZvTest::PollUntil([&] { return renderer->GetPlayedFrames() > 0; }));
    }
    EXPECT_LE(renderer->GetPlayedFrames(), provider.provided.load());
    renderer->StopRender();
}

namespace {

// Silence, then from `onsetBlock` on a steady level that is easy to find.
class StepAudio : public Synthetic::Audio
{
public:
    StepAudio(int onsetBlock) : Synthetic::Audio(48000, 2, 3000000, 1024), m_onsetBlock(onsetBlock)
    {
        constant = true;
    }
    boost::intrusive_ptr<Proc::IDataAudio> Read() override
    {
        value = m_read++ < m_onsetBlock ? 0 : 16000;
        return Synthetic::Audio::Read();
    }

private:
    int m_onsetBlock;
    int m_read = 0;
};

// When each picture was handed over, on the steady clock.
class TimingRenderer : public IVideoRenderer, private RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    void RenderFrame(boost::intrusive_ptr<Proc::IDataVideo> frame) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        shown.emplace_back(frame->GetTimestamp(), std::chrono::steady_clock::now());
    }
    void Clear() override {}
    std::mutex mutex;
    std::vector<std::pair<long long, std::chrono::steady_clock::time_point>> shown;
};

long long Micros(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

} // namespace

// A moment of the clip is heard on the speakers when its picture is shown:
// the pictures follow the sound device's own timing.
TEST(AudioOutput, PicturesAreShownWhenTheirSoundIsHeard)
{
    ZvTest::PulseLock lock;
    boost::intrusive_ptr<IAudioOutputDevice> output = CreateAudioOutputDevice();
    boost::intrusive_ptr<IPlayerSystem> system = CreatePlayerSystem();
    boost::intrusive_ptr<TimingRenderer> pictures(new TimingRenderer);
    system->GetSetup()->SetAudioRenderer(output->GetAudioRenderer());
    system->GetSetup()->SetVideoRenderer(pictures);
    const int onsetBlock = 47;
    const long long onset = onsetBlock * 1024LL * 1000000 / 48000; // about 1 s into the clip
    system->GetSetup()->SetStreamsSync(new Synthetic::Video(32, 32, 30, 90, 0), new StepAudio(onsetBlock));
    system->GetControl()->SetPositionSync(0);

    // The speakers' monitor in 10 ms buffers: the sound comes in as the
    // speakers play it, a buffer at most late.
    Platform::Audio::StreamFormat format; // s16 stereo 44100
    std::mutex mutex;
    std::chrono::steady_clock::time_point heardAt;
    bool heard = false;
    Platform::Audio::InputStream input("zv_speakers", format, 441, 3, [&](const void* data, unsigned frames, long long) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> guard(mutex);
        const int16_t* s = static_cast<const int16_t*>(data);
        for (unsigned i = 0; i < frames && !heard; ++i)
            if (s[2 * i] > 8000) {
                heard = true;
                heardAt = now - std::chrono::microseconds((frames - i) * 1000000LL / format.sampleRate);
            }
    });
    ASSERT_EQ(input.Start(), Platform::Audio::kSuccess);
    ZvTest::WakeSink("zv_speakers");

    system->GetControl()->StartSync();
    ASSERT_TRUE(ZvTest::PollUntil([&] {
        std::lock_guard<std::mutex> guard(mutex);
        return heard;
    }));
    ASSERT_TRUE(ZvTest::PollUntil([&] {
        std::lock_guard<std::mutex> guard(pictures->mutex);
        return !pictures->shown.empty() && pictures->shown.back().first > onset + 200000;
    }));
    system->GetControl()->StopSync();
    input.Stop();

    // Where the clip's time stood on the steady clock, by the sound and by
    // the first picture at or after the onset.
    std::lock_guard<std::mutex> guard(mutex);
    const long long soundEpoch = Micros(heardAt.time_since_epoch()) - onset;
    std::lock_guard<std::mutex> shownGuard(pictures->mutex);
    long long pictureEpoch = 0;
    for (const auto& shown : pictures->shown)
        if (shown.first >= onset) {
            pictureEpoch = Micros(shown.second.time_since_epoch()) - shown.first;
            break;
        }
    EXPECT_NEAR(static_cast<double>(pictureEpoch - soundEpoch), 0.0, 60000.0);
}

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
