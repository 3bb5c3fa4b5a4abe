#pragma once

// Makes the media executors for the media controller and the player
// executors for the playback controller. It has no state; the application
// builds it before the task controller.

#include "libraries/logic/Core/ExecutorFactoryHelper.h"
#include "libraries/logic/Media/Executors.h"
#include "libraries/logic/Playback/Executors.h"

namespace Core {

class ExecutorFactory : public Media::ICreatorFileOpener,
                        public Media::ICreatorVideoDecoder,
                        public Media::ICreatorAudioDecoder,
                        public ExecutorFactoryHelper<ExecutorFactory, Playback::Controller::Creator>,
                        public ExecutorFactoryHelper<ExecutorFactory, Playback::Controller::Updater>,
                        public ExecutorFactoryHelper<ExecutorFactory, Playback::Controller::Destroyer>
{
public:
    ExecutorFactory();
    ~ExecutorFactory() override {}

    Media::FileOpener* CreateFileOpener(const Types::String& path, int trackIndex) override;
    Media::VideoDecoder* CreateVideoDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                            boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                            const std::set<long long>& previewPositions) override;
    Media::AudioDecoder* CreateAudioDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw) override;

    Playback::Controller::Creator* createPlaybackCreator();
    Playback::Controller::Updater* createPlaybackUpdater();
    Playback::Controller::Destroyer* createPlaybackDestroyer();
};

} // namespace Core
