/*
 * Turns raw record changes into per-composition callbacks for a view that follows compositions and
 * their children. A composition change compares copies of its old and new record, reports each
 * current pointer that differs, then diffs each child set to observe entering children, forget
 * leaving ones and keep a table from child to composition. A child change looks up that table and
 * reports only while the child is still the current one of its composition, so a child seen in no
 * composition set reports nothing.
 */
#include "Composition/View.h"

namespace Composition {

// Old members count −1 and new ones +1: old {a, b} and now {b, c} give a −1 (left), b 0 (stays)
// and c +1 (entered).
template <class C>
void View::followSet(const Composition::Object* p, const std::set<const C*>& old, const std::set<const C*>& now,
    std::map<const C*, const Composition::Object*>& table)
{
    std::map<const C*, int> counts;
    for (const C* c : old)
        --counts[c];
    for (const C* c : now)
        ++counts[c];
    Message::View<C>& part = *this;
    for (const auto& entry : counts) {
        const C* c = entry.first;
        // Null pointers and children in both sets are skipped.
        if (!c || entry.second == 0)
            continue;
        if (entry.second > 0) {
            // A child listed by several compositions maps to the last one whose change added it.
            table[c] = p;
            if (!part.knows(c))
                part.observe(c);
            continue;
        }
        // A child this view added stays; one it never knew (gone before the
        // composition let go of it) is not touched.
        if (part.knows(c) && !part.owns(c))
            part.forget(c);
        table.erase(c);
    }
}

void View::changed(const Composition::Object* p, const Composition::Object* old, const Composition::Object* now)
{
    // Copies: a callback may change p, which may be old or now.
    const Composition::Object before(*old);
    const Composition::Object after(*now);
    if (before.marker != after.marker)
        markerChanged(p);
    if (before.range != after.range)
        rangeChanged(p);
    if (before.area != after.area)
        areaChanged(p);
    if (before.video != after.video)
        videoChanged(p);
    if (before.audio != after.audio)
        audioChanged(p);
    // Sets are followed after the callbacks, from the copies, so a callback's changes to p do not
    // alter the diff.
    followSet(p, before.markers, after.markers, markerCompositions);
    followSet(p, before.ranges, after.ranges, rangeCompositions);
    followSet(p, before.areas, after.areas, areaCompositions);
    followSet(p, before.videos, after.videos, videoCompositions);
    followSet(p, before.audios, after.audios, audioCompositions);
}

void View::changed(const Composition::Marker* c, const Composition::Marker*, const Composition::Marker*)
{
    // operator[] adds a null entry for a child never listed, and then nothing is reported.
    const Composition::Object* composition = markerCompositions[c];
    if (composition && composition->marker == c)
        markerChanged(composition);
}

void View::changed(const Composition::Range* c, const Composition::Range*, const Composition::Range*)
{
    const Composition::Object* composition = rangeCompositions[c];
    if (composition && composition->range == c)
        rangeChanged(composition);
}

void View::changed(const Composition::Area* c, const Composition::Area*, const Composition::Area*)
{
    const Composition::Object* composition = areaCompositions[c];
    if (composition && composition->area == c)
        areaChanged(composition);
}

void View::changed(const Media::Video* c, const Media::Video*, const Media::Video*)
{
    const Composition::Object* composition = videoCompositions[c];
    if (composition && composition->video == c)
        videoChanged(composition);
}

void View::changed(const Media::Audio* c, const Media::Audio*, const Media::Audio*)
{
    const Composition::Object* composition = audioCompositions[c];
    if (composition && composition->audio == c)
        audioChanged(composition);
}

} // namespace Composition
