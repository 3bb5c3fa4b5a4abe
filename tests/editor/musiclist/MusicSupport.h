/*
 * Base fixture for the music list tests: the constructor makes an empty story, and song() adds one
 * wired part per call. Each part's file leads to a composition with one range and a 48000 Hz audio
 * format. All of these are handed to controller.keep before the part is changed to point at them.
 * Tests call song() before setStory so the model loads finished parts.
 */
#pragma once

// A story with music parts over the fake story controller, and the
// stand-in owners of the preview records.

#include "ViewHarness.h"

#include "application/musiclist/AudioListModel.h"

#include "Composition/View.h"
#include "Media/View.h"
#include "Playback/View.h"

class MusicTest : public ViewHarness::ViewTest
{
protected:
    MusicTest() { story = controller.makeStory(); }

    // A music part whose file is open, lasting `length` ms, trimmed to
    // [from, to).
    const Story::Part* song(const QString& name, long long length = 200000, long long from = 0, long long to = -1)
    {
        const Story::Part* part = controller.makePart(story, name, length, Story::Part::musicPart);
        auto* range = controller.keep(new Composition::Range());
        range->to = length;
        auto* audio = controller.keep(new Media::Audio());
        audio->sampleRate = 48000;
        auto* composition = controller.keep(new Composition::Object());
        composition->range = range;
        composition->ranges.insert(range);
        composition->audio = audio;
        auto* file = controller.keep(new Media::File());
        file->composition = composition;
        auto* fileRange = controller.keep(new Composition::Range());
        fileRange->from = from;
        // The default negative to means the whole file, so both the file range and the part end at
        // length.
        fileRange->to = to < 0 ? length : to;
        controller.changePart(part, [&](Story::Part& p) {
            p.file = file;
            p.fileRange = fileRange;
            p.from = from;
            p.to = to < 0 ? length : to;
        });
        // Appending to audioParts comes last, so the part is listed only after it is fully wired.
        controller.changeStory(story, [part](Story::Object& s) { s.audioParts.push_back(part); });
        return part;
    }

    const Story::Object* story = nullptr;
    ViewHarness::DefaultOwner<Playback::Object> playbacks{"FakePlaybackController"};
    ViewHarness::DefaultOwner<Composition::Object> compositions{"FakeCompositionController"};
    // AudioListModelAloneTest leaves out this format owner.
    ViewHarness::DefaultOwner<Media::Audio> formats{"FakeFormatOwner"};
};
