/*
 * Judges whether a conversion to a preset can run as SuperSpeed by asking the SDK, stream by
 * stream, whether the transcoding description would copy it losslessly. The stream-list Detect
 * builds a description from the preset and the given streams, then hands it to the description
 * Detect. GetListStreamInfoBase makes such streams from a file. Any failure inside either Detect
 * gives AccelerateNone with a warning.
 */
#include "Converter/AccelerateChecker.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/Exception>

#include <glog/logging.h>

#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

AccelerateType AccelerateChecker::Detect(boost::intrusive_ptr<const Conf::IPreset> preset,
                                         boost::intrusive_ptr<ClientAPI::TranscodingDescription> description)
{
    boost::intrusive_ptr<ClientAPI::PresetRebuilderConverter> rebuilder = ClientAPI::PresetRebuilderConverter::Create();
    try {
        if (!description)
            throw Zolvex::AddStack(std::logic_error("Not set transcodingDescription"));
        // One code per stream, indexed like the description's streams. A shorter list makes `at`
        // throw, which ends in AccelerateNone.
        const std::vector<int> codes = description->GetLosslessStreams(rebuilder);
        // A video preset judges every stream but sound; one without video
        // every stream but pictures.
        const bool videoPreset = !preset->GetStreamIds(Conf::IPreset::STREAM_TYPE_VIDEO).empty();
        // For example, with a video preset every audio stream is skipped, and only the video and
        // other streams decide.
        const int ignored = videoPreset ? ClientAPI::MEDIA_TYPE_AUDIO : ClientAPI::MEDIA_TYPE_VIDEO;
        bool verdict = true;
        // The loop stops at the first counted stream whose code is neither "no verdict" nor
        // "copy". A description with no counted stream keeps the verdict true and so gives
        // SuperSpeed.
        for (std::size_t i = 0; i < description->GetStreamCount() && verdict; ++i) {
            if (description->GetStream(i)->GetMediaType() == ignored)
                continue;
            const int code = codes.at(i);
            if (code != ClientAPI::TranscodingDescription::LOSSLESS_NO_VERDICT &&
                code != ClientAPI::TranscodingDescription::LOSSLESS_COPY)
                verdict = false;
        }
        return verdict ? AccelerateSuperSpeed : AccelerateNone;
    } catch (...) {
        // The preset is checked for null here, so the warning can be logged without it.
        LOG(WARNING) << "Exception: Can't detect lossless state. PresetId=" << (preset ? preset->GetId() : std::string());
        return AccelerateNone;
    }
}

AccelerateType AccelerateChecker::Detect(boost::intrusive_ptr<const Conf::IPreset> preset,
                                         std::vector<boost::intrusive_ptr<ClientAPI::StreamInfoBase> > streams)
{
    // Built under its own try: the description Detect below catches only its own failures.
    boost::intrusive_ptr<ClientAPI::TranscodingDescription> description;
    try {
        description = ClientAPI::TranscodingDescription::Create(preset);
        for (const boost::intrusive_ptr<ClientAPI::StreamInfoBase>& s : streams)
            description->AddStream(s);
    } catch (...) {
        LOG(WARNING) << "Exception: Can't detect lossless state. PresetId=" << (preset ? preset->GetId() : std::string());
        return AccelerateNone;
    }
    return Detect(preset, description);
}

std::vector<boost::intrusive_ptr<ClientAPI::StreamInfoBase> >
AccelerateChecker::GetListStreamInfoBase(const ioPath& file, bool allowSuperSpeed)
{
    boost::intrusive_ptr<ClientAPI::MediaSourceInfo> info = ClientAPI::MediaSourceInfo::Create(file, Core::Property(""));
    std::vector<boost::intrusive_ptr<ClientAPI::StreamInfoBase> > streams;
    // Copy-allowed streams let the SDK report a lossless copy. Re-encode streams are judged for
    // re-encoding.
    const int mode = allowSuperSpeed ? ClientAPI::StreamInfoBase::MODE_COPY_ALLOWED
                                     : ClientAPI::StreamInfoBase::MODE_REENCODE;
    for (std::size_t i = 0; i < info->GetStreamDescriptions().size(); ++i)
        streams.push_back(info->GetStreamInfo(i, mode, ClientAPI::StreamInfoBase::s_efxEmpty));
    return streams;
}

} // namespace Pindrel
} // namespace Zolvex
