/*
 * Builds the executors that the media and playback controllers ask for. Each call returns a new
 * heap object, and the factory keeps no pointer to it. The three playback executors are reached
 * through the helper bases instead of direct overrides.
 */
#include "libraries/logic/Core/ExecutorFactory.h"

#include "libraries/logic/Core/Executors.h"
#include "libraries/logic/Core/PlaybackExecutors.h"

namespace Core {

// Each helper base is bound here to one member function, so its create() forwards through this
// pointer. This holds for the helpers' whole life because they are this object's own bases.
ExecutorFactory::ExecutorFactory()
    : ExecutorFactoryHelper<ExecutorFactory, Playback::Controller::Creator>(this, &ExecutorFactory::createPlaybackCreator)
    , ExecutorFactoryHelper<ExecutorFactory, Playback::Controller::Updater>(this, &ExecutorFactory::createPlaybackUpdater)
    , ExecutorFactoryHelper<ExecutorFactory, Playback::Controller::Destroyer>(this,
                                                                            &ExecutorFactory::createPlaybackDestroyer)
{
}

Media::FileOpener* ExecutorFactory::CreateFileOpener(const Types::String& path, int trackIndex)
{
    return new FileOpenerImpl(path, trackIndex);
}

Media::VideoDecoder* ExecutorFactory::CreateVideoDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                                         boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                                         const std::set<long long>& previewPositions)
{
    return new VideoDecoderImpl(raw, decoded, previewPositions);
}

Media::AudioDecoder* ExecutorFactory::CreateAudioDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw)
{
    return new AudioDecoderImpl(raw);
}

Playback::Controller::Creator* ExecutorFactory::createPlaybackCreator()
{
    return new PlaybackCreator();
}

Playback::Controller::Updater* ExecutorFactory::createPlaybackUpdater()
{
    return new PlaybackUpdater();
}

Playback::Controller::Destroyer* ExecutorFactory::createPlaybackDestroyer()
{
    return new PlaybackDestroyer();
}

} // namespace Core
