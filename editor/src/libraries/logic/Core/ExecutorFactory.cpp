#include "libraries/logic/Core/ExecutorFactory.h"

#include "libraries/logic/Core/Executors.h"

namespace Core {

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

} // namespace Core
