// Turns one recording's capture targets into sources, encoders and converters.
#pragma once

#include "Core/CaptureSettings.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/Provider.h"

#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/Filters>

#include <boost/intrusive_ptr.hpp>
#include <vector>

namespace Zolvex {
namespace Pindrel {

class ICaptureGraphBuilder
{
public:
    virtual ~ICaptureGraphBuilder() {}

    virtual void BuildCaptureGraph(CaptureSettings settings, Provider::List providers,
                                   Zolvex::Proc::IConverterEvents* events) = 0;
    // Each getter assigns its list to the vector given and returns the size.
    virtual size_t GetCaptureSourceList(std::vector<boost::intrusive_ptr<ICaptureSource>>& sources) = 0;
    virtual size_t GetConverterList(std::vector<boost::intrusive_ptr<Zolvex::Proc::IConverter>>& converters) = 0;
    virtual size_t
    GetAudioVolumeFilterList(std::vector<boost::intrusive_ptr<Zolvex::Proc::IFilterAudioVolume>>& filters) = 0;
};

} // namespace Pindrel
} // namespace Zolvex
