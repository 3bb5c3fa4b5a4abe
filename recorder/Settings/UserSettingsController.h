// Creates and holds the preset store and the general preferences.
#pragma once

#include "Settings/IUserSettingsController.h"

namespace Zolvex {
namespace Pindrel {

class UserSettingsController : public virtual IUserSettingsController
{
public:
    UserSettingsController();
    ~UserSettingsController() override;

    boost::shared_ptr<IConvertationSettingsController> GetConvertationSettingsController() override;
    boost::shared_ptr<IGeneralSettingsController> GetGeneralSettingsController() override;

private:
    boost::shared_ptr<IConvertationSettingsController> m_convertationSettingsController;
    boost::shared_ptr<IGeneralSettingsController> m_generalSettingsController;
};

} // namespace Pindrel
} // namespace Zolvex
