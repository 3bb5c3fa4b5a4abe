/*
 * Mirrors the observed story's parts as rows and runs a private preview player. Story callbacks
 * copy part fields into AudioDescription snapshots and sort them into the story's order. Edits
 * from the row widgets arrive through changeItem and removeItem and leave as story requests or
 * record changes; borders are the one field stored in the row at once. The constructor builds the
 * preview records as one graph: output to playback to marker, and a composition holding the audio
 * and two ranges. startPlaying aims that graph at a part's file, and playback and marker callbacks
 * then set each row's playing flag and position.
 */
#include "application/musiclist/AudioListModel.h"

#include <QListView>
#include <QTimer>

#include <algorithm>

AudioListModel::AudioListModel(QObject* parent)
    : Message::Details::Agent("AudioListModel")
    , QAbstractListModel(parent)
    , Story::View(Story::View::followAudioParts)
{
    // Defaults only until startPlaying copies the played file's channel layout, sample rate and
    // sample format.
    previewAudio.channelLayout = Zolvex::Conf::CHANNEL_LAYOUT_STEREO;
    previewAudio.sampleRate = 44100;
    previewAudio.sampleFormat = 1;
    // Seeks in setPlayingPosition change this marker, which the playback record points at.
    previewPlayback.position = &previewMarker;

    MarkerRecords::doAdd(&previewMarker, true);
    AudioRecords::doAdd(&previewAudio, false);
    // With no owner of format records to take it, the model keeps it, so
    // that a track's format still reaches the preview.
    if (!AudioRecords::knows(&previewAudio)) {
        AudioRecords::forget(&previewAudio);
        AudioRecords::doAdd(&previewAudio, true);
    }
    trackRange.level = 2;
    wholeRange.level = 2;
    RangeRecords::doAdd(&trackRange, true);
    RangeRecords::doAdd(&wholeRange, true);
    {
        // Links the preview composition to its audio, marker and both ranges; wholeRange is its
        // current range, and trackRange is later linked to the played file's range.
        CompositionRecords::SetterChain chain(this, &previewComposition, false);
        chain->audios.insert(&previewAudio);
        chain->audio = &previewAudio;
        chain->marker = &previewMarker;
        chain->ranges.insert(&trackRange);
        chain->ranges.insert(&wholeRange);
        chain->range = &wholeRange;
    }
    PlaybackRecords::doAdd(&previewPlayback, false);
    OutputRecords::doAdd(&previewOutput, true);
    {
        // The output is bound to the preview playback at volume 1.0; no per-part volume is set on
        // it.
        auto chain = OutputRecords::change(&previewOutput);
        chain->playback = &previewPlayback;
        chain->volume = 1.0;
    }
    alive = true;
    // Starts the fakeUpdate loop 40 ms after construction; it then reschedules itself every 100
    // ms, and the timer stops with the object.
    QTimer::singleShot(40, this, SLOT(fakeUpdate()));
}

AudioListModel::~AudioListModel()
{
    // The preview is stopped and detached first. Records then go roughly in reverse of their
    // registration, with knows checks on those the constructor registered without the true flag.
    stopPlaying(true);
    alive = false;
    OutputRecords::doRemove(&previewOutput);
    if (PlaybackRecords::knows(&previewPlayback))
        PlaybackRecords::doRemove(&previewPlayback);
    if (CompositionRecords::knows(&previewComposition))
        CompositionRecords::doRemove(&previewComposition);
    MarkerRecords::doRemove(&previewMarker);
    for (Composition::Range* range : {&trackRange, &wholeRange}) {
        {
            auto chain = RangeRecords::change(range);
            chain->parent = nullptr;
        }
        RangeRecords::doRemove(range);
    }
    if (AudioRecords::knows(&previewAudio))
        AudioRecords::doRemove(&previewAudio);
    // Stops observing only a story that is still observed, as setStory does.
    if (story && storyIsObserved(story))
        storyForget(story);
}

const Story::Object* AudioListModel::observedStory() const
{
    // Null when no story is set or it is no longer observed, so every caller that goes through
    // this skips a dropped story.
    return story && storyIsObserved(story) ? story : nullptr;
}

void AudioListModel::setStory(const Story::Object* newStory)
{
    // The old story is forgotten only while still observed; passing null just detaches.
    if (story && storyIsObserved(story))
        storyForget(story);
    story = newStory;
    if (story)
        storyObserve(story);
}

int AudioListModel::rowCount(const QModelIndex&) const
{
    return items.size();
}

bool AudioListModel::isValidIndex(const QModelIndex& index) const
{
    // Requires a row in range, column 0, and an index that belongs to a model.
    return index.row() >= 0 && index.row() < items.size() && index.column() == 0 && index.model();
}

QVariant AudioListModel::data(const QModelIndex& index, int role) const
{
    if (!isValidIndex(index))
        return QVariant();
    const AudioDescription& item = items[index.row()];
    switch (role) {
    case NameRole:
        return item.name;
    case DurationRole: {
        // A file whose composition has a range reports that range's length, e.g. from 2000 to
        // 62000 gives 60000; otherwise the part's own duration is used.
        const Media::File* file = item.part->file;
        if (file && file->composition && file->composition->range)
            return qint64(file->composition->range->to - file->composition->range->from);
        return qint64(item.part->duration);
    }
    case PositionRole:
        return item.position;
    case VolumeRole:
        // The part stores four times the slider value: a stored 100 reads as 25, and changeItem
        // multiplies by 4 on the way back, so a stored 101 returns as 100.
        return item.volume / 4;
    case PlayingRole:
        return item.playing;
    case HasFileRole:
        return item.hasFile;
    case LeftBorderRole:
        return item.from;
    case RightBorderRole:
        return item.to;
    default:
        return QVariant();
    }
}

bool AudioListModel::removeRows(int row, int count, const QModelIndex&)
{
    if (row < 0 || row >= items.size())
        return false;
    // Removes at least one row and no more than remain after row: with 5 rows, removeRows(3, 10)
    // removes rows 3 and 4, and a count of 0 still removes one.
    const int n = std::max(1, std::min(count, items.size() - row));
    beginRemoveRows(QModelIndex(), row, row + n - 1);
    for (int i = 0; i < n; ++i)
        items.removeAt(row);
    endRemoveRows();
    emit hasVisibleItems(visibleRowCount() > 0);
    return true;
}

int AudioListModel::visibleRowCount() const
{
    int n = 0;
    for (const AudioDescription& item : items)
        n += item.part->isVisible ? 1 : 0;
    return n;
}

void AudioListModel::emitRowChanged(int row)
{
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i);
}

void AudioListModel::addAudioFiles(QStringList paths)
{
    const Story::Object* s = observedStory();
    if (!s)
        return;
    for (const QString& path : paths) {
        // Each request asks for the position after the last audio part, as read at that moment.
        const qint64 index = qint64(s->audioParts.size());
        Story::View::publish(Story::PartAddRequest(s, Story::Part::musicPart, index, &path), Message::commandLevel);
    }
}

void AudioListModel::partAdded(const Story::Part* part)
{
    AudioDescription item;
    item.part = part;
    item.name = part->name ? *part->name : QString();
    item.duration = part->duration;
    item.from = part->from;
    item.to = part->to;
    item.volume = part->volume;
    item.hasFile = part->file != nullptr;
    // The row is appended at the end first, then moved into the story's order by arrangeItems.
    const int n = items.size();
    beginInsertRows(QModelIndex(), n, n);
    items.append(item);
    endInsertRows();
    arrangeItems();
    emit hasVisibleItems(visibleRowCount() > 0);
}

void AudioListModel::arrangeItems()
{
    // This snapshot is compared after sorting, so only rows whose content differs signal a change.
    const QList<AudioDescription> before = items;
    const Story::Object* s = observedStory();
    // The key is the part's index in the story's storyboard or audio list. Parts in neither list,
    // and all parts when there is no story, get -1 and sort to the front, where stable_sort keeps
    // their order. For example, audio parts [A, B] with rows [B, A] become rows [A, B], and both
    // rows report a change.
    const auto key = [s](const AudioDescription& item) -> long {
        if (!s)
            return -1;
        const std::deque<const Story::Part*>* list = item.part->type == Story::Part::storyboardPart ? &s->parts
            : item.part->type == Story::Part::musicPart                                             ? &s->audioParts
                                                                                                    : nullptr;
        if (!list)
            return -1;
        const auto it = std::find(list->begin(), list->end(), item.part);
        return it == list->end() ? -1 : long(it - list->begin());
    };
    std::stable_sort(
        items.begin(), items.end(), [&](const AudioDescription& a, const AudioDescription& b) { return key(a) < key(b); });
    for (int i = 0; i < items.size(); ++i)
        if (items[i] != before[i])
            emitRowChanged(i);
    // Hiding works only when the model's QObject parent is a QListView; with any other parent no
    // row is hidden here.
    if (QListView* view = qobject_cast<QListView*>(QObject::parent()))
        for (int i = 0; i < items.size(); ++i)
            view->setRowHidden(i, !items[i].part->isVisible);
}

void AudioListModel::partChanged(const Story::Part* part, const Story::Part*)
{
    const int row = itemPosition(part);
    if (row < 0)
        return;
    AudioDescription copy = items[row];
    if (QListView* view = qobject_cast<QListView*>(QObject::parent()))
        if (view->isRowHidden(row) == part->isVisible) {
            view->setRowHidden(row, !part->isVisible);
            emit hasVisibleItems(visibleRowCount() > 0);
        }
    copy.hasFile = part->file != nullptr;
    copy.duration = part->duration;
    copy.volume = part->volume;
    copy.from = part->from;
    copy.to = part->to;
    // The playing row's part connection is rebuilt whenever its part changes.
    if (row == playingItemPosition())
        updateAudioEffects(part);
    // The borders are kept even when nothing else of the row changed, so
    // that the row editor reads the part's current trim.
    const bool differs = copy != items[row];
    const bool bordersMoved = copy.from != items[row].from || copy.to != items[row].to;
    items[row] = copy;
    if (differs || bordersMoved)
        emitRowChanged(row);
}

void AudioListModel::partRemoved(const Story::Part* part)
{
    // A part with no row gives -1. If nothing plays, p is also -1, so the preview is stopped and
    // detached, and removeRows then rejects row -1.
    const int r = itemPosition(part);
    const int p = playingItemPosition();
    if (r == p)
        stopPlaying(true);
    removeRows(r, 1);
}

void AudioListModel::removeItem(QModelIndex index)
{
    if (!isValidIndex(index))
        return;
    const Story::Object* s = observedStory();
    // The preview stops before the part leaves the story. The row is not removed here; only the
    // part is taken from the story's storyboard or audio list.
    if (index.row() == playingItemPosition())
        stopPlaying(true);
    if (!s)
        return;
    const Story::Part* part = items[index.row()].part;
    auto chain = Message::View<Story::Object>::change(s);
    // Any part that is not a storyboard part is taken from audioParts.
    auto& list = part->type == Story::Part::storyboardPart ? chain->parts : chain->audioParts;
    list.erase(std::remove(list.begin(), list.end(), part), list.end());
}

void AudioListModel::changeItem(QModelIndex index, int role, QVariant value)
{
    if (!isValidIndex(index))
        return;
    const Story::Part* part = items[index.row()].part;
    switch (role) {
    case PositionRole:
        // A position is a seek on the preview and is ignored while no audio is attached.
        setPlayingPosition(value.toLongLong());
        break;
    case VolumeRole: {
        auto chain = Message::View<Story::Part>::change(part);
        // Slider value times four, the inverse of data's VolumeRole.
        chain->volume = value.toInt() * 4;
        break;
    }
    case PlayingRole:
        if (value.toBool())
            startPlaying(part);
        else
            stopPlaying(false);
        break;
    case LeftBorderRole:
        setItemLeftBorder(part, value.toLongLong());
        break;
    case RightBorderRole:
        setItemRightBorder(part, value.toLongLong());
        break;
    default:
        break;
    }
}

void AudioListModel::setItemLeftBorder(const Story::Part* part, qint64 value)
{
    const int row = itemPosition(part);
    // The row takes the new border at once. The cut request keeps the other end from the part's
    // file range when there is one, else from the part's own end.
    if (row >= 0)
        items[row].from = value;
    const Story::Object* s = observedStory();
    if (!s)
        return;
    const long long to = part->fileRange ? part->fileRange->to : part->to;
    Story::View::publish(Story::PartCutRequest(s, part, value, to), Message::commandLevel);
}

void AudioListModel::setItemRightBorder(const Story::Part* part, qint64 value)
{
    const int row = itemPosition(part);
    if (row >= 0)
        items[row].to = value;
    const Story::Object* s = observedStory();
    if (!s)
        return;
    // Mirrors setItemLeftBorder, keeping the start instead of the end.
    const long long from = part->fileRange ? part->fileRange->from : part->from;
    Story::View::publish(Story::PartCutRequest(s, part, from, value), Message::commandLevel);
}

int AudioListModel::itemPosition(const Story::Part* part) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].part == part)
            return i;
    return -1;
}

int AudioListModel::playingItemPosition() const
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].playing)
            return i;
    return -1;
}

const Composition::Range* AudioListModel::connectedTarget() const
{
    // The first target linked from trackRange, which startPlaying sets to the playing file's
    // range; null when nothing is linked.
    const auto& links = RangeLinks::state.targetsBySource;
    const auto it = links.find(&trackRange);
    return it == links.end() || it->second.empty() ? nullptr : *it->second.begin();
}

void AudioListModel::updateAudioEffects(const Story::Part* part)
{
    // trackRange is registered as a source only around the reconnection: any old link to the part
    // is removed and a fresh one added, then the source is removed again.
    PartLinks::addSource(&trackRange);
    PartLinks::removeConnection(&trackRange, part);
    PartLinks::addConnection(&trackRange, part);
    PartLinks::removeSource(&trackRange);
}

void AudioListModel::startPlaying(const Story::Part* part)
{
    // Parts without a file, composition or audio format are not played, and the preview stays as
    // it was.
    if (!part || !part->file || !part->file->composition || !part->file->composition->audio)
        return;
    const Composition::Object* fileComposition = part->file->composition;
    const Media::Audio* format = fileComposition->audio;
    {
        auto chain = AudioRecords::change(&previewAudio);
        chain->channelLayout = format->channelLayout;
        chain->sampleRate = format->sampleRate;
        chain->sampleFormat = format->sampleFormat;
    }
    const Composition::Range* fileRange = fileComposition->range;
    // Both preview ranges take the file's bounds, or 0 to 0 when the file's composition has no
    // range.
    for (const Composition::Range* range : previewComposition.ranges) {
        auto chain = RangeRecords::change(range);
        chain->from = fileRange ? fileRange->from : 0;
        chain->to = fileRange ? fileRange->to : 0;
    }
    // Only one link from trackRange is kept: the previous track's link is dropped before the new
    // file's range is linked, and connectedTarget reads it back.
    if (const Composition::Range* old = connectedTarget())
        RangeLinks::removeConnection(&trackRange, old);
    if (fileRange)
        RangeLinks::addConnection(&trackRange, fileRange);
    if (CompositionRecords::knows(&previewComposition)) {
        auto chain = CompositionRecords::change(&previewComposition);
    }
    updateAudioEffects(part);
    {
        // Every start plays from the beginning.
        auto chain = MarkerRecords::change(&previewMarker);
        chain->position = 0;
    }
    // The state changes only if the playback record is registered; otherwise the links above are
    // set but nothing plays.
    if (PlaybackRecords::knows(&previewPlayback)) {
        auto chain = PlaybackRecords::change(&previewPlayback);
        chain->audio = &previewAudio;
        chain->state = Playback::Object::playing;
    }
}

void AudioListModel::stopPlaying(bool detach)
{
    if (!PlaybackRecords::knows(&previewPlayback))
        return;
    auto chain = PlaybackRecords::change(&previewPlayback);
    chain->state = Playback::Object::stopped;
    // Detaching clears the audio, so setPlayingPosition ignores seeks until the next startPlaying.
    if (detach)
        chain->audio = nullptr;
}

void AudioListModel::stop()
{
    stopPlaying(false);
}

void AudioListModel::setPlayingPosition(qint64 position)
{
    if (!previewPlayback.audio)
        return;
    auto chain = MarkerRecords::change(&previewMarker);
    chain->position = position;
}

void AudioListModel::playbackChanged()
{
    // alive is set only at the end of the constructor and cleared in the destructor, so callbacks
    // outside that span leave the rows alone.
    if (alive)
        updatePlayingStatus();
}

void AudioListModel::markerChanged(const Composition::Marker* marker)
{
    // The base handler runs first in every case.
    Playback::View::markerChanged(marker);
    if (alive && marker)
        updatePlayingPosition(marker->position);
}

void AudioListModel::updatePlayingStatus()
{
    const Composition::Range* target = connectedTarget();
    const bool playing = previewPlayback.state == Playback::Object::playing;
    for (int i = 0; i < items.size(); ++i) {
        AudioDescription copy = items[i];
        const Media::File* file = copy.part->file;
        // A row plays when its file's composition range is the linked target and the preview state
        // is playing. Rows sharing that file all show as playing, and playingItemPosition picks
        // the first.
        copy.playing = target && file && file->composition && file->composition->range == target && playing;
        if (copy != items[i]) {
            items[i] = copy;
            emitRowChanged(i);
        }
    }
}

void AudioListModel::updatePlayingPosition(qint64 position)
{
    const int row = playingItemPosition();
    // Only the playing row takes the marker's position.
    if (row < 0)
        return;
    items[row].position = position;
    emitRowChanged(row);
}

void AudioListModel::fakeUpdate()
{
    // A one-cell dataChanged makes the view call setEditorData on that row's editor, so row 0's
    // widget rereads its data every 100 ms; other rows refresh only on their own changes.
    if (!items.isEmpty())
        emitRowChanged(0);
    QTimer::singleShot(100, this, SLOT(fakeUpdate()));
}
