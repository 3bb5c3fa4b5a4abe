// Whether a conversion to a preset can run as SuperSpeed: every stream that
// counts for the preset is copied rather than re-encoded.
#pragma once

#include <Zolvex/ClientAPI/StreamInfoBase>
#include <Zolvex/ClientAPI/TranscodingDescription>
#include <Zolvex/Conf/Preset>
#include <Zolvex/ioPath>

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace Zolvex {
namespace Pindrel {

enum AccelerateType
{
    AccelerateNone = 0,
    AccelerateSuperSpeed = 1,
    AccelerateIntelHardware = 2,
    AccelerateIntelSoftware = 3,
    AccelerateCuda = 4,
};

class AccelerateChecker
{
public:
    // Never throws: a failure gives AccelerateNone and a warning.
    AccelerateType Detect(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset,
                          boost::intrusive_ptr<Zolvex::ClientAPI::TranscodingDescription> description);
    AccelerateType Detect(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset,
                          std::vector<boost::intrusive_ptr<Zolvex::ClientAPI::StreamInfoBase> > streams);
    // Mode 1 for every stream when SuperSpeed is allowed, 2 otherwise.
    // Failures of opening the file pass to the caller.
    std::vector<boost::intrusive_ptr<Zolvex::ClientAPI::StreamInfoBase> >
    GetListStreamInfoBase(const Zolvex::ioPath& file, bool allowSuperSpeed);
};

} // namespace Pindrel
} // namespace Zolvex
