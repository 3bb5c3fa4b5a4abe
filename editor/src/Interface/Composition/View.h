#pragma once

// The views of composition records, and Composition::View, which follows a
// composition together with every child it lists and reports changes of
// its current marker, range, area, video and audio.

#include "Composition/Object.h"
#include "Media/View.h"
#include "Message/Instances.h"
#include "Record/ViewBase.h"

#include <map>
#include <set>

// Compiled once, in Composition/Instances.cpp.
MESSAGE_EXTERN_RECORD(Composition::Object)
MESSAGE_EXTERN_RECORD(Composition::Marker)
MESSAGE_EXTERN_RECORD(Composition::Range)
MESSAGE_EXTERN_RECORD(Composition::Area)

namespace Composition {
namespace Details {

class ObjectViewBase : protected Message::View<Composition::Object>
{
    RECORD_VIEW_BASE_BODY(Composition::Object, composition)
};

class MarkerViewBase : protected Message::View<Composition::Marker>
{
    RECORD_VIEW_BASE_BODY(Composition::Marker, marker)
};

class RangeViewBase : protected Message::View<Composition::Range>
{
    RECORD_VIEW_BASE_BODY(Composition::Range, range)
};

class AreaViewBase : protected Message::View<Composition::Area>
{
    RECORD_VIEW_BASE_BODY(Composition::Area, area)
};

} // namespace Details

class CompositionView : public Details::ObjectViewBase
{
};

class MarkerView : public Details::MarkerViewBase
{
};

class RangeView : public Details::RangeViewBase
{
};

class AreaView : public Details::AreaViewBase
{
};

// All six parts share the agent of the class built on this one.
//
// A composition that becomes known, changes or goes follows its children:
// one that enters a set is observed (unless already known), one that leaves
// it is forgotten (unless this view added it itself). A change of the
// current marker, range, area, video or audio of a followed composition, or
// of the child that is current in it, calls markerChanged(composition) and
// so on; the no-argument forms also end the child view bases' own chains.
class View : public CompositionView,
             public MarkerView,
             public RangeView,
             public AreaView,
             public Media::View<Media::Video>,
             public Media::View<Media::Audio>
{
protected:
    using CompositionView::changed;
    using MarkerView::changed;
    using RangeView::changed;
    using AreaView::changed;
    using Media::View<Media::Video>::changed;
    using Media::View<Media::Audio>::changed;
    using MarkerView::markerChanged;
    using RangeView::rangeChanged;
    using AreaView::areaChanged;
    using Media::View<Media::Video>::videoChanged;
    using Media::View<Media::Audio>::audioChanged;

    // The composition split, in place of compositionChanged(p, old, now).
    void changed(const Composition::Object* p, const Composition::Object* old,
        const Composition::Object* now) override;

    // The child splits.
    void changed(const Composition::Marker* c, const Composition::Marker*, const Composition::Marker*) override;
    void changed(const Composition::Range* c, const Composition::Range*, const Composition::Range*) override;
    void changed(const Composition::Area* c, const Composition::Area*, const Composition::Area*) override;
    void changed(const Media::Video* c, const Media::Video*, const Media::Video*) override;
    void changed(const Media::Audio* c, const Media::Audio*, const Media::Audio*) override;

    virtual void markerChanged(const Composition::Object*) { markerChanged(); }
    virtual void rangeChanged(const Composition::Object*) { rangeChanged(); }
    virtual void areaChanged(const Composition::Object*) { areaChanged(); }
    virtual void videoChanged(const Composition::Object*) { videoChanged(); }
    virtual void audioChanged(const Composition::Object*) { audioChanged(); }
    void markerChanged() override {}
    void rangeChanged() override {}
    void areaChanged() override {}
    void videoChanged() override {}
    void audioChanged() override {}

    // The composition whose set lists each child (the last to list it).
    std::map<const Composition::Marker*, const Composition::Object*> markerCompositions;
    std::map<const Composition::Range*, const Composition::Object*> rangeCompositions;
    std::map<const Composition::Area*, const Composition::Object*> areaCompositions;
    std::map<const Media::Video*, const Composition::Object*> videoCompositions;
    std::map<const Media::Audio*, const Composition::Object*> audioCompositions;

private:
    template <class C>
    void followSet(const Composition::Object* p, const std::set<const C*>& old, const std::set<const C*>& now,
        std::map<const C*, const Composition::Object*>& table);
};

} // namespace Composition
