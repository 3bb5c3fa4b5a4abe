// The one access point to the recorder's two settings objects.
#pragma once

#include <boost/shared_ptr.hpp>

namespace Zolvex {
namespace Pindrel {

class IConvertationSettingsController;
class IGeneralSettingsController;

class IUserSettingsController
{
public:
    virtual ~IUserSettingsController() {}

    // Both return the same objects for the life of the instance.
    virtual boost::shared_ptr<IConvertationSettingsController> GetConvertationSettingsController() = 0;
    virtual boost::shared_ptr<IGeneralSettingsController> GetGeneralSettingsController() = 0;
};

} // namespace Pindrel
} // namespace Zolvex
