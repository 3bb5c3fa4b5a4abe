/*
 * Decides whether a recording is worth keeping by opening each of its files through the media SDK
 * and trying to read one packet from a picture or sound track. HoldsReadableRecording joins the
 * project folder with each listed video file name, then each audio one, and stops at the first
 * readable file.
 */
#include "CaptureProject/RecordingContents.h"

#include "CaptureProject/IProject.h"

#include <Zolvex/Proc/Source>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

bool HoldsReadableMedia(const std::string& file)
{
    // Any exception from opening or reading counts as unreadable: it is logged with its diagnostic
    // and the answer is false.
    try {
        const boost::intrusive_ptr<Zolvex::Proc::ISource> source = Zolvex::ClientAPI::OpenSource(file);
        for (int i = 0; i < source->GetStreamCount(); ++i) {
            const boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> stream = source->GetStream(i);
            const int type = stream->GetMediaType();
            // Tracks of any other media type are skipped, so a file holding only such tracks is
            // unreadable.
            if (type != Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO &&
                type != Zolvex::Proc::IStreamRaw::MEDIA_TYPE_AUDIO)
                continue;
            if (stream->ReadPacket())
                return true;
        }
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": nothing to read in '" << file << "'";
    } catch (...) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": '" << file
                  << "' cannot be read: " << boost::current_exception_diagnostic_information();
    }
    return false;
}

bool HoldsReadableRecording(const IProject& project)
{
    const std::string folder = project.GetProjectPath();
    // Each name is appended to the folder as it stands. Empty lists give false.
    for (const Zolvex::Core::Property& files : {project.GetVideoSources(), project.GetAudioSources()})
        for (const Zolvex::Core::Property& file : files)
            if (HoldsReadableMedia(folder + file.GetString()))
                return true;
    return false;
}

} // namespace Pindrel
} // namespace Zolvex
