#pragma once

// The bytes of project files and of the undo and clipboard blobs, and the
// one way a project file reaches the disk.

#include "Message/Deserializer.h"
#include "Message/Serializer.h"
#include "Story/Object.h"
#include "libraries/logic/State/Formatter.h"
#include "libraries/logic/State/Parser.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <functional>

namespace State {
namespace ProjectFile {

// The first thing in every project and autosave file.
extern const QString header;

// One record as a blob: its object chunk alone, without the header.
template <class T>
QByteArray blob(const T* record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Formatter formatter(&out);
    Message::Serializer<Formatter> writer(&formatter);
    writer.save(record);
    return bytes;
}

// Reads one record back from a blob with `parser`, which keeps the strings
// and pictures. Everything the read made is added to `objects`; null when
// the blob holds no such record.
template <class T>
T* readBlob(const QByteArray& bytes, Parser& parser, Message::Details::Serializer::Allocations& objects)
{
    QDataStream in(bytes);
    parser.setStream(&in);
    Message::Deserializer<Parser> reader(&parser);
    const T* record = nullptr;
    const bool ok = reader.readRoot(record);
    objects.append(reader.takeAllocations());
    parser.setStream(nullptr);
    return ok ? const_cast<T*>(record) : nullptr;
}

// Takes a file read from bytes, with what the media side owns along with
// it (tracks, its composition and the composition's range), out of
// `objects`.
void handOver(const Media::File* file, Message::Details::Serializer::Allocations& objects);

// A whole project file: the header and the story, its compositions stored
// as none.
QByteArray projectBytes(const Story::Object* story);

// Replaces the file at `path` with `bytes` so that a crash or a full disk
// leaves either the old file or the new one: the bytes go to `temporary`
// first, are flushed to the disk and only then renamed over `path`. False
// with the reason in `error` when any step fails; the old file is then
// untouched and the temporary file removed. `beforeReplace`, when given, is
// asked once the new bytes are on the disk, right before the rename: false
// leaves the old file as it is (no rename, no error).
bool writeAtomically(const QString& path, const QString& temporary, const QByteArray& bytes, QString* error,
    const std::function<bool()>& beforeReplace = {});

} // namespace ProjectFile
} // namespace State
