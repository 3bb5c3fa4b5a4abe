/*
 * Inherits one record view per kind of record it touches: story parts, playback, marker,
 * composition, ranges, range links, part links and the output device. The private typedefs name
 * these bases, so calls pick a store by type. The preview members are registered by address in the
 * constructor and stay in use until the destructor removes them. Rows live in items, whose order
 * follows the story after each insert.
 */
#pragma once

// The rows of the music list: one per music part of the story, in the
// story's order. The model also previews one track at a time through a
// small playback graph of its own, apart from the story's composition.

#include "Composition/View.h"
#include "Connection/View.h"
#include "Device/View.h"
#include "Media/View.h"
#include "Playback/View.h"
#include "Story/View.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

class AudioListModel : public QAbstractListModel,
                       public Story::View,
                       public Playback::View,
                       public Media::View<Media::Audio>,
                       public Composition::RangeView,
                       public Connection::View<Composition::Range, Composition::Range>,
                       public Connection::View<Composition::Range, Story::Part>,
                       public Composition::CompositionView,
                       public Device::View<Device::Output<Media::Audio>>
{
    Q_OBJECT
public:
    // Fixed numbers shared with the row editor and stored layouts; they lie
    // below Qt's user roles but clear of every role Qt itself uses.
    enum Roles
    {
        NameRole = 33,
        DurationRole,
        PositionRole,
        VolumeRole,
        PlayingRole,
        HasFileRole,
        LeftBorderRole,
        RightBorderRole
    };

    // A row's copy of its part's fields plus preview state; the part pointer identifies the row,
    // and itemPosition finds rows by it.
    struct AudioDescription
    {
        const Story::Part* part = nullptr;
        QString name;
        qint64 duration = 0;
        qint64 position = 0;
        qint64 from = 0;
        qint64 to = 0;
        // Kept in the part's scale, four times the value the row's slider shows.
        int volume = 100;
        bool playing = false;
        bool hasFile = false;

        // from and to are left out, so a change only to the trim compares equal; partChanged tests
        // the borders on its own.
        bool operator==(const AudioDescription& o) const
        {
            return part == o.part && name == o.name && duration == o.duration && playing == o.playing
                && position == o.position && volume == o.volume && hasFile == o.hasFile;
        }
        bool operator!=(const AudioDescription& o) const { return !(*this == o); }
    };

    explicit AudioListModel(QObject* parent = nullptr);
    ~AudioListModel() override;

    void setStory(const Story::Object* story);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Counts rows whose part is visible; rowCount also includes hidden rows.
    virtual int visibleRowCount() const;

    const Playback::Object* previewRecord() const { return &previewPlayback; }
    const Composition::Marker* previewPosition() const { return &previewMarker; }
    const Composition::Object* previewCompositionRecord() const { return &previewComposition; }

signals:
    // Sent after each insert, removal or visibility change; true while at least one row's part is
    // visible.
    void hasVisibleItems(bool any);

public slots:
    void addAudioFiles(QStringList paths);
    void stop();
    void removeItem(QModelIndex index);
    void changeItem(QModelIndex index, int role, QVariant value);
    // Refreshes row 0 and reschedules itself; runs for the model's whole life once the constructor
    // starts it.
    void fakeUpdate();

protected:
    using Story::View::partChanged;
    void partAdded(const Story::Part* part) override;
    void partRemoved(const Story::Part* part) override;
    void partChanged(const Story::Part* part, const Story::Part* old) override;
    void playbackChanged() override;
    using Playback::View::markerChanged;
    void markerChanged(const Composition::Marker* marker) override;

private:
    // Each alias names one base record view, so AudioRecords::change, for example, edits an audio
    // record.
    typedef Message::View<Playback::Object> PlaybackRecords;
    typedef Message::View<Composition::Marker> MarkerRecords;
    typedef Message::View<Composition::Object> CompositionRecords;
    typedef Message::View<Composition::Range> RangeRecords;
    typedef Message::View<Media::Audio> AudioRecords;
    typedef Message::View<Device::Output<Media::Audio>> OutputRecords;
    typedef Connection::View<Composition::Range, Composition::Range> RangeLinks;
    typedef Connection::View<Composition::Range, Story::Part> PartLinks;

    void startPlaying(const Story::Part* part);
    void stopPlaying(bool detach);
    void setPlayingPosition(qint64 position);
    void setItemLeftBorder(const Story::Part* part, qint64 value);
    void setItemRightBorder(const Story::Part* part, qint64 value);
    int itemPosition(const Story::Part* part) const;
    int playingItemPosition() const;
    void updateAudioEffects(const Story::Part* part);
    void updatePlayingStatus();
    void updatePlayingPosition(qint64 position);
    void arrangeItems();
    const Composition::Range* connectedTarget() const;
    bool isValidIndex(const QModelIndex& index) const;
    void emitRowChanged(int row);
    const Story::Object* observedStory() const;

    // One entry per part reported by the story, sorted into the story's lists by arrangeItems.
    QList<AudioDescription> items;
    // May point at a story that is no longer observed; observedStory filters that case.
    const Story::Object* story = nullptr;
    Playback::Object previewPlayback;
    Composition::Object previewComposition;
    Media::Audio previewAudio;
    Composition::Marker previewMarker;
    Device::Output<Media::Audio> previewOutput;
    // trackRange links to the playing file's range and to its part; wholeRange is the preview
    // composition's current range.
    Composition::Range trackRange;
    Composition::Range wholeRange;
    // True only from the end of the constructor until the destructor clears it.
    bool alive = false;
};
