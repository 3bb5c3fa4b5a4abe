// The recorder's web links, looked up in the application's link table, and
// opening them in the desktop's browser.
#pragma once

#include <QString>
#include <string>

namespace Zolvex {
namespace Pindrel {

class LinksManager
{
public:
    // `source` tells where the link is opened from (ILinksManager::URL_SRC_*).
    QString GetHomeURL(const std::string& source) const;
    QString GetHelpURL(const std::string& source) const;
    QString GetFaqURL(const std::string& source) const;
    QString GetForumURL(const std::string& source) const;
    QString GetContactSupportUrl(const std::string& source) const;
    QString GetMoreZolvexSoftwareURL(const std::string& source) const;
    // Always asked for as opened from elsewhere.
    QString GetSonvikHelpURL() const;

    // Says so when nothing opens it.
    void OpenUrl(const QString& url) const;
};

} // namespace Pindrel
} // namespace Zolvex
