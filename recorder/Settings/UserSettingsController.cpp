/*
 * Builds the preset store and the general settings controller once, in the constructor, and hands
 * out shared pointers to those same two objects for as long as the instance lives. The destructor
 * drops only this controller's own references, so a caller still holding one keeps that object
 * alive.
 */
#include "Settings/UserSettingsController.h"

#include "Converter/ConvertationSettingsController.h"
#include "Settings/GeneralSettingsController.h"

namespace Zolvex {
namespace Pindrel {

UserSettingsController::UserSettingsController()
{
    m_convertationSettingsController.reset(new ConvertationSettingsController());
    m_generalSettingsController.reset(new GeneralSettingsController());
}

UserSettingsController::~UserSettingsController()
{
    // The general settings go first, the preset store second.
    m_generalSettingsController.reset();
    m_convertationSettingsController.reset();
}

boost::shared_ptr<IConvertationSettingsController> UserSettingsController::GetConvertationSettingsController()
{
    return m_convertationSettingsController;
}

boost::shared_ptr<IGeneralSettingsController> UserSettingsController::GetGeneralSettingsController()
{
    return m_generalSettingsController;
}

} // namespace Pindrel
} // namespace Zolvex
