/*
 * Keeps the recent projects and the output-folder history in the settings, each list stored by the
 * SDK's property serializer as an array of UTF-8 strings. Every read and write passes the paths
 * through cleanPath. Paths written in different forms therefore compare equal when the recent list
 * drops duplicates.
 */
#include "application/util/RecentLists.h"

#include "application/Settings/Settings.h"
#include "application/util/CleanPath.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>
#include <Zolvex/Util/Utils.h>

#include <glog/logging.h>

#include <exception>

std::string serialize(const QStringList& entries, const std::string& name)
{
    // The array's children have empty names; only their order carries meaning.
    Zolvex::Core::Property root(name);
    root.SetArrayType();
    for (const QString& entry : entries)
        root.Add(Zolvex::Core::Property(std::string(), Zolvex::Util::QStringToUtf8(entry)));
    std::string text;
    Zolvex::Core::PropertySerializer::Serialize(root, Zolvex::Core::DataOutputString::Create(&text), true);
    return text;
}

QStringList deserialize(const std::string& text)
{
    QStringList result;
    // An empty setting, as before anything is saved, gives an empty list without parsing.
    if (text.empty())
        return result;
    try {
        Zolvex::Core::Property root{std::string()};
        Zolvex::Core::PropertySerializer::Deserialize(root, Zolvex::Core::DataInputString::Create(&text), true);
        for (std::size_t i = 0; i < root.Count(); ++i) {
            const Zolvex::Core::Property child = root[i];
            // Children that are not strings are skipped.
            if (child.GetType() == Zolvex::PROPERTY_STRING)
                result << Zolvex::Util::Utf8ToQString(child.GetString());
        }
    } catch (const std::exception& e) {
        // The stored value stays as it is until the list is next saved.
        LOG(WARNING) << "Unreadable path list in the settings, using " << result.size()
                     << " entries of it: " << e.what();
    }
    return result;
}

namespace Filesystem {

QStringList recentProjects()
{
    return cleanPath(deserialize(Settings::recentProjects()));
}

void saveRecentProjects(QStringList entries)
{
    Settings::setRecentProjects(serialize(cleanPath(entries), "recent"));
}

QStringList lastUsedOutputDirectories()
{
    return cleanPath(deserialize(Settings::targetHistory()));
}

void saveLastUsedOutputDirectories(QStringList entries)
{
    Settings::setTargetHistory(serialize(cleanPath(entries), "targets"));
}

} // namespace Filesystem

namespace Project {

const int recentProjectsLength = 5;

void addToRecent(QString path)
{
    path = Filesystem::cleanPath(path);
    QStringList list = Filesystem::recentProjects();
    // Example with A to E stored: adding C gives C, A, B, D, E; adding F gives F, A, B, C, D, as E
    // drops off the end.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > recentProjectsLength)
        list.removeLast();
    Filesystem::saveRecentProjects(list);
}

} // namespace Project
