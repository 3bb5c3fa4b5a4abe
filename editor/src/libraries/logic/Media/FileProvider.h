#pragma once

// The owner of Media::File records: opens each added file through a file
// opener task, fills the record with what the opener found (tracks, a
// composition with one range over the whole file) or marks it failed, and
// owns the track parts, compositions and ranges it announces for files.

#include "Composition/View.h"
#include "Media/View.h"
#include "libraries/logic/Media/Controller.h"

#include <QMap>
#include <QString>

namespace Media {

class FileEngine
{
public:
    // The file served; null once detached.
    const Media::File* record = nullptr;
    // The file's path: the record's path points at this string.
    QString path;
    Composition::Object* composition = nullptr;
    Composition::Range* range = nullptr;
    QMap<int, Media::File::Track::Video*> videoTracks;
    QMap<int, Media::File::Track::Audio*> audioTracks;
};

class FileProvider : public Media::View<Media::File>,
                     public Composition::View,
                     public BaseProvider<FileEngine, Media::File, Media::FileOpener>
{
public:
    explicit FileProvider(Controller& controller);
    ~FileProvider() override;

    void finalize(Media::FileOpener* opener);
    void requestRawStream(const Media::Video* video);
    void requestRawStream(const Media::Audio* audio);
    // Marks the file of a track failed (a track that could not be decoded).
    void trackFailed(const Media::Video* video);
    void trackFailed(const Media::Audio* audio);

protected:
    void addRequested(Media::File* p) override;
    void changeRequested(Media::File* p, Media::File* state) override;
    void removeRequested(Media::File* p) override;

private:
    typedef Message::View<Media::File> FileRecords;

    FileEngine* attach(const Media::File* record, Media::File* state, const QString& path);
    void detach(FileEngine* engine);
    Composition::Object* compositionFromFile(const Media::File* file, long long length);
    void startOpener(FileEngine* engine);
    void fail(const Media::File* file);

    QMap<const Media::Video*, const Media::File::Track::Video*> videoToTrack;
    QMap<const Media::Audio*, const Media::File::Track::Audio*> audioToTrack;
};

} // namespace Media
