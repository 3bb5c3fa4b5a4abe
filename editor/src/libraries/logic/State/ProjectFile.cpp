/*
 * Builds the bytes of project and autosave files, reads and rewrites the mark that makes a file an
 * autosave, and writes files to the disk atomically. projectBytes writes the header and then the
 * story chunk through Formatter. autoSaveBytes appends a chunk named "autosave" whose body holds
 * the mark's fields and then a SHA-256 over the story bytes and those fields. markIn finds where
 * the story ends with storyLength, reads the mark and computes the seal again to check it, and
 * remarked cuts the bytes back to the story before appending another mark. writeAtomically is the
 * path every such write takes to the disk.
 */
#include "libraries/logic/State/ProjectFile.h"

#include <Zolvex/Core/FileLinks>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace State {
namespace ProjectFile {

const QString header = QStringLiteral("v0.0001");

// Releases the file, each of its video and audio tracks, and its composition with that
// composition's range; the range is looked at only when a composition is present.
void handOver(const Media::File* file, Message::Details::Serializer::Allocations& objects)
{
    objects.release(file);
    for (const Media::File::Track::Video* track : file->videoTracks)
        objects.release(track);
    for (const Media::File::Track::Audio* track : file->audioTracks)
        objects.release(track);
    if (file->composition) {
        objects.release(file->composition);
        if (file->composition->range)
            objects.release(file->composition->range);
    }
}

QByteArray projectBytes(const Story::Object* story)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << header;
    // The compositions are rebuilt after a load: stored as none. The story
    // itself is written (not a copy), since its parts refer back to it.
    Story::Object* written = const_cast<Story::Object*>(story);
    const Composition::Object* storyComposition = written->storyComposition;
    const Composition::Object* currentComposition = written->currentComposition;
    written->storyComposition = nullptr;
    written->currentComposition = nullptr;
    {
        Formatter formatter(&out);
        Message::Serializer<Formatter> writer(&formatter);
        writer.save(story);
    }
    // The compositions are put back only after the block above has destroyed the writer and the
    // formatter, so the caller's story ends as it began.
    written->storyComposition = storyComposition;
    written->currentComposition = currentComposition;
    return bytes;
}

namespace {

const QString markName = QStringLiteral("autosave");

// The length of the header and the story's chunk at the start of `bytes`;
// -1 when they are not whole.
qint64 storyLength(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    QString head, name;
    QByteArray body;
    in >> head >> name >> body;
    // The story's chunk is written under a null name, so a first chunk with any other name, or a
    // header that differs, means there is no story here.
    if (in.status() != QDataStream::Ok || head != header || !name.isNull())
        return -1;
    // The position after the story's body is the length of the header plus the story; markIn and
    // remarked cut the bytes at this point.
    return in.device()->pos();
}

QByteArray markFields(const AutoSaveMark& mark)
{
    QByteArray fields;
    QDataStream out(&fields, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    // The fields are written in the order that markIn reads them back, and its seal check relies
    // on that order.
    out << mark.project << mark.editor << mark.listed;
    return fields;
}

// Seals the story and the mark together: a file changed anywhere since it
// was written no longer says it is an autosave.
QByteArray seal(const QByteArray& story, const QByteArray& fields)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(story);
    hash.addData(fields);
    return hash.result();
}

// `bytes` hold the story alone.
void appendMark(QByteArray& bytes, const AutoSaveMark& mark)
{
    const QByteArray fields = markFields(mark);
    QByteArray body = fields;
    {
        QDataStream out(&body, QIODevice::Append);
        out.setVersion(streamVersion);
        // Here `bytes` still holds only the story, so the seal covers the story and the fields,
        // and it goes into the body right after the fields.
        out << seal(bytes, fields);
    }
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(streamVersion);
    out << markName << body;
}

} // namespace

QByteArray autoSaveBytes(const Story::Object* story, const AutoSaveMark& mark)
{
    QByteArray bytes = projectBytes(story);
    appendMark(bytes, mark);
    return bytes;
}

std::optional<AutoSaveMark> markIn(const QByteArray& bytes)
{
    const qint64 story = storyLength(bytes);
    if (story < 0)
        return std::nullopt;
    QDataStream in(bytes.mid(story));
    in.setVersion(streamVersion);
    QString name;
    QByteArray body;
    in >> name >> body;
    // Anything after the mark, or a chunk under another name, means the file does not count as an
    // autosave.
    if (in.status() != QDataStream::Ok || name != markName || !in.atEnd())
        return std::nullopt;
    QDataStream fields(body);
    fields.setVersion(streamVersion);
    AutoSaveMark mark;
    QByteArray sealed;
    fields >> mark.project >> mark.editor >> mark.listed;
    // The position where the fields end lets body.left(end) give back exactly the field bytes that
    // were sealed.
    const qint64 end = fields.device()->pos();
    fields >> sealed;
    if (fields.status() != QDataStream::Ok || !fields.atEnd() || sealed != seal(bytes.left(story), body.left(end)))
        return std::nullopt;
    return mark;
}

QByteArray remarked(const QByteArray& bytes, const std::optional<AutoSaveMark>& mark)
{
    const qint64 story = storyLength(bytes);
    if (story < 0)
        return QByteArray();
    QByteArray result = bytes.left(story);
    // With no mark, the result is a plain project file: the header and the story alone.
    if (mark)
        appendMark(result, *mark);
    return result;
}

namespace {

QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

bool writeAtomically(const QString& path, const QString& temporary, const QByteArray& bytes, QString* error,
    const std::function<bool()>& beforeReplace)
{
    // A link stays a link: the file it leads to is the one replaced, with
    // the temporary file beside it, where the rename can reach it.
    const QByteArray target =
        QByteArray::fromStdString(Zolvex::Core::FinalTarget(QFile::encodeName(path).toStdString()));
    QByteArray tmp = QFile::encodeName(temporary);
    // When `path` is a link, the temporary file goes in the target's folder under the temporary
    // file's own name. For example, a link a.zdp2 to /d/b.zdp2 with temporary a.zdp2.tmp gives
    // /d/a.zdp2.tmp, and ".tmp" is added if that name would be the target itself.
    if (target != QFile::encodeName(path)) {
        const int slash = target.lastIndexOf('/');
        tmp = target.left(slash + 1) + QFile::encodeName(QFileInfo(temporary).fileName());
        if (tmp == target)
            tmp += ".tmp";
    }
    const QString shownTmp = QFile::decodeName(tmp);
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        ::unlink(tmp.constData());
        return false;
    };

    // O_NOFOLLOW refuses a link lying at the temporary name, and O_TRUNC empties a temporary file
    // left over from an earlier run.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return fail(systemError(QStringLiteral("Cannot create"), shownTmp));
    // The new file keeps who may read the old one: a private project stays
    // private.
    struct stat old;
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        // If the owner cannot be changed, the group alone is still set: a uid of -1 leaves the
        // owner as it is.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
        // The mask 07777 keeps the permission bits, including setuid and sticky, and drops the
        // file type bits.
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const QString reason = systemError(QStringLiteral("Cannot set the permissions of"), shownTmp);
            ::close(fd);
            return fail(reason);
        }
    }
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    // write may write fewer bytes than asked, so the loop goes on from where it stopped, and a
    // write cut off by a signal is tried again.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const QString reason = systemError(QStringLiteral("Cannot write"), shownTmp);
            ::close(fd);
            return fail(reason);
        }
        data += written;
        left -= written;
    }
    // The data must be on the disk before the rename; otherwise a crash could leave the name
    // pointing at a file that is not complete.
    if (::fsync(fd) != 0) {
        const QString reason = systemError(QStringLiteral("Cannot flush"), shownTmp);
        ::close(fd);
        return fail(reason);
    }
    if (::close(fd) != 0)
        return fail(systemError(QStringLiteral("Cannot close"), shownTmp));
    if (beforeReplace && !beforeReplace()) {
        ::unlink(tmp.constData());
        // A cleared error tells the caller that it declined the replace and that nothing failed;
        // takeOver tells the two cases apart this way.
        if (error)
            error->clear();
        return false;
    }
    // The temporary file lies in the target's folder, so the rename replaces the target in one
    // step.
    if (::rename(tmp.constData(), target.constData()) != 0)
        return fail(systemError(QStringLiteral("Cannot replace"), path));
    // The new name itself reaches the disk with its folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or flushed does not fail the write, since the file has
    // already been replaced.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (error)
        error->clear();
    return true;
}

} // namespace ProjectFile
} // namespace State
