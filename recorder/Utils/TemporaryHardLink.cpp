/*
 * Keeps a hard link to a source file under a name taken from QTemporaryFile, and removes that link
 * on Reset and on destruction. It reports whichever of the source and the link still exists. The
 * link shares the file's data, so the data stays readable through it after the source entry is
 * removed.
 */
#include "Utils/TemporaryHardLink.h"

#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

namespace Zolvex {
namespace Pindrel {

TemporaryHardLink::TemporaryHardLink(const std::string& sourcePath)
{
    Reset(sourcePath);
}

TemporaryHardLink::~TemporaryHardLink()
{
    UnlinkFilePath(m_linkedPath);
}

void TemporaryHardLink::Reset(const std::string& sourcePath)
{
    // The old link goes first, so each object holds at most one temporary entry.
    UnlinkFilePath(m_linkedPath);
    m_linkedPath.clear();
    m_sourcePath = sourcePath;
    m_linkedPath = CreateLinkToFile(sourcePath);
}

std::string TemporaryHardLink::GetExistFilePath() const
{
    if (exists(m_sourcePath))
        return m_sourcePath;
    if (exists(m_linkedPath))
        return m_linkedPath;
    return std::string();
}

void TemporaryHardLink::UnlinkFilePath(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

std::string TemporaryHardLink::CreateLinkToFile(const std::string& path)
{
    if (QString::fromUtf8(path.c_str()).isEmpty())
        return std::string();
    QString name;
    {
        // Made and removed again: what is left is a free, unique name.
        QTemporaryFile file;
        if (file.open())
            name = file.fileName();
    }
    if (name.isEmpty())
        return std::string();
    const QByteArray target = name.toUtf8();
    // link() fails when the name was taken again meanwhile or the temporary folder lies on another
    // volume; no link is kept then.
    if (::link(path.c_str(), target.constData()) != 0)
        return std::string();
    return target.toStdString();
}

bool TemporaryHardLink::exists(const std::string& path)
{
    // An empty path short-circuits, so an object without a link never asks the disk.
    return !path.empty() && QFile::exists(QString::fromUtf8(path.c_str()));
}

} // namespace Pindrel
} // namespace Zolvex
