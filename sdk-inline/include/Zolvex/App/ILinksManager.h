// Web links by key and by the place they are opened from.
#pragma once

#include <string>

namespace Zolvex {
namespace App {

class ILinksManager
{
public:
    // Link keys.
    static inline const std::string URL_HELP = "HELP_URL";
    static inline const std::string URL_FAQ = "FAQ_URL";
    static inline const std::string URL_FORUM = "FORUM_URL";
    static inline const std::string URL_CONTACT_SUPPORT = "CONTACT_SUPPORT";
    static inline const std::string URL_HOMEPAGE = "HOMEPAGE_URL";
    static inline const std::string URL_GET_LAME = "GET_LAME_URL";
    static inline const std::string URL_UPLOAD_ITUNES = "UPLOAD_ITUNES_URL";
    static inline const std::string URL_SONVIK = "SONVIK_URL";
    static inline const std::string URL_GET_MORE_SOFTWARE = "GET_MORE_SOFTWARE_URL";
    static inline const std::string URL_LOSSLESS_LEARN_MORE = "LOSSLESS_ENCODING_MORE_URL";
    static inline const std::string URL_INTELMEDIA_LEARN_MORE = "INTELMEDIA_ENCODING_MORE_URL";
    static inline const std::string URL_CUDA_LEARN_MORE = "CUDA_ENCODING_MORE_URL";

    // Where a link was opened from.
    static inline const std::string URL_SRC_MENU = "menu";
    static inline const std::string URL_SRC_MENUABOUT = "menuabout";
    static inline const std::string URL_SRC_SETTINGS = "settings";
    static inline const std::string URL_SRC_OTHER = "other";

    virtual ~ILinksManager() {}

    // The address (UTF-8) for a link key opened from a source; empty when unknown.
    virtual std::string GetUrl(const std::string& key, const std::string& source) const = 0;
};

} // namespace App
} // namespace Zolvex
