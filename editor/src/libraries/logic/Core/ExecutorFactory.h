#pragma once

// Makes the media executors for the media controller. It has no state; the
// application builds it before the task controller.

#include "libraries/logic/Media/Executors.h"

namespace Core {

class ExecutorFactory : public Media::ICreatorFileOpener,
                        public Media::ICreatorVideoDecoder,
                        public Media::ICreatorAudioDecoder
{
public:
    ExecutorFactory() = default;
    ~ExecutorFactory() override {}

    Media::FileOpener* CreateFileOpener(const Types::String& path, int trackIndex) override;
    Media::VideoDecoder* CreateVideoDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                            boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                            const std::set<long long>& previewPositions) override;
    Media::AudioDecoder* CreateAudioDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw) override;
};

} // namespace Core
