// Recording project folders ("*.zpnproj").
#pragma once

#include <string>

namespace Zolvex {
namespace Pindrel {

class Project
{
public:
    static inline const char* const PROJECT_EXTENSION = ".zpnproj";

    // Deletes every project folder directly inside the folder. Symbolic links
    // are removed as links; nothing outside the folder is touched through them.
    static void RemoveProjectsInDirectory(const std::string& folder);
};

} // namespace Pindrel
} // namespace Zolvex
