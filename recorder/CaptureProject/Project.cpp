#include "CaptureProject/Project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

bool DeleteTree(const QString& path)
{
    QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& e : entries) {
        const bool ok = (e.isDir() && !e.isSymLink()) ? DeleteTree(e.absoluteFilePath())
                                                      : QFile::remove(e.absoluteFilePath());
        if (!ok)
            return false;
    }
    return QDir().rmdir(path);
}

} // namespace

void Project::RemoveProjectsInDirectory(const std::string& folder)
{
    LOG(INFO) << __PRETTY_FUNCTION__ << ": delete all projects in '" << folder << "'";
    QDir dir(QString::fromUtf8(folder.c_str()));
    dir.setNameFilters(QStringList() << QString("*") + PROJECT_EXTENSION);
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink())
            QFile::remove(e.absoluteFilePath());
        else
            DeleteTree(e.absoluteFilePath());
    }
}

} // namespace Pindrel
} // namespace Zolvex
