/*
 * Implements both sides of the engine. The player's threads store each report under the event
 * mutex and post one User event to the engine's scheduler. On the scheduler's thread, ping then
 * hands the engine to the controller. Renderer calls from the player go, under the renderer mutex,
 * to whichever renderers the GUI thread last set. Video calls are held back while the releasing
 * flag is set.
 */
#include "libraries/logic/Playback/Engine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>

namespace Playback {

Controller::Engine::Engine(Controller& controller, const Playback::Object* playback)
    : controller(controller)
    , playback(playback)
    , scheduler(this, &Engine::ping, 0, true)
{
}

Controller::Engine::~Engine()
{
    // The player reference is dropped before any member of the engine is destroyed.
    player.reset();
}

long Controller::Engine::Release() const
{
    // The count is kept in a local because after delete this no member may be read.
    const long n = refCount.ReleaseImpl();
    if (n == 0)
        delete this;
    return n;
}

void Controller::Engine::HandlePosChange(long long position)
{
    QMutexLocker lock(&eventMutex);
    // Only the latest report is kept, so reports arriving before the ping collapse into one value.
    lastPosition = position;
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

void Controller::Engine::HandleStatusChange(Zolvex::Player::IPlayerControl::Statuses status)
{
    QMutexLocker lock(&eventMutex);
    lastStatus = status;
    QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User));
}

void Controller::Engine::ping()
{
    // The controller gets the engine, not the report; the stored values are read back through
    // reportedPosition and reportedStatus.
    controller.playerChanged(this);
}

long long Controller::Engine::reportedPosition() const
{
    QMutexLocker lock(&eventMutex);
    return lastPosition;
}

int Controller::Engine::reportedStatus() const
{
    QMutexLocker lock(&eventMutex);
    return lastStatus;
}

void Controller::Engine::setReleasing(bool value)
{
    QMutexLocker lock(&eventMutex);
    releasing = value;
}

void Controller::Engine::RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame)
{
    QMutexLocker lock(&rendererMutex);
    if (videoRenderer && !releasing)
        videoRenderer->RenderFrame(frame);
}

void Controller::Engine::Clear()
{
    // Blanking is showing "no frame": kept back like a frame while a
    // release runs.
    QMutexLocker lock(&rendererMutex);
    if (videoRenderer && !releasing)
        videoRenderer->Clear();
}

void Controller::Engine::PrepareRender(int rate, int channels)
{
    QMutexLocker lock(&rendererMutex);
    // Audio calls ignore releasing; only a missing audio renderer silences them.
    if (audioRenderer)
        audioRenderer->PrepareRender(rate, channels);
}

bool Controller::Engine::StartRender(Zolvex::Player::IAudioDataProvider* provider, int rate, int channels)
{
    QMutexLocker lock(&rendererMutex);
    return audioRenderer ? audioRenderer->StartRender(provider, rate, channels) : false;
}

void Controller::Engine::StopRender()
{
    QMutexLocker lock(&rendererMutex);
    if (audioRenderer)
        audioRenderer->StopRender();
}

long long Controller::Engine::GetPlayedFrames() const
{
    QMutexLocker lock(&rendererMutex);
    return audioRenderer ? audioRenderer->GetPlayedFrames() : 0;
}

void Controller::Engine::setRenderers(Zolvex::Player::IVideoRenderer* video, Zolvex::Player::IAudioRenderer* audio)
{
    QMutexLocker lock(&rendererMutex);
    // Held under the renderer mutex, so no forwarded call can reach the old renderer after it is
    // stopped.
    if (audioRenderer)
        audioRenderer->StopRender();
    videoRenderer = video;
    audioRenderer = audio;
}

void Controller::Engine::clearRenderers()
{
    QMutexLocker lock(&rendererMutex);
    // Calls the renderer directly, so blanking happens even while releasing, unlike Clear.
    if (videoRenderer)
        videoRenderer->Clear();
}

Zolvex::Player::IVideoRenderer* Controller::Engine::currentVideoRenderer() const
{
    QMutexLocker lock(&rendererMutex);
    return videoRenderer;
}

Zolvex::Player::IAudioRenderer* Controller::Engine::currentAudioRenderer() const
{
    QMutexLocker lock(&rendererMutex);
    return audioRenderer;
}

} // namespace Playback
