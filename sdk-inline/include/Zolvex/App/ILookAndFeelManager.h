// Names shared by the look-and-feel manager and its callers.
#pragma once

#include <string>

namespace Zolvex {
namespace App {

class ILookAndFeelManager
{
public:
    static inline const std::string ROOT = "resources";
    static inline const std::string LOCALES = "locales";
    static inline const std::string locale = "locale";
    static inline const std::string localeUnknown = "unknown";
    static inline const std::string localeDefault = "unknown";
    static inline const std::string theme = "theme";

    virtual ~ILookAndFeelManager() {}
};

} // namespace App
} // namespace Zolvex
