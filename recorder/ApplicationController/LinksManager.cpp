/*
 * Resolves the recorder's web links by key through the application's link table and opens them in
 * the desktop browser. Each getter passes a fixed URL key and the caller's source tag to Lookup.
 * OpenUrl hands the URL to the shared utility, with the active window as parent.
 */
#include "ApplicationController/LinksManager.h"

#include <Zolvex/App/Application.h>

#include <Zolvex/Util/Utils.h>

#include <QApplication>
#include <QUrl>

namespace Zolvex {
namespace Pindrel {

namespace {

QString Lookup(const std::string& key, const std::string& source)
{
    const Zolvex::App::ILinksManager* links = Zolvex::App::Application::Instance();
    // Without an Application instance every getter returns an empty QString.
    if (!links)
        return QString();
    // The std::string from the link table is read as UTF-8.
    return QString::fromUtf8(links->GetUrl(key, source).c_str());
}

} // namespace

using Zolvex::App::ILinksManager;

QString LinksManager::GetHomeURL(const std::string& source) const { return Lookup(ILinksManager::URL_HOMEPAGE, source); }
QString LinksManager::GetHelpURL(const std::string& source) const { return Lookup(ILinksManager::URL_HELP, source); }
QString LinksManager::GetFaqURL(const std::string& source) const { return Lookup(ILinksManager::URL_FAQ, source); }
QString LinksManager::GetForumURL(const std::string& source) const { return Lookup(ILinksManager::URL_FORUM, source); }

QString LinksManager::GetContactSupportUrl(const std::string& source) const
{
    return Lookup(ILinksManager::URL_CONTACT_SUPPORT, source);
}

QString LinksManager::GetMoreZolvexSoftwareURL(const std::string& source) const
{
    return Lookup(ILinksManager::URL_GET_MORE_SOFTWARE, source);
}

QString LinksManager::GetSonvikHelpURL() const
{
    return Lookup(ILinksManager::URL_SONVIK, ILinksManager::URL_SRC_OTHER);
}

void LinksManager::OpenUrl(const QString& url) const
{
    // QApplication::activeWindow is null when none of the program's windows is active.
    Zolvex::Util::OpenUrl(QUrl(url), QApplication::activeWindow());
}

} // namespace Pindrel
} // namespace Zolvex
