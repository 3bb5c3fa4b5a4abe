// Builds one recording's graph: a pipeline per capture target and one
// converter writing every encoded stream into a Matroska file in the project.
#pragma once

#include "Core/ICaptureGraphBuilder.h"

#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class IProject;

class CaptureGraphBuilder : virtual public ICaptureGraphBuilder
{
public:
    explicit CaptureGraphBuilder(IProject& project);

    // Names the file after the project's next video source, builds the
    // pipelines in list order and lists the file in the project. Throws on
    // a bad codec id, an unspecified device type or a type without creator.
    void BuildCaptureGraph(CaptureSettings settings, Provider::List providers,
                           Zolvex::Proc::IConverterEvents* events) override;
    size_t GetCaptureSourceList(std::vector<boost::intrusive_ptr<ICaptureSource>>& sources) override;
    size_t GetConverterList(std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>>& converters) override;
    size_t GetAudioVolumeFilterList(std::vector<boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>>& filters) override;
    std::vector<std::string> GetEncodersImplList() const;

private:
    IProject& m_project;
    std::vector<boost::intrusive_ptr<ICaptureSource>> m_sources;
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>> m_converters;
    std::vector<boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>> m_volumeFilters;
    std::vector<std::string> m_encodersImplList;
};

} // namespace Pindrel
} // namespace Zolvex
