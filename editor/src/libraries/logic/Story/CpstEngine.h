#pragma once

// The story controller's worker for one story: it makes the story
// composition that playback and export read, lays the story's clips and
// music out on it, lets the part engines turn the layout into story ranges,
// keeps the playback marker at the same place in its clip, and keeps the
// composition connected to the story's transitions description.

#include "Composition/View.h"
#include "Connection/View.h"
#include "libraries/logic/Story/Controller.h"

#include <map>

namespace Story {

class Controller::CpstEngine : public Composition::CompositionView,
                               public Composition::MarkerView,
                               public Composition::RangeView,
                               public Composition::AreaView,
                               public Media::View<Media::Video>,
                               public Media::View<Media::Audio>,
                               public Story::View,
                               public Connection::View<Composition::Object, Story::TransitionsDescription>
{
public:
    typedef Layout::Map LayoutMap;

    CpstEngine(Controller& controller, Story::Object* story);
    ~CpstEngine();

    // Lays the story out from state (none: the engine's own story); returns
    // the composition, or none while it is empty.
    const Composition::Object* update(const Story::Object* state);

    // Starts following the story once it is owned.
    void observeStory();

    // Moves the playback marker, when the composition has one.
    bool moveMarker(long long position);

    const Composition::Object* compositionRecord() const { return composition; }
    const Composition::Range* mainRange() const { return range; }
    // The composition, or none while its main range is empty.
    const Composition::Object* published() const;

    long long fillPartRanges(const Story::Object* state, LayoutMap& map);
    void fillAudioRanges(const Story::Object* state, LayoutMap& map, long long length);
    void updateCompositionIfNeeded(const LayoutMap& map, long long length);

protected:
    using Story::View::storyChanged;
    using Composition::MarkerView::markerChanged;
    using Composition::CompositionView::compositionChanged;
    void storyChanged(const Story::Object* p, const Story::Object* other) override;
    void markerChanged(const Composition::Marker* marker, const Composition::Marker* old,
                       const Composition::Marker* now) override;
    void compositionChanged(const Composition::Object* p, const Composition::Object* old,
                            const Composition::Object* now) override;

private:
    typedef Connection::View<Composition::Object, Story::TransitionsDescription> TransitionConnections;
    typedef Message::View<Composition::Object> CompositionRecords;
    typedef Message::View<Composition::Marker> MarkerRecords;
    typedef Message::View<Composition::Range> RangeRecords;
    typedef Message::View<Media::Video> VideoRecords;
    typedef Message::View<Media::Audio> AudioRecords;
    typedef Message::View<Story::Object> StoryRecords;

    Controller* controller;
    Story::Object* story;
    Composition::Object* composition = nullptr;
    Composition::Range* range = nullptr;
    Media::Video* video = nullptr;
    Media::Audio* audio = nullptr;
    // Stand-ins for the story's formats when the engine has no story.
    Media::Video defaultVideo;
    Media::Audio defaultAudio;
};

} // namespace Story
