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
#include <optional>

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

// What an autosave says of itself, in a chunk named "autosave" after the
// story: readers of the story stop before it, and a file the user saves
// never has one. A file without it is a project, whatever its name.
struct AutoSaveMark
{
    QString project; // "" for the never-saved project
    QString editor;  // the writer's identity (RunningEditors)
    // Whether the record of autosaves could list it when it was written:
    // an unlisted one is known by its mark alone.
    bool listed = false;
};

// An autosave file: the project bytes, then its mark.
QByteArray autoSaveBytes(const Story::Object* story, const AutoSaveMark& mark);
// The mark of the file held in `bytes`; none for a project file or a mark
// that cannot be read.
std::optional<AutoSaveMark> markIn(const QByteArray& bytes);
// `bytes` with another mark (or none); empty when they hold no whole story.
QByteArray remarked(const QByteArray& bytes, const std::optional<AutoSaveMark>& mark);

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
