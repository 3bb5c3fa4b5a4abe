/*
 * Carries out player work on a worker thread. PlaybackCreator builds a player system and hands it
 * the renderers set in init(). PlaybackUpdater applies one command (play, stop, previous frame,
 * next frame or release), optionally with new streams. PlaybackDestroyer drops a player. The
 * updater is filled by setState(), setStreams() and one init call before execute(). Positions
 * arrive in milliseconds and are kept in microseconds.
 */
#include "libraries/logic/Core/PlaybackExecutors.h"

#include "libraries/logic/Core/Executors.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Filters>

#include <glog/logging.h>

#include <cstdlib>

namespace Core {

namespace {

// Unaligned audio is only realigned to the picture past this drift.
const long long maxDrift = 100000;
// A playing player is not sought for a request this little behind it.
const long long seekTolerance = 1000000;

template <class S>
void seek(const boost::intrusive_ptr<S>& stream, long long position)
{
    // The seek is requested and then carried out at once, so the stream already stands at the
    // position when it is used next.
    stream->RequestSeek(position, nullptr);
    stream->DoSeek();
}

} // namespace

// --- creator ---------------------------------------------------------------

void PlaybackCreator::init(Zolvex::Player::IVideoRenderer* video, Zolvex::Player::IAudioRenderer* audio)
{
    videoRenderer = video;
    audioRenderer = audio;
}

void PlaybackCreator::execute()
{
    // Both renderers from init() are attached right after creation; execute() without init()
    // passes null renderers.
    core = Zolvex::Player::CreatePlayerSystem();
    core->GetSetup()->SetVideoRenderer(videoRenderer);
    core->GetSetup()->SetAudioRenderer(audioRenderer);
}

// --- updater ---------------------------------------------------------------

void PlaybackUpdater::setState(Zolvex::Player::IPlayerEventObserver* o, Zolvex::Player::IPlayerSystem* player,
                               long long positionMs)
{
    observer = o;
    core = player;
    // Milliseconds become microseconds. Example: 40 ms becomes 40000.
    position = positionMs * 1000;
}

void PlaybackUpdater::setStreams(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> v,
                                 boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> a, bool f)
{
    video = v;
    audio = a;
    first = f;
}

long long PlaybackUpdater::target() const
{
    // Adding 999 microseconds lands at the end of the requested millisecond. Example: 40 ms gives
    // 40999, and -1 ms gives -1, which is clamped to 0.
    const long long t = position + 999;
    return t < 0 ? 0 : t;
}

void PlaybackUpdater::execute()
{
    try {
        updateStreams();
    } catch (const std::exception& e) {
        LOG(WARNING) << "Player update failed: " << describeFailure(e);
    }
    // The player goes with its last holder on a worker thread, never on
    // the GUI thread that deletes this executor.
    core.reset();
}

void PlaybackUpdater::updateStreams()
{
    // Without a player, the command is dropped silently.
    if (!core)
        return;
    Zolvex::Player::IPlayerControl* control = core->GetControl().get();
    // Every command except play stops the player first, so stepping, stopping and releasing act on
    // a halted player.
    if (command != play)
        control->StopSync();
    if (observer)
        core->GetEventSender()->AttachObserver(observer);
    if (command != release) {
        if (video || audio)
            applyStreams();
        if (command == play) {
            // Truncates the player position to whole milliseconds, still in microseconds. Example:
            // 40,123,456 becomes 40,123,000.
            const long long current = control->GetPlayPosition() / 1000 * 1000;
            // Seeks only when the request is ahead of the player or more than seekTolerance behind
            // it. Example: with current at 5,000,000, a request of 4,500,000 plays on, while
            // 3,900,000 seeks.
            if (position < current - seekTolerance || position > current)
                control->SetPositionSync(target());
            if (observer)
                observer->HandlePosChange(position);
            // StartSync is called only when the status is none of idle, playing or starting.
            const Zolvex::Player::IPlayerControl::Statuses status = control->GetStatus();
            if (status != Zolvex::Player::IPlayerControl::STATUS_IDLE &&
                status != Zolvex::Player::IPlayerControl::STATUS_PLAYING &&
                status != Zolvex::Player::IPlayerControl::STATUS_STARTING)
                control->StartSync();
            return;
        }
    }
    // Positioning without playing.
    control->SetPositionSync(target());
    if (video) {
        if (command == nextFrame)
            control->GoToNextFrameSync();
        else if (command == previousFrame)
            control->GoToPrevFrameSync();
    }
    // Every non-play command ends here, matching isStreamsReleased(). Release skips applyStreams,
    // so the old streams stay until this clears them.
    releaseStreams();
}

void PlaybackUpdater::applyStreams()
{
    // First streams are sought 1000 microseconds past the position, so picture and sound start
    // from the same point.
    if (first) {
        if (video)
            seek(video, position + 1000);
        if (audio)
            seek(audio, position + 1000);
    }
    Zolvex::Player::IPlayerSetup* setup = core->GetSetup().get();
    // Picture alone goes to the player without any audio conversion.
    if (video && !audio) {
        setup->SetStreamsSync(video, nullptr);
        return;
    }
    if (video && audio && !first) {
        // On later updates, sound is moved to the picture's position only when the two differ by
        // more than maxDrift. Example: 40,000 apart is left alone.
        const long long picture = video->GetPosition();
        if (std::llabs(picture - audio->GetPosition()) > maxDrift)
            seek(audio, picture);
    }
    if (audio) {
        // Sound is converted to 16-bit stereo at 48 kHz before the player gets it, whatever the
        // source format.
        boost::intrusive_ptr<Zolvex::Proc::IFilterAudioConvert> converted =
            Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioConvert(
                audio, Zolvex::Proc::ImplNames::DEFAULT);
        Zolvex::Conf::SampleInfo info;
        info.Init(Zolvex::Conf::SAMPLE_FMT_S16, 48000, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
        converted->SetOutput(info);
        setup->SetStreamsSync(video, converted);
        return;
    }
    setup->SetStreamsSync(video, nullptr);
}

void PlaybackUpdater::releaseStreams()
{
    // The shown image is taken before stopping and clearing the streams, then set back, so the
    // player still holds it after the streams are gone.
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> image = core->GetControl()->GetCurrentImage();
    if (observer)
        core->GetEventSender()->DetachObserver(observer);
    core->GetControl()->StopSync();
    core->GetSetup()->SetStreamsSync(nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        core->GetControl()->SetImageSync(image);
}

} // namespace Core
