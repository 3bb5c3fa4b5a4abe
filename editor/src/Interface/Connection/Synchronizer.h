#pragma once

// Connection::Synchronizer: the owner of every connection record. Besides
// answering the requests of the connection views it keeps their connections
// consistent: a connection one view makes is written into the record of
// every other view that registered the same source for the same target
// type, and a view that registers a source receives the connections already
// known for it. Everything happens inside the request that caused it.
//
// Build it before every other model object and destroy it after them.

#include "Connection/RawView.h"

#include <map>
#include <set>
#include <typeinfo>

namespace Connection {

class Synchronizer : protected RawView
{
public:
    Synchronizer();
    ~Synchronizer();

    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;

protected:
    // Target types by identity, not by the address of their type_info.
    struct TypeOrder
    {
        bool operator()(const std::type_info* a, const std::type_info* b) const
        {
            if (!a || !b)
                return !a && b;
            return a->before(*b);
        }
    };

    typedef std::set<const void*> Targets;
    typedef std::map<const void*, Targets> TargetsBySource;
    typedef std::set<const RawObject*> Records;

    typedef MessageView::SetterChain Chain;

    // process runs for the record these are about, whatever request ran
    // last.
    void added(const RawObject* p) override;
    void removed(const RawObject* p) override;
    void changed(const RawObject* p, const RawObject* old) override;
    using RawView::changed;

    void addRequested(RawObject* p) override;
    void changeRequested(RawObject* p, RawObject* next) override;
    void removeRequested(RawObject* p) override;

    void sourceAdded(const void* source) override;
    void sourceRemoved(const void* source) override;
    void targetAdded(const void* target) override;
    void targetRemoved(const void* target) override;
    void connectionAdded(const void* source, const void* target) override;
    void connectionRemoved(const void* source, const void* target) override;

    // Writes the pending connections into the pending records, one change
    // and one notification per record.
    void publishChanges();

    bool propagateRemovals;
    RawObject* currentRecord;
    Records pendingRecords;
    std::map<const std::type_info*, TargetsBySource, TypeOrder> mergedTargets;
    std::map<const void*, Records> sourceRecords;
    std::map<const RawObject*, TargetsBySource> pendingAdds;
    std::map<const RawObject*, TargetsBySource> pendingRemoves;

private:
    // Adds to `record` every target known for those of its sources that
    // `known` (when given) does not register yet.
    void mergeKnown(RawObject& record, const RawObject* known);
    Targets& merged(const void* source);
    static bool sameTargetType(const RawObject* a, const RawObject* b);
    void handle(const RawObject* p) { currentRecord = const_cast<RawObject*>(p); }
};

} // namespace Connection
