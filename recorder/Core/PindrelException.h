// Errors of the capture engine itself.
#pragma once

#include "Core/DeviceTypeId.h"

#include <Zolvex/Exception>

#include <string>

namespace Zolvex {
namespace Pindrel {

typedef boost::error_info<struct ErrDescriptionTag, std::string> ErrDescription;
typedef boost::error_info<struct CapDeviceTypeIdTag, DeviceTypeId> CapDeviceTypeId;

class PindrelException : public Zolvex::Exception
{
public:
    virtual ~PindrelException() throw() {}
};

} // namespace Pindrel
} // namespace Zolvex
