/*
 * Keeps one engine per served composition stream and rebuilds its maps from the event loop. A
 * request whose source is in sourceCompositions gets an engine. Range connections, slave stream
 * changes and clip settings mark engines dirty, which turns the served stream unavailable and
 * posts to dirtyScheduler. updateDirty then fits slave records to the composition's ranges, places
 * their prepared streams, maps transitions over the overlaps, fills the map settings and publishes
 * the built stream with its version raised by one. Previews are made one clip per posted event
 * through previewScheduler.
 */
#pragma once
// Serves the streams of compositions: a Stream::Object whose source is the
// video or audio of a composition gets an engine whose maps are rebuilt,
// from slave streams of the ranges' files, whenever the composition, its
// ranges or the clips' settings change. A stream in use is never rebuilt;
// it only turns unavailable until its consumer lets go.

#include "Composition/Object.h"
#include "Connection/View.h"
#include "Story/Object.h"
#include "Stream/View.h"
#include "libraries/logic/Composition/Rebuild.h"
#include "libraries/logic/Scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QSet>

#include <glog/logging.h>

namespace Composition {

template <class M, class IS, class E>
class StreamProvider : public Stream::View<M, IS>,
                       public Connection::View<Range, Range>,
                       public Connection::View<Range, Story::Part>
{
public:
    typedef Stream::Object<M, IS> Record;
    typedef Message::View<Record> Requests;
    typedef Connection::View<Range, Range> RangeToRange;
    typedef Connection::View<Range, Story::Part> RangeToPart;

    // Each event that post() queues on a scheduler runs its member: dirtyScheduler runs
    // updateDirty, previewScheduler runs updatePreviews.
    explicit StreamProvider(const Message::Details::Agent& agent)
        : Message::Details::Agent(agent)
        , dirtyScheduler(this, &StreamProvider::updateDirty, 10, true)
        , previewScheduler(this, &StreamProvider::updatePreviews, 10, true)
    {
        Requests::subscribeOwnerAdder();
    }

    virtual ~StreamProvider()
    {
        // deleteEngine clears each engine's handles under its lock before deleting it; slave
        // records still listed in slaveEngines are deleted afterwards, and const_cast is needed
        // only because the map holds const keys.
        for (E* engine : engines)
            deleteEngine(engine);
        for (auto it = slaveEngines.begin(); it != slaveEngines.end(); ++it)
            delete const_cast<Record*>(it.key());
    }

    // Media record to the composition it shows. Only records listed here get an engine, and a
    // composition's ranges stay registered while any record still maps to it.
    QMap<const M*, const Composition::Object*> sourceCompositions;

    // Brings the registered ranges of o up to date and invalidates o's
    // engines.
    void syncProvidedStreams(const Composition::Object* o)
    {
        // operator[] creates the entry on a composition's first sync.
        QSet<const Range*>& entry = compositionRanges[o];
        QSet<const Range*> added, removed;
        // Iterates a copy because entry is edited inside the loop.
        for (const Range* r : QSet<const Range*>(entry))
            if (!o->ranges.count(r)) {
                entry.remove(r);
                removed.insert(r);
            }
        for (const Range* r : o->ranges)
            if (r != o->range && r->to != r->from && !entry.contains(r)) {
                entry.insert(r);
                added.insert(r);
            }
        // Change chains are opened only when the set of ranges changed; touching connections[r]
        // registers r as a source in both chains.
        if (!added.isEmpty() || !removed.isEmpty()) {
            typename RangeToPart::Chain parts = RangeToPart::change();
            typename RangeToRange::Chain files = RangeToRange::change();
            for (const Range* r : added) {
                files->connections[r];
                parts->connections[r];
            }
            for (const Range* r : removed) {
                files->removeSource(r);
                parts->removeSource(r);
            }
        }
        // Every engine of o is marked dirty, even when no range was added or removed.
        for (E* engine : engines)
            if (engine->composition == o)
                markDirty(engine);
    }

    // Stops serving media record m of composition o.
    void stopProvidingStreams(const M* m, const Composition::Object* o)
    {
        // Iterates a copy because destroyEngine removes entries from engines.
        for (E* engine : QList<E*>(engines.values()))
            if (engine->stream && engine->stream->source == m) {
                {
                    // The inner braces end the chain before the engine is destroyed or detached.
                    typename Requests::SetterChain chain = Requests::change(engine->stream);
                    chain->source = nullptr;
                }
                // An unused engine goes at once. One in use is detached: it loses its composition
                // and turns unavailable, and it is destroyed when its request is removed.
                if (!engine->stream->isUsing)
                    destroyEngine(engine);
                else
                    detachEngine(engine);
            }
        sourceCompositions.remove(m);
        // Ranges are unregistered only when no other record still maps to o.
        if (!sourceCompositions.values().contains(o)) {
            typename RangeToPart::Chain parts = RangeToPart::change();
            typename RangeToRange::Chain files = RangeToRange::change();
            for (const Range* r : compositionRanges.value(o)) {
                files->removeSource(r);
                parts->removeSource(r);
            }
        }
    }

    // Marks every engine dirty: a clip setting changed.
    void markAllDirty()
    {
        for (E* engine : engines)
            markDirty(engine);
    }

    const QMap<const Record*, E*>& servedEngines() const { return engines; }

protected:
    // Media-specific steps.
    virtual boost::intrusive_ptr<IS> prepareStream(long long key, const Record* slave, E* engine) = 0;
    // prepareStream answers null to leave a clip off the map; generatePreview answers true when it
    // tried a clip, which makes updatePreview schedule another round.
    virtual bool generatePreview(long long key, const Record* slave, E* engine) = 0;
    virtual const M* fileRange2source(const Range* fileRange) = 0;
    virtual void mapTransitionsAt(E* engine, QMap<long long, long long> overlaps) = 0;
    virtual void fillMapSettings(E* engine) = 0;

    // The source record of an engine's stream (the composition's format).
    const M* formatOf(const E* engine) const { return engine->stream ? engine->stream->source : nullptr; }

    // Requests from consumers.
    void addRequested(Record* s) override
    {
        if (!sourceCompositions.contains(s->source))
            return; // a file's stream: the media controller serves it
        // The new engine starts dirty and its stream unavailable, so a consumer never sees it
        // before the first build.
        Requests::addRequested(s);
        E* engine = new E();
        engines.insert(s, engine);
        engine->composition = sourceCompositions.value(s->source);
        engine->stream = s;
        engine->dirty = true;
        if (s->isAvailable) {
            typename Requests::SetterChain chain = Requests::change(s);
            chain->isAvailable = false;
        }
        post(dirtyScheduler);
    }

    void changeRequested(Record* s, Record* now) override
    {
        if (E* engine = engines.value(s, nullptr)) {
            // When a consumer starts using the stream, each slave that has an impl and is
            // available is marked in use as well.
            if (!s->isUsing && now->isUsing)
                for (Record* slave : engine->slaves)
                    if (slave->impl && slave->isAvailable && !slave->isUsing) {
                        typename Requests::SetterChain chain = Requests::change(slave);
                        chain->isUsing = true;
                    }
            // A rebuild skipped while the stream was in use is posted once the consumer lets go.
            // now is the incoming value, so its availability is cleared before it is passed on.
            if (engine->dirty && s->isUsing && !now->isUsing) {
                engine->dirty = true;
                if (now->isAvailable)
                    now->isAvailable = false;
                post(dirtyScheduler);
            }
            // Pending previews are posted again on any change of the request.
            if (engine->previewDirty)
                post(previewScheduler);
        }
        Requests::changeRequested(s, now);
    }

    void removeRequested(Record* s) override
    {
        if (E* engine = engines.value(s, nullptr)) {
            // isUsing is cleared first, so detachEngine releases the slaves instead of only
            // marking the stream unavailable.
            s->isUsing = false;
            destroyEngine(engine);
        }
        Requests::removeRequested(s);
    }

    // Every changed stream record this provider hears of.
    void changed(const Record* p, const Record* old, const Record* now) override
    {
        Stream::View<M, IS>::changed(p, old, now);
        // Only slave records belong to an engine; every other record stops after the base
        // handling.
        E* engine = slaveEngines.value(p, nullptr);
        if (!engine)
            return;
        // A newly set preview on a slave makes its engine's previews due.
        if (p->preview != old->preview && p->preview) {
            engine->previewDirty = true;
            post(previewScheduler);
        }
        // A slave that has just received its impl can now be built, since updateEngine waits for
        // every slave with a source to be available.
        if (!old->impl && now->impl)
            markDirty(engine);
    }

    // Story range to file range.
    void connectionAdded(const Range* storyRange, const Range* fileRange) override
    {
        fileRanges.insert(storyRange, fileRange);
        // The source may be null when the file range has no parent.
        rangeSources.insert(storyRange, fileRange2source(fileRange));
        for (E* engine : engines)
            if (engine->composition && storyRange->parent == engine->composition)
                markDirty(engine);
    }

    void connectionRemoved(const Range* storyRange, const Range*) override
    {
        fileRanges.remove(storyRange);
        rangeSources.remove(storyRange);
        // Matching entries are set to null, not erased, so the next syncSlaves releases their
        // slaves.
        for (E* engine : engines) {
            bool hit = false;
            for (auto it = engine->ranges.begin(); it != engine->ranges.end(); ++it)
                if (it.value() == storyRange) {
                    it.value() = nullptr;
                    hit = true;
                }
            if (hit)
                markDirty(engine);
        }
    }

    // An event that makes a rebuild necessary.
    void markDirty(E* engine)
    {
        engine->dirty = true;
        // Only an available stream that the request view knows gets a setter chain; repeated marks
        // each post once more.
        if (engine->stream && engine->stream->isAvailable && Requests::knows(engine->stream)) {
            typename Requests::SetterChain chain = Requests::change(engine->stream);
            chain->isAvailable = false;
        }
        post(dirtyScheduler);
    }

    void updateDirty()
    {
        // An engine is built only if it is still served and still dirty when its turn comes.
        for (E* engine : QList<E*>(engines.values()))
            if (engines.values().contains(engine) && engine->dirty)
                updateEngine(engine);
    }

    void updatePreviews()
    {
        for (E* engine : QList<E*>(engines.values()))
            if (engine->previewDirty)
                updatePreview(engine);
    }

    void updateEngine(E* e)
    {
        // A detached engine has no composition and is never rebuilt.
        if (!e->composition)
            return;
        // The stream stays dirty and unavailable while in use; changeRequested posts the rebuild
        // once the consumer lets go.
        if (e->stream->isUsing) {
            setUnavailable(e);
            return;
        }
        boost::intrusive_ptr<IS> built;
        bool ready = true;
        try {
            EngineLock<E> lock(*e);
            syncSlaves(e);
            // A slave with a source that is not yet available leaves the maps untouched and keeps
            // the engine dirty until the next mark.
            for (const Record* slave : e->slaves)
                if (slave->source && !slave->isAvailable)
                    ready = false;
            if (ready) {
                syncStreams(e);
                syncTransitions(e);
                fillMapSettings(e);
            }
        } catch (const std::exception& error) {
            // Never leave the event loop with an exception, nor a map
            // locked; the stream stays unavailable until something changes.
            LOG(ERROR) << "Composition rebuild failed: " << error.what();
            ready = false;
        }
        if (!ready) {
            setUnavailable(e);
            return;
        }
        built = e->impl();
        // An empty or zero-length build keeps the engine dirty and leaves the stream's
        // availability as it was.
        if (!built || built->GetDuration() == 0)
            return;
        e->dirty = false;
        typename Requests::SetterChain chain = Requests::change(e->stream);
        chain->impl = built;
        // The version grows by one with each published build, so consumers can tell that the impl
        // changed.
        chain->version = e->stream->version + 1;
        chain->isAvailable = true;
    }

    void syncSlaves(E* e)
    {
        // Slaves are re-keyed by makeStart of their range: kept ones move to their range's current
        // start, and those whose range left the composition are released.
        const QMap<long long, Record*> oldSlaves = e->slaves;
        const QMap<long long, const Range*> oldRanges = e->ranges;
        e->slaves.clear();
        e->ranges.clear();
        for (auto it = oldSlaves.begin(); it != oldSlaves.end(); ++it) {
            // A range the composition no longer holds may be freed already
            // (a loaded project replaces every part at once): never read it.
            const Range* r = oldRanges.value(it.key(), nullptr);
            if (r && e->composition && e->composition->ranges.count(r)) {
                e->slaves.insert(makeStart(r), it.value());
                e->ranges.insert(makeStart(r), r);
            } else {
                releaseSlave(e, it.value());
            }
        }
        const QSet<int> levels = E::rangeLevels();
        // e->composition is not null here, because updateEngine returns early for a detached
        // engine.
        for (const Range* r : std::set<const Range*>(e->composition->ranges)) {
            const Range* f = fileRanges.value(r, nullptr);
            // A range gets a new slave only if it has a file range, is not the composition's own
            // range, is not already held, and lies on one of the engine's levels.
            if (!f || r == e->composition->range || e->ranges.values().contains(r) || !levels.contains(r->level))
                continue;
            Record* slave = new Record();
            slave->source = rangeSources.value(r, nullptr);
            slave->isUsing = true;
            slave->from = 0;
            slave->to = -1;
            // The new slave reads the whole file (from 0, to -1) and takes its preview at the file
            // range's start.
            slave->previewTime = f->from;
            slaveEngines.insert(slave, e);
            const long long key = makeStart(r);
            if (Record* replaced = e->slaves.value(key, nullptr))
                releaseSlave(e, replaced); // two ranges on one key: the later one stays
            e->ranges.insert(key, r);
            e->slaves.insert(key, slave);
            if (slave->source) {
                typename Requests::SetterChain chain(this, slave, false);
            }
        }
    }

    void syncStreams(E* e)
    {
        // Clips whose range was nulled, or whose source connection is gone, are left off before
        // prepareStream runs.
        placeStreams<E>(*e, [this, e](long long key, const Record* slave) -> boost::intrusive_ptr<IS> {
            const Range* r = e->ranges.value(key, nullptr);
            if (!r || !rangeSources.contains(r))
                return nullptr;
            return prepareStream(key, slave, e);
        });
    }

    void syncTransitions(E* e)
    {
        // The overlaps come from the streams syncStreams has just placed, so syncStreams must run
        // first; effects are cleared before mapping so none from the last build remain.
        const QMap<long long, long long> overlaps = collectOverlaps(*e);
        e->mappedEffects.clear();
        mapTransitionsAt(e, overlaps);
    }

    // Handles at most one clip per call: the first slave with a preview, a live range, a source
    // and no preview yet. Three such clips take three posted rounds, and a fourth round clears
    // previewDirty.
    void updatePreview(E* e)
    {
        if (!e->composition)
            return;
        for (auto it = e->slaves.begin(); it != e->slaves.end(); ++it) {
            const Range* r = e->ranges.value(it.key(), nullptr);
            if (it.value()->preview && r && rangeSources.contains(r) && !previewedRanges.contains(r) &&
                generatePreview(it.key(), it.value(), e)) {
                e->previewDirty = true;
                post(previewScheduler);
                return;
            }
        }
        e->previewDirty = false;
    }

    void detachEngine(E* e)
    {
        if (!e->stream || !e->stream->isUsing) {
            // Iterates a copy because releaseSlave erases from e->slaves.
            for (Record* slave : QList<Record*>(e->slaves.values()))
                releaseSlave(e, slave);
            e->slaves.clear();
            e->ranges.clear();
        } else {
            // A stream in use keeps its slaves and only turns unavailable.
            setUnavailable(e);
        }
        e->composition = nullptr;
    }

    void destroyEngine(E* e)
    {
        detachEngine(e);
        // The engine leaves engines before it is deleted, so later loops never reach a freed
        // engine.
        engines.remove(e->stream);
        deleteEngine(e);
    }

    // Each call queues one QEvent::User, and Qt takes ownership of the event.
    static void post(QObject& scheduler) { QCoreApplication::postEvent(&scheduler, new QEvent(QEvent::User)); }

    Scheduler<StreamProvider> dirtyScheduler;
    Scheduler<StreamProvider> previewScheduler;
    // compositionRanges holds each composition's registered ranges. fileRanges and rangeSources
    // map a story range to its file range and source record.
    QMap<const Composition::Object*, QSet<const Range*>> compositionRanges;
    QMap<const Range*, const Range*> fileRanges;
    QMap<const Range*, const M*> rangeSources;
    // engines is keyed by the requested record, slaveEngines by each slave record; previewedRanges
    // holds story ranges whose preview was made or tried.
    QMap<const Record*, E*> engines;
    QMap<const Record*, E*> slaveEngines;
    QSet<const Range*> previewedRanges;

private:
    void setUnavailable(E* e)
    {
        if (e->stream && e->stream->isAvailable && Requests::knows(e->stream)) {
            typename Requests::SetterChain chain = Requests::change(e->stream);
            chain->isAvailable = false;
        }
    }

    void releaseSlave(E* e, Record* slave)
    {
        // Every reference to the slave goes first: its owner entry, its placed stream handle and
        // any key that maps to it. Then its request is removed and it is deleted.
        slaveEngines.remove(slave);
        e->mappedStreams.remove(slave);
        for (auto it = e->slaves.begin(); it != e->slaves.end();)
            it = it.value() == slave ? e->slaves.erase(it) : std::next(it);
        if (Requests::knows(slave))
            Requests::doRemove(slave);
        delete slave;
    }

    void deleteEngine(E* e)
    {
        {
            // Handles are cleared under the engine's lock before the engine is deleted.
            EngineLock<E> lock(*e);
            e->mappedStreams.clear();
            e->mappedEffects.clear();
        }
        delete e;
    }
};

} // namespace Composition
