/*
 * Keeps the Media::File records and the records derived from them. Each file gets an engine
 * holding its path, its tracks by index and its composition. Each track is also published as a
 * Media::Video or Media::Audio with a stream engine of its own. Add and change requests attach the
 * engine, and a file with a path and isOpening starts an opener for every track. When that opener
 * finishes, finalize fills the record with tracks, format, size and a composition, then
 * re-attaches to publish them. Later openers for one track pass their raw stream to the stream
 * providers; any failure marks the file isFailed.
 */
#include "libraries/logic/Media/FileProvider.h"

#include "libraries/logic/Media/StreamProvider.h"

namespace Media {

FileProvider::FileProvider(Controller& controller)
    : Message::Details::Agent(controller.agent())
    , BaseProvider(controller)
{
    FileRecords::subscribeOwnerAdder();
}

FileProvider::~FileProvider() = default;

void FileProvider::startOpener(FileEngine* engine)
{
    // Track index -1 lists every track and picks a default raw stream.
    start(controller.fileOpeners()->CreateFileOpener(engine->path, -1), engine);
}

void FileProvider::addRequested(Media::File* p)
{
    // The record serves as its own state here; a record without a path gets an empty engine path.
    FileEngine* engine = attach(p, p, p->path ? *p->path : QString());
    // An opener starts only when the record has both a path and isOpening.
    if (p->path && p->isOpening)
        startOpener(engine);
    FileRecords::addRequested(p);
}

FileEngine* FileProvider::attach(const Media::File* record, Media::File* state, const QString& path)
{
    // An engine that still exists for the record is reused, so re-attaching after finalize keeps
    // the engine's executors and path.
    FileEngine* engine = recordToEngine.value(record, nullptr);
    if (!engine)
        engine = attachEngine(record);
    engine->path = path;
    // The record's path is pointed at the engine's copy, so it lives only as long as the engine;
    // an empty path becomes null.
    state->path = engine->path.isEmpty() ? nullptr : &engine->path;
    for (const Media::File::Track::Video* t : state->videoTracks) {
        Media::File::Track::Video* track = const_cast<Media::File::Track::Video*>(t);
        // Tracks are stored by index so a later single-track opener's streamRawTrackIndex finds
        // its track. The engine takes them as mutable because detach deletes them.
        engine->videoTracks.insert(track->index, track);
        Media::Video* part = track;
        Message::View<Media::Video>::doAdd(part, true);
        videoToTrack.insert(part, track);
        controller.videoStreams()->attachEngine(part);
    }
    for (const Media::File::Track::Audio* t : state->audioTracks) {
        Media::File::Track::Audio* track = const_cast<Media::File::Track::Audio*>(t);
        engine->audioTracks.insert(track->index, track);
        Media::Audio* part = track;
        Message::View<Media::Audio>::doAdd(part, true);
        audioToTrack.insert(part, track);
        controller.audioStreams()->attachEngine(part);
    }
    // The range is published before the composition that holds it, and both are kept on the engine
    // for detach.
    if (state->composition) {
        engine->composition = const_cast<Composition::Object*>(state->composition);
        if (engine->composition->range) {
            engine->range = const_cast<Composition::Range*>(engine->composition->range);
            Message::View<Composition::Range>::doAdd(engine->range, true);
        }
        Message::View<Composition::Object>::doAdd(engine->composition, true);
    }
    return engine;
}

void FileProvider::detach(FileEngine* engine)
{
    // Teardown runs in reverse: the composition and its range go first, then each track. A track's
    // stream engine is stopped before its mappings and record go and the track is deleted.
    if (engine->composition) {
        Message::View<Composition::Object>::doRemove(engine->composition);
        if (engine->range)
            Message::View<Composition::Range>::doRemove(engine->range);
        delete engine->composition;
        delete engine->range;
        engine->composition = nullptr;
        engine->range = nullptr;
    }
    for (Media::File::Track::Video* track : engine->videoTracks) {
        const Media::Video* part = track;
        controller.stopProvidingStreams(part);
        videoToTrack.remove(part);
        Message::View<Media::Video>::doRemove(part);
        delete track;
    }
    engine->videoTracks.clear();
    for (Media::File::Track::Audio* track : engine->audioTracks) {
        const Media::Audio* part = track;
        controller.stopProvidingStreams(part);
        audioToTrack.remove(part);
        Message::View<Media::Audio>::doRemove(part);
        delete track;
    }
    engine->audioTracks.clear();
    // A served record is detached, which also cancels the engine's executors. An engine whose
    // record is already gone only cancels them.
    if (engine->record)
        detachEngine(engine->record);
    else
        cancel(engine);
    // detachEngine leaves the engine mapped to null, so the entry is removed here before the
    // engine is deleted.
    engineToRecord.remove(engine);
    delete engine;
    controller.updateBusyStatus();
}

Composition::Object* FileProvider::compositionFromFile(const Media::File* file, long long length)
{
    // Every track goes into the sets, and the first of each kind becomes the default; with no
    // tracks of a kind that default is left unset.
    Composition::Object* composition = new Composition::Object();
    for (const Media::File::Track::Video* track : file->videoTracks)
        composition->videos.insert(track);
    if (!file->videoTracks.empty())
        composition->video = file->videoTracks.front();
    for (const Media::File::Track::Audio* track : file->audioTracks)
        composition->audios.insert(track);
    if (!file->audioTracks.empty())
        composition->audio = file->audioTracks.front();
    // One range at level 0 covers the whole file; a file length of 90000 ms gives the range 0 to
    // 90000.
    Composition::Range* range = new Composition::Range();
    range->parent = composition;
    range->from = 0;
    range->to = length;
    range->level = 0;
    composition->range = range;
    composition->ranges.insert(range);
    return composition;
}

void FileProvider::finalize(Media::FileOpener* opener)
{
    FileEngine* engine = BaseProvider::finalize(opener);
    // Results for a forgotten executor or a detached record are dropped.
    const Media::File* record = engine ? engine->record : nullptr;
    if (!record)
        return;
    FileRecords::SetterChain chain = FileRecords::change(record);
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw = opener->streamRaw();
    // Without a raw stream the file is marked failed, whether the opener was the first or a
    // single-track one.
    if (!raw) {
        chain->isOpened = false;
        chain->isFailed = true;
        return;
    }
    if (!record->isOpened) {
        // Only the first opening fills the record, and only while it is still opening and has no
        // tracks. The later attach publishes the new tracks and the composition held in the
        // chain's record.
        if (record->isOpening && record->videoTracks.empty() && record->audioTracks.empty()) {
            chain->isOpened = true;
            for (const Media::File::Track::Video& found : opener->videoTracks()) {
                Media::File::Track::Video* track = new Media::File::Track::Video(found);
                track->file = record;
                chain->videoTracks.push_back(track);
            }
            for (const Media::File::Track::Audio& found : opener->audioTracks()) {
                Media::File::Track::Audio* track = new Media::File::Track::Audio(found);
                track->file = record;
                chain->audioTracks.push_back(track);
            }
            chain->composition = compositionFromFile(chain.record(), opener->fileLength());
            chain->format = opener->fileFormat();
            chain->size = opener->fileSize();
            attach(record, chain.record(), engine->path);
        }
        return;
    }
    const long long rangeEnd = record->composition && record->composition->range ? record->composition->range->to : -1;
    // A single-track stream must match the file's length. A range end of 90000 ms accepts a raw
    // duration of 90000000 or 90000500, since the division truncates. A duration of 90001000 marks
    // the file failed, and a record without a range compares against -1.
    if (raw->GetDuration() / 1000 != rangeEnd) {
        chain->isOpened = false;
        chain->isFailed = true;
        return;
    }
    const int index = opener->streamRawTrackIndex();
    // Video tracks are searched first; an index matching no track drops the stream.
    if (Media::File::Track::Video* track = engine->videoTracks.value(index, nullptr))
        controller.processRawStream(static_cast<const Media::Video*>(track), raw);
    else if (Media::File::Track::Audio* track = engine->audioTracks.value(index, nullptr))
        controller.processRawStream(static_cast<const Media::Audio*>(track), raw);
}

void FileProvider::changeRequested(Media::File* p, Media::File* state)
{
    FileEngine* engine = recordToEngine.value(p, nullptr);
    // Restarts on a different path pointer or isOpening value, or when an opened record is being
    // set back to not opened.
    const bool restart = state->path != p->path || state->isOpening != p->isOpening || (p->isOpened && !state->isOpened);
    if (restart && engine) {
        // The engine's string dies with it.
        const QString path = state->path ? *state->path : QString();
        // A record that holds a composition is reset to an empty file before its engine and
        // derived records go.
        if (p->composition) {
            FileRecords::SetterChain reset = FileRecords::change(p);
            *reset = Media::File();
        }
        detach(engine);
        engine = attach(p, state, path);
        // The reattached engine starts a new opener under the same rule as an added record.
        if (state->path && state->isOpening)
            startOpener(engine);
    }
    FileRecords::changeRequested(p, state);
}

void FileProvider::removeRequested(Media::File* p)
{
    FileEngine* engine = recordToEngine.value(p, nullptr);
    // Only a record with a path is reset before its engine is detached; the record is deleted
    // after the base removal.
    if (p->path) {
        FileRecords::SetterChain reset = FileRecords::change(p);
        *reset = Media::File();
    }
    if (engine)
        detach(engine);
    FileRecords::removeRequested(p);
    delete p;
}

void FileProvider::requestRawStream(const Media::Video* video)
{
    const Media::File::Track::Video* track = videoToTrack.value(video, nullptr);
    // A track whose file is no longer served starts no opener.
    FileEngine* engine = track ? recordToEngine.value(track->file, nullptr) : nullptr;
    if (engine)
        start(controller.fileOpeners()->CreateFileOpener(engine->path, track->index), engine);
}

void FileProvider::requestRawStream(const Media::Audio* audio)
{
    const Media::File::Track::Audio* track = audioToTrack.value(audio, nullptr);
    FileEngine* engine = track ? recordToEngine.value(track->file, nullptr) : nullptr;
    if (engine)
        start(controller.fileOpeners()->CreateFileOpener(engine->path, track->index), engine);
}

void FileProvider::fail(const Media::File* file)
{
    // A file without an engine, or a null file, is left unchanged.
    if (!file || !recordToEngine.contains(file))
        return;
    FileRecords::SetterChain chain = FileRecords::change(file);
    chain->isOpened = false;
    chain->isFailed = true;
}

void FileProvider::trackFailed(const Media::Video* video)
{
    const Media::File::Track::Video* track = videoToTrack.value(video, nullptr);
    // A track no longer mapped fails nothing.
    if (track)
        fail(track->file);
}

void FileProvider::trackFailed(const Media::Audio* audio)
{
    const Media::File::Track::Audio* track = audioToTrack.value(audio, nullptr);
    if (track)
        fail(track->file);
}

} // namespace Media
