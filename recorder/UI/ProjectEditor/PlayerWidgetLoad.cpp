#include "UI/ProjectEditor/PlayerWidget.h"

#include <glog/logging.h>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

void PlayerWidget::LoadFile(const std::string& path)
{
    LOG(INFO) << __PRETTY_FUNCTION__ << ": path=" << path;
    UnloadFile();
    throw std::runtime_error("TEMP");
}

} // namespace Pindrel
} // namespace Zolvex
