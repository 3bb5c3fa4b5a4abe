/*
 * Resolves a menu link tag to the application's URL for it. The tag is split at "_SRC_" into an id
 * and a source, and both are passed to the running application's GetUrl.
 */
#include "application/Application/DorunLinkResolver.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/Util/Utils.h>

#include <QStringList>

namespace {

const QString SRC_DELIMETER = QStringLiteral("_SRC_");

} // namespace

DorunLinkResolver::DorunLinkResolver(QObject* parent)
    : QObject(parent)
{
}

void DorunLinkResolver::split(const QString& link, std::string* id, std::string* source)
{
    // For example, "HOME_SRC_help" gives id "HOME" and source "help". "HOME" alone, or a tag with
    // more than one delimiter, gets URL_SRC_MENU as its source.
    const QStringList parts = link.split(SRC_DELIMETER, Qt::KeepEmptyParts, Qt::CaseSensitive);
    *id = Zolvex::Util::QStringToUtf8(parts.first());
    *source = parts.size() == 2 ? Zolvex::Util::QStringToUtf8(parts.at(1)) : Zolvex::App::ILinksManager::URL_SRC_MENU;
}

QString DorunLinkResolver::resolveLink(QString link) const
{
    std::string id;
    std::string source;
    split(link, &id, &source);
    const Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    // With no application instance there is nothing to ask, and the result is an empty string.
    if (!app)
        return QString();
    return Zolvex::Util::Utf8ToQString(app->GetUrl(id, source));
}
