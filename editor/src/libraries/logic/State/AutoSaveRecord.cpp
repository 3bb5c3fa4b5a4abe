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

QString AutoSaveRecord::fileIn(const QString& dataFolder)
{
    // Not named like an autosave: it is none.
    return dataFolder.isEmpty() ? QString() : dataFolder + QStringLiteral("/recovery-record.json");
}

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
        for (const QJsonValue& content : o.value("contents").toArray()) {
            const QJsonObject c = content.toObject();
            e.contents.push_back({static_cast<qint64>(c.value("size").toDouble(-1)), c.value("sha256").toString().toLatin1()});
        }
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
    const auto sized = [&info](const Content& c) { return c.size == info.size(); };
    if (!info.isFile() || std::none_of(entry.contents.begin(), entry.contents.end(), sized))
        return false;
    QFile file(entry.place);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const Content found{bytes.size(), digest(bytes)};
    return std::find(entry.contents.begin(), entry.contents.end(), found) != entry.contents.end();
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

void AutoSaveRecord::expect(const QString& autosave, const QString& project, const QByteArray& bytes)
{
    record(autosave, project, bytes, true);
}

void AutoSaveRecord::note(const QString& autosave, const QString& project, const QByteArray& bytes)
{
    record(autosave, project, bytes, false);
}

void AutoSaveRecord::record(const QString& autosave, const QString& project, const QByteArray& bytes, bool keepOld)
{
    const QString place = Controller::placeOf(autosave);
    auto it = find(place);
    if (it == entries.end()) {
        entries.push_back(Entry());
        it = entries.end() - 1;
    }
    const Content written{bytes.size(), digest(bytes)};
    // What was there before stays the editor's only when it was so already.
    std::vector<Content> before;
    if (keepOld && holds(*it))
        before = it->contents;
    it->place = place;
    it->project = project;
    it->contents = {written};
    for (const Content& c : before)
        if (!(c == written) && it->contents.size() < 2)
            it->contents.push_back(c);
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
    {
        QJsonArray contents;
        for (const Content& c : e.contents)
            contents.append(QJsonObject{{"size", double(c.size)}, {"sha256", QString::fromLatin1(c.sha256)}});
        list.append(QJsonObject{{"autosave", e.place}, {"project", e.project}, {"contents", contents}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{"autosaves", list}}).toJson();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A record cut short by a crash would disown every autosave in it.
    if (!ProjectFile::writeAtomically(path, path + QStringLiteral(".tmp"), bytes, &writeError))
        LOG(ERROR) << "Writing the record of autosaves failed: " << writeError.toStdString();
}

} // namespace State
