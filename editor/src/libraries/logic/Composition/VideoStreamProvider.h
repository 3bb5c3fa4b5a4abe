#pragma once
// The picture side of the composition controller: clip settings from the
// story parts, the transitions description of each composition, the chain
// that readies each clip, and the preview image of each clip.

#include "Types.h"
#include "libraries/logic/Composition/Engine.h"
#include "libraries/logic/Composition/Preparation.h"
#include "libraries/logic/Composition/StreamProvider.h"

namespace Composition {

class VideoStreamProvider
    : public StreamProvider<Media::Video, Zolvex::Proc::IStreamVideo, EngineVideo>,
      public Connection::View<Composition::Object, Story::TransitionsDescription>
{
public:
    typedef Connection::View<Composition::Object, Story::TransitionsDescription> ToTransitions;

    explicit VideoStreamProvider(const Message::Details::Agent& agent);
    ~VideoStreamProvider() override;

    // The description each composition is connected to, and what each
    // story range's part asks for.
    QMap<const Composition::Object*, Story::TransitionsDescription> transitions;
    QMap<const Range*, QList<bool>> enhancements;
    QMap<const Range*, int> angles;

    using ToTransitions::addSource;
    using ToTransitions::removeSource;

protected:
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> prepareStream(long long key, const Record* slave,
                                                                   EngineVideo* engine) override;
    bool generatePreview(long long key, const Record* slave, EngineVideo* engine) override;
    const Media::Video* fileRange2source(const Range* fileRange) override;
    void mapTransitionsAt(EngineVideo* engine, QMap<long long, long long> overlaps) override;
    void fillMapSettings(EngineVideo* engine) override;

    using StreamProvider::connectionAdded;
    using StreamProvider::connectionRemoved;
    void connectionAdded(const Composition::Object* o, const Story::TransitionsDescription* td) override;
    void connectionRemoved(const Composition::Object* o, const Story::TransitionsDescription* td) override;
    void connectionAdded(const Range* storyRange, const Story::Part* part) override;
    void connectionRemoved(const Range* storyRange, const Story::Part* part) override;

private:
    ClipSettings clipOf(long long key, const EngineVideo* engine) const;
};

} // namespace Composition
