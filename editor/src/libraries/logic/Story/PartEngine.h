#pragma once

// The story controller's worker for one part: it owns the part record, the
// part's file range (the stretch of its media file the part plays), extra
// file ranges of other lengths for music the story cuts short, and the
// part's story ranges, and keeps the connections from story ranges to file
// ranges and to the part in step with each layout.

#include "Composition/View.h"
#include "Connection/View.h"
#include "libraries/logic/Story/Controller.h"

#include <QPixmap>
#include <QString>

#include <map>
#include <set>

namespace Story {

class Controller::PartEngine : public Story::Details::PartViewBase,
                               public Composition::RangeView,
                               public Connection::View<Composition::Range, Composition::Range>,
                               public Connection::View<Composition::Range, Story::Part>,
                               public Connection::View<Composition::Range, Types::Image>
{
public:
    typedef Layout::Map LayoutMap;

    PartEngine(Controller& controller, const Story::Object* story);
    ~PartEngine();

    void initPart(const Story::Part* part);
    void setPartOpened(Composition::Range* fileRange);
    void setPartFailed();
    // The part's file opened again as `composition` of `length` ms: its
    // file ranges move to the new composition, cut down to the length.
    void keepFileRange(const Composition::Object* composition, long long length);
    void cutFileRange(long long from, long long to);
    void fillStoryRanges(LayoutMap& layout, const Composition::Object* storyComposition);

    const Story::Part* record() const { return part; }
    const Story::Object* storyOf() const { return story; }
    const std::set<const Composition::Range*>& ownStoryRanges() const { return storyRanges; }
    const std::map<long long, const Composition::Range*>& fileRanges() const { return fileRangesByLength; }

protected:
    using Story::Details::PartViewBase::partChanged;
    using Story::Details::PartViewBase::partRemoved;
    using Composition::RangeView::rangeRemoved;
    void partRemoved(const Story::Part* p) override;
    void partChanged(const Story::Part* p, const Story::Part* old) override;
    void rangeRemoved(const Composition::Range* range) override;
    void connectionAdded(const Composition::Range* range, const Types::Image* image) override;

private:
    typedef Connection::View<Composition::Range, Composition::Range> FileConnections;
    typedef Connection::View<Composition::Range, Story::Part> PartConnections;
    typedef Connection::View<Composition::Range, Types::Image> ImageConnections;
    typedef Message::View<Story::Part> PartRecords;
    typedef Message::View<Composition::Range> RangeRecords;

    void fixHolders(Story::Part* p);
    void updateEffects(const Story::Part* p);
    void connectPart(const Composition::Range* range, const Story::Part* p);
    void disconnectAll(const Composition::Range* range);

    void assignMatchingStoryRanges(LayoutMap& layout);
    void moveNonMatchingStoryRanges(LayoutMap& layout);
    void createNeededStoryRanges(LayoutMap& layout, const Composition::Object* storyComposition);
    void moveOrCreateNeededFileRanges(const LayoutMap& layout);
    void connectStoryRangesToFileRanges(const LayoutMap& layout);

    Controller* controller;
    QString nameHolder;
    QPixmap previewHolder;
    const Story::Object* story;
    const Story::Part* part = nullptr;
    std::set<const Composition::Range*> storyRanges;
    std::map<long long, const Composition::Range*> fileRangesByLength;
};

} // namespace Story
