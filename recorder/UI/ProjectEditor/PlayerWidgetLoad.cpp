// Opening a recording for the review player.
#include "UI/ProjectEditor/PlayerWidget.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Source>

#include <boost/throw_exception.hpp>

#include <glog/logging.h>

#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

namespace {

// The last track of the type, as the recorder's files hold one of each.
boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> LastTrack(const boost::intrusive_ptr<Zolvex::Proc::ISource>& source,
                                                         int type, const char* found)
{
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> candidate;
    for (int i = 0; i < source->GetStreamCount(); ++i) {
        boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> stream = source->GetStream(i);
        if (stream->GetMediaType() == type) {
            VLOG(30) << __PRETTY_FUNCTION__ << ": " << found;
            candidate = stream;
        }
    }
    return candidate;
}

} // namespace

void PlayerWidget::LoadFile(const std::string& path)
{
    LOG(INFO) << __PRETTY_FUNCTION__ << ": path=" << path;
    UnloadFile();

    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    // Video and sound are read at different places (the sound runs ahead),
    // so each gets a source of its own: tracks of one source share its
    // demuxer and its seeks.
    boost::intrusive_ptr<Zolvex::Proc::ISource> videoSource = Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(path));
    // The cut handles are set from the length, and Save cuts there: a length
    // read only in part is not the recording's. A recording opened from disk
    // has been measured to its end before (Open Captured File); what is still
    // read in part here is an input that does not end.
    if (!videoSource->IsLengthWhole())
        BOOST_THROW_EXCEPTION(std::runtime_error("the length of \"" + path +
                                                 "\" is unknown: the file states none and does not end."));
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> videoCandidate =
        LastTrack(videoSource, Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO, "found video stream");

    VLOG(30) << __PRETTY_FUNCTION__ << ": try create video decoder";
    m_videoDecoderStream = core.GetCodecFactory()->CreateVideoDecoder(videoCandidate);
    VLOG(30) << __PRETTY_FUNCTION__ << ": video decoder created success";

    boost::intrusive_ptr<Zolvex::Proc::ISource> audioSource = Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(path));
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> audioCandidate =
        LastTrack(audioSource, Zolvex::Proc::IStreamRaw::MEDIA_TYPE_AUDIO, "found audio stream");
    boost::intrusive_ptr<Zolvex::Player::IPlayerSetup> setup = m_playerSystem->GetSetup();
    if (audioCandidate) {
        VLOG(30) << __PRETTY_FUNCTION__ << ": try create audio decoder";
        m_audioDecoderStream = core.GetCodecFactory()->CreateAudioDecoder(audioCandidate);
        VLOG(30) << __PRETTY_FUNCTION__ << ": audio decoder created success";
        // The engine resamples to the output itself, following seeks.
        VLOG(30) << __PRETTY_FUNCTION__ << ": set audio stream into player core";
        setup->SetAudioStreamSync(m_audioDecoderStream);
    }
    VLOG(30) << __PRETTY_FUNCTION__ << ": set video stream into player core";
    setup->SetVideoStreamSync(m_videoDecoderStream);

    boost::intrusive_ptr<Zolvex::Player::IPlayerControl> control = m_playerSystem->GetControl();
    control->SetPositionSync(0);
    control->CompletePositioningSync();
    Stop();
    LOG(INFO) << __PRETTY_FUNCTION__ << ": length=" << GetTotalTime() / 1000 << " ms";
}

} // namespace Pindrel
} // namespace Zolvex
