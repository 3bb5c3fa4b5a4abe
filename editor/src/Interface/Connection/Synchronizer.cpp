/*
 * Keeps the connections of all views consistent. An add or change request first folds known
 * targets into the incoming record, then lets the message machinery notify. That notification runs
 * process here, whose callbacks update sourceRecords and mergedTargets and queue edits for other
 * records of the same target type. publishChanges then applies the queued edits as one change per
 * record. currentRecord tells the callbacks which record is being diffed, and propagateRemovals
 * turns off spreading removals while a record is withdrawn.
 */
#include "Connection/Synchronizer.h"

#include <utility>

namespace Connection {

Synchronizer::Synchronizer()
    : Message::Details::Agent("Connection::Synchronizer")
    , propagateRemovals(true)
    , currentRecord(nullptr)
{
    subscribeOwnerAdder();
}

Synchronizer::~Synchronizer() = default;

void Synchronizer::added(const RawObject* p)
{
    handle(p);
    RawView::added(p);
}

void Synchronizer::removed(const RawObject* p)
{
    handle(p);
    RawView::removed(p);
}

void Synchronizer::changed(const RawObject* p, const RawObject* old)
{
    handle(p);
    RawView::changed(p, old);
}

void Synchronizer::addRequested(RawObject* p)
{
    // Before the record is announced, each of its sources gains every target already known for it
    // under its target type, so the new view hears existing connections at once.
    mergeKnown(*p, nullptr);
    currentRecord = p;
    MessageView::addRequested(p);
    publishChanges();
}

void Synchronizer::changeRequested(RawObject* p, RawObject* next)
{
    // Only sources that the old state p lacks are merged. A source the view already registers
    // keeps exactly the targets the view sent, so a removal it asks for is not undone.
    mergeKnown(*next, p);
    currentRecord = p;
    // The calls below pass next as the old state, so the exchange has to come first.
    Message::exchangeStates(*p, *next);
    changed(p, next);
    changed(p, next, p);
    owner.publish(Message::Types::Changed<RawObject>(p, next), Message::Levels<RawObject>::change);
    publishChanges();
}

void Synchronizer::removeRequested(RawObject* p)
{
    // While this record is withdrawn, its connectionRemoved events must not strip the same
    // connections from other views. Its sourceRemoved events still run and can forget merged
    // targets.
    propagateRemovals = false;
    currentRecord = p;
    MessageView::removeRequested(p);
    propagateRemovals = true;
    // A record withdrawn before its turn in a running publication is gone
    // by then.
    pendingRecords.erase(p);
    pendingAdds.erase(p);
    pendingRemoves.erase(p);
    // Leaves no pointer to the withdrawn record for later callbacks.
    currentRecord = nullptr;
}

void Synchronizer::sourceAdded(const void* source)
{
    // Indexes every record registering this source, of any target type, so propagation can find
    // the records to update.
    sourceRecords[source].insert(currentRecord);
}

void Synchronizer::sourceRemoved(const void* source)
{
    const auto it = sourceRecords.find(source);
    if (it == sourceRecords.end())
        return;
    it->second.erase(currentRecord);
    // Once no view of this target type registers the source, its
    // connections are forgotten: a source made later at the same address
    // must not inherit connections to objects that may be gone.
    bool registered = false;
    // Example: two records of one target type register s. Dropping s from one leaves the other
    // registered, so the merged targets of s survive.
    for (const RawObject* r : it->second)
        registered = registered || sameTargetType(r, currentRecord);
    if (!registered && currentRecord) {
        const auto byType = mergedTargets.find(currentRecord->targetType);
        if (byType != mergedTargets.end())
            byType->second.erase(source);
    }
    if (it->second.empty())
        sourceRecords.erase(it);
}

void Synchronizer::targetAdded(const void*)
{
}

void Synchronizer::targetRemoved(const void*)
{
}

void Synchronizer::connectionAdded(const void* source, const void* target)
{
    // merged creates the entry on first use. A failed insert means the pair is already known,
    // usually from an earlier propagation, so nothing is queued again and the change does not
    // echo.
    Targets& known = merged(source);
    if (!known.insert(target).second)
        return;
    for (const RawObject* r : sourceRecords[source]) {
        if (!sameTargetType(r, currentRecord))
            continue;
        // Records that already hold the pair, including the current one, need no edit.
        const auto entry = r->connections.find(source);
        if (entry != r->connections.end() && entry->second.count(target))
            continue;
        pendingRecords.insert(r);
        pendingAdds[r][source].insert(target);
    }
}

void Synchronizer::connectionRemoved(const void* source, const void* target)
{
    Targets& known = merged(source);
    // Withdrawing a record, or one of its sources, takes none of its
    // connections from the other views.
    if (!propagateRemovals)
        return;
    // A pair already forgotten was removed earlier, so it is not propagated twice.
    if (!known.count(target))
        return;
    // When a source leaves the current record, its connections disappear with it, and this check
    // lets them go without disconnecting them elsewhere.
    if (!currentRecord->connections.count(source))
        return;
    known.erase(target);
    for (const RawObject* r : sourceRecords[source]) {
        if (!sameTargetType(r, currentRecord))
            continue;
        const auto entry = r->connections.find(source);
        if (entry == r->connections.end() || !entry->second.count(target))
            continue;
        pendingRecords.insert(r);
        pendingRemoves[r][source].insert(target);
    }
}

void Synchronizer::publishChanges()
{
    // Requests made while these notifications are delivered collect anew
    // and publish on their own.
    Records records;
    std::map<const RawObject*, TargetsBySource> adds;
    std::map<const RawObject*, TargetsBySource> removes;
    records.swap(pendingRecords);
    adds.swap(pendingAdds);
    removes.swap(pendingRemoves);

    for (const RawObject* r : records) {
        // Withdrawn meanwhile by a view reacting to an earlier record.
        if (!owns(r))
            continue;
        // Attributes the process callbacks of this record's change to r.
        currentRecord = const_cast<RawObject*>(r);
        // All queued edits for r go into this single chain, which gives one change per record.
        Chain chain = change(r);
        RawObject::Connections& connections = chain->connections;
        for (const auto& entry : adds[r]) {
            // A source the view has withdrawn meanwhile stays withdrawn.
            const auto it = connections.find(entry.first);
            if (it != connections.end())
                it->second.insert(entry.second.begin(), entry.second.end());
        }
        for (const auto& entry : removes[r]) {
            const auto it = connections.find(entry.first);
            if (it == connections.end())
                continue;
            for (const void* target : entry.second)
                it->second.erase(target);
        }
    }
}

void Synchronizer::mergeKnown(RawObject& record, const RawObject* known)
{
    // With no entry for this target type, nothing is known yet and the record is left as it is.
    const auto byType = mergedTargets.find(record.targetType);
    if (byType == mergedTargets.end())
        return;
    for (RawObject::Connections::value_type& entry : record.connections) {
        // Example: known registers s while the record registers s and u, so only u receives merged
        // targets.
        if (known && known->connections.count(entry.first))
            continue;
        const auto targets = byType->second.find(entry.first);
        if (targets != byType->second.end())
            entry.second.insert(targets->second.begin(), targets->second.end());
    }
}

Synchronizer::Targets& Synchronizer::merged(const void* source)
{
    // Creates both map levels on first use. currentRecord must be set.
    return mergedTargets[currentRecord->targetType][source];
}

bool Synchronizer::sameTargetType(const RawObject* a, const RawObject* b)
{
    // A null targetType matches only another null.
    if (!a->targetType || !b->targetType)
        return a->targetType == b->targetType;
    // Compares type_info objects by value rather than by address, as TypeOrder does.
    return *a->targetType == *b->targetType;
}

} // namespace Connection
