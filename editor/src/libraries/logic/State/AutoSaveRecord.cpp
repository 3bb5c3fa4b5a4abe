#include "libraries/logic/State/AutoSaveRecord.h"

#include "libraries/logic/State/Controller.h"
#include "libraries/logic/State/ProjectFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <glog/logging.h>

#include <algorithm>

namespace State {

namespace {

bool sameProject(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return Controller::placeOf(a) == Controller::placeOf(b);
}

} // namespace

QByteArray AutoSaveRecord::digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void AutoSaveRecord::open(const QString& file)
{
    path = file;
    entries.clear();
    writeError.clear();
    QFile in(path);
    if (path.isEmpty() || !in.open(QIODevice::ReadOnly))
        return;
    const QJsonArray list = QJsonDocument::fromJson(in.readAll()).object().value("autosaves").toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        Entry e;
        e.place = o.value("autosave").toString();
        e.project = o.value("project").toString();
        e.size = static_cast<qint64>(o.value("size").toDouble(-1));
        e.sha256 = o.value("sha256").toString().toLatin1();
        if (!e.place.isEmpty() && find(e.place) == entries.end())
            entries.push_back(e);
    }
    // What a crash, the user or another program changed since is no longer
    // the editor's.
    const size_t before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return !holds(e); }),
        entries.end());
    if (entries.size() != before)
        write();
}

std::vector<AutoSaveRecord::Entry>::iterator AutoSaveRecord::find(const QString& place)
{
    return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.place == place; });
}

bool AutoSaveRecord::holds(const Entry& entry)
{
    const QFileInfo info(entry.place);
    if (!info.isFile() || info.size() != entry.size)
        return false;
    QFile file(entry.place);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.size() == entry.size && digest(bytes) == entry.sha256;
}

bool AutoSaveRecord::vouches(const QString& autosave)
{
    if (autosave.isEmpty())
        return false;
    const auto it = find(Controller::placeOf(autosave));
    if (it == entries.end())
        return false;
    if (holds(*it))
        return true;
    entries.erase(it);
    write();
    return false;
}

QString AutoSaveRecord::autoSaveOf(const QString& project)
{
    QString newest;
    QDateTime newestTime;
    std::vector<QString> places;
    for (const Entry& e : entries)
        if (sameProject(e.project, project))
            places.push_back(e.place);
    for (const QString& place : places) {
        if (!vouches(place))
            continue;
        const QDateTime written = QFileInfo(place).lastModified();
        if (newest.isEmpty() || written > newestTime) {
            newest = place;
            newestTime = written;
        }
    }
    return newest;
}

void AutoSaveRecord::note(const QString& autosave, const QString& project, const QByteArray& bytes)
{
    const QString place = Controller::placeOf(autosave);
    auto it = find(place);
    if (it == entries.end()) {
        entries.push_back(Entry());
        it = entries.end() - 1;
    }
    it->place = place;
    it->project = project;
    it->size = bytes.size();
    it->sha256 = digest(bytes);
    write();
}

void AutoSaveRecord::forget(const QString& autosave)
{
    if (autosave.isEmpty())
        return;
    const auto it = find(Controller::placeOf(autosave));
    if (it == entries.end())
        return;
    entries.erase(it);
    write();
}

void AutoSaveRecord::write()
{
    if (path.isEmpty())
        return;
    QJsonArray list;
    for (const Entry& e : entries)
        list.append(QJsonObject{{"autosave", e.place},
            {"project", e.project},
            {"size", double(e.size)},
            {"sha256", QString::fromLatin1(e.sha256)}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{"autosaves", list}}).toJson();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A record cut short by a crash would disown every autosave in it.
    if (!ProjectFile::writeAtomically(path, path + QStringLiteral(".tmp"), bytes, &writeError))
        LOG(ERROR) << "Writing the record of autosaves failed: " << writeError.toStdString();
}

} // namespace State
