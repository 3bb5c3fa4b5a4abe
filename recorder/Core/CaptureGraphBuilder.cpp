/*
 * Builds one recording's graph: one output file in the project folder, one converter muxing into
 * it, and one pipeline per target feeding that converter. The first pass over the targets picks a
 * creator for each; the second pass calls them in the same order, so creators[i] always belongs to
 * providers[i]. Results reach the members only after every step has succeeded, and the getters
 * hand out copies of them.
 */
#include "Core/CaptureGraphBuilder.h"

#include "Core/CaptureController.h"

#include "CaptureProject/IProject.h"
#include "Core/CaptureSourceCreators.h"
#include "Core/PindrelException.h"

#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Exception>
#include <Zolvex/ioPath>

#include <boost/filesystem.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <utility>

namespace Zolvex {
namespace Pindrel {

namespace {

const char* const kContainer = "matroska";
const char* const kExtension = "zrec";

// Searched in this order.
const std::pair<int, PipelineCreator> kCreators[] = {
    {DEVICE_TYPE_MONITOR, &CreateScreenVideoPipeline},
    {DEVICE_TYPE_WINDOW, &CreateScreenVideoPipeline},
    {DEVICE_TYPE_MONITOR_WITH_CURSOR, &CreateScreenVideoWithCursorPipeline},
    {DEVICE_TYPE_WINDOW_WITH_CURSOR, &CreateScreenVideoWithCursorPipeline},
    {DEVICE_TYPE_MICROPHONE, &CreateMicrophonePipeline},
    {DEVICE_TYPE_SYSTEM_AUDIO, &CreateSystemAudioPipeline},
};

// Linear search that returns the first entry with a matching key, or null, which the caller turns
// into an exception.
PipelineCreator FindCreator(int key)
{
    for (const auto& entry : kCreators)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

} // namespace

CaptureGraphBuilder::CaptureGraphBuilder(IProject& project)
    : m_project(project)
{
}

void CaptureGraphBuilder::BuildCaptureGraph(CaptureSettings settings, Provider::List providers,
                                            Zolvex::Proc::IConverterEvents* events)
{
    // The builder holds one graph; a second call after a build that produced sources is refused.
    if (!m_sources.empty())
        BOOST_THROW_EXCEPTION(std::logic_error("BuildCaptureGraph() is called twice!"));
    m_encodersImplList.clear();
    // Only ids 0 and 1 pass; any other value, including the default -1, throws before anything is
    // built.
    if (settings.codecId != 0 && settings.codecId != 1)
        BOOST_THROW_EXCEPTION(Zolvex::AddStack(std::logic_error("Bad codec id")));

    // Every target is checked before the file is made, so that a refused
    // list leaves nothing in the project folder.
    bool hasVideo = false;
    bool hasAudio = false;
    std::vector<PipelineCreator> creators;
    for (const Provider& provider : providers) {
        // The type only decides whether the file is listed as video, audio or both; a type outside
        // these cases still needs a creator below.
        switch (provider.type) {
        case DEVICE_TYPE_MONITOR:
        case DEVICE_TYPE_WINDOW:
        case DEVICE_TYPE_WEB_CAMERA:
            hasVideo = true;
            break;
        case DEVICE_TYPE_MICROPHONE:
        case DEVICE_TYPE_SYSTEM_AUDIO:
            hasAudio = true;
            break;
        case DEVICE_TYPE_UNSPECIFIED:
            BOOST_THROW_EXCEPTION(std::logic_error("Device type is not specified!"));
        default:
            break;
        }
        int key = provider.type;
        // With the cursor shown, screen and window keys are shifted by DEVICE_TYPE_WITH_CURSOR;
        // the shifted key must match one of kCreators' keys, or the build throws.
        if (settings.showCursor && (key == DEVICE_TYPE_MONITOR || key == DEVICE_TYPE_WINDOW))
            key += DEVICE_TYPE_WITH_CURSOR;
        const PipelineCreator creator = FindCreator(key);
        if (!creator)
            BOOST_THROW_EXCEPTION(PindrelException()
                                  << ErrDescription("Creator function has not been found for specified DeviceTypeId")
                                  << CapDeviceTypeId(static_cast<DeviceTypeId>(key)));
        creators.push_back(creator);
    }

    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    boost::intrusive_ptr<Zolvex::Proc::IConverter> converter = Zolvex::Proc::ConverterSimple::Create();
    // The given event sink receives this converter's start, progress, stop and failure callbacks.
    converter->SetEvents(events);
    // A live input that never delivers must not hold the file back.
    converter->SetStartBound(std::chrono::milliseconds(CaptureController::kStartBoundMs));

    const std::string fileName = m_project.GenerateVideoSourcePath(kExtension);
    // The project stores the bare file name; the output and the cleanup below use this full path,
    // made by plain concatenation.
    const std::string path = m_project.GetProjectPath() + fileName;
    std::vector<boost::intrusive_ptr<ICaptureSource>> sources;
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>> volumeFilters;
    std::vector<std::string> encoders;
    try {
        Zolvex::Core::IDataOutputPtr output = Zolvex::Core::DataOutputFF::Create(Zolvex::ioPath(path));
        boost::intrusive_ptr<Zolvex::Conf::IFormatFile> format = Zolvex::Conf::IFormatFile::Create();
        (*format)[Zolvex::Conf::IFormatFile::TAG_CONTAINER] = kContainer;
        boost::intrusive_ptr<Zolvex::Proc::IMuxer> muxer = core.GetMuxerFactory()->CreateMuxer(format, output);
        converter->SetMuxer(muxer);
        // Each creator is told whether the container wants codec headers stored globally, so the
        // muxer must exist before any pipeline is made.
        const bool globalHeader = muxer->IsGlobalHeaderNeeded();

        // Inputs are added in provider order, so converter input i is provider i, and encoders
        // lists the implementation names in that same order.
        for (size_t i = 0; i < providers.size(); ++i) {
            const CapturePipeline pipeline = creators[i](settings, providers[i], globalHeader);
            sources.push_back(pipeline.source);
            converter->AddInput(pipeline.encoder);
            if (pipeline.volumeFilter)
                volumeFilters.push_back(pipeline.volumeFilter);
            encoders.push_back(pipeline.encoder->GetImplName());
        }
    } catch (...) {
        // The file was never listed in the project: do not leave it behind.
        sources.clear();
        volumeFilters.clear();
        converter.reset();
        boost::system::error_code ignored;
        // Removal errors are ignored, so the caller sees the exception rethrown next.
        boost::filesystem::remove(boost::filesystem::path(path), ignored);
        throw;
    }
    // Only reached on success, so a failed build leaves the members empty and the builder can be
    // asked again.
    m_sources = sources;
    m_volumeFilters = volumeFilters;
    m_encodersImplList = encoders;

    // A file with both picture and sound is listed as a video source and as an audio source.
    if (hasVideo)
        m_project.AddVideoSourcePath(fileName);
    if (hasAudio)
        m_project.AddAudioSourcePath(fileName);
    m_converters.push_back(converter);
}

size_t CaptureGraphBuilder::GetCaptureSourceList(std::vector<boost::intrusive_ptr<ICaptureSource>>& sources)
{
    // The vector is replaced by a copy, and the count returned is its size.
    sources = m_sources;
    return sources.size();
}

size_t CaptureGraphBuilder::GetConverterList(std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>>& converters)
{
    converters = m_converters;
    return converters.size();
}

size_t CaptureGraphBuilder::GetAudioVolumeFilterList(
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>>& filters)
{
    filters = m_volumeFilters;
    return filters.size();
}

std::vector<std::string> CaptureGraphBuilder::GetEncodersImplList() const
{
    return m_encodersImplList;
}

} // namespace Pindrel
} // namespace Zolvex
