#pragma once

// Connection::View<S, T>: relates objects of S to objects of T, and learns
// the relations other views make between the same sources and objects of T.
//
// The view's whole state is its connection record, owned by the
// Connection::Synchronizer: the first change announces it, every later one
// sends a complete new state, and the destructor withdraws it. What comes
// back in the owner's notifications is reported through the typed
// callbacks, whoever made the change.
//
// A component derives from one Connection::View per pair of types; the
// agent it names is shared with its other views.

#include "Connection/Object.h"
#include "Connection/RawView.h"

#include <typeinfo>

namespace Connection {

template <class S, class T>
class View : protected RawView
{
public:
    typedef Message::View<RawObject>::SetterChain Chain;
    typedef Connection::Object<S, T> Object;

    // A chain over the view's record; it commits when it goes. The first
    // one edits the record itself and announces it; later ones edit a copy
    // and send it to the owner as the wanted state.
    Chain change()
    {
        if (!recordCreated) {
            recordCreated = true;
            record.sourceType = &typeid(S);
            record.targetType = &typeid(T);
            return Chain(this, &record, false);
        }
        return MessageView::change(&record);
    }

    // Registers s: the view then hears of every connection of s to a T.
    Chain addSource(const S* s)
    {
        Chain chain = change();
        chain->connections[s];
        return chain;
    }

    // Connects s to t, registering s when needed.
    Chain addConnection(const S* s, const T* t)
    {
        Chain chain = change();
        chain->connections[s].insert(t);
        return chain;
    }

    // Withdraws s with its connections; the other views keep theirs.
    Chain removeSource(const S* s)
    {
        Chain chain = change();
        chain->removeSource(s);
        return chain;
    }

    // Disconnects s from t everywhere; s stays registered.
    Chain removeConnection(const S* s, const T* t)
    {
        Chain chain = change();
        chain->removeConnection(s, t);
        return chain;
    }

protected:
    View()
        : previousRecord(nullptr)
        , recordCreated(false)
        , dispatching(false)
    {
    }

    // Withdraws the record. Only this class's own callbacks run by now, and
    // they report nothing: the removed record and its old state are one.
    ~View()
    {
        if (recordCreated)
            MessageView::doRemove(&record);
    }

    using RawView::changed;

    // Called once per notification about the record. By default it reports
    // the difference through the typed callbacks, then connectionChanged.
    virtual void changed(const Object* now, const Object* before)
    {
        (void)now;
        (void)before;
        dispatch();
        connectionChanged(nullptr, nullptr);
    }

    virtual void sourceAdded(const S*) {}
    virtual void targetAdded(const T*) {}
    virtual void connectionAdded(const S*, const T*) {}
    virtual void connectionRemoved(const S*, const T*) {}
    virtual void sourceRemoved(const S*) {}
    virtual void targetRemoved(const T*) {}
    virtual void connectionChanged(const S*, const T*) { connectionChanged(); }
    virtual void connectionChanged() {}

    // Reports the difference between the record and the old state of the
    // notification being handled through the typed callbacks. A callback
    // may commit chains; their notifications are handled inside it, and the
    // callbacks this call has decided still follow.
    void dispatch()
    {
        const bool wasDispatching = dispatching;
        dispatching = true;
        process(&record, previousRecord);
        dispatching = wasDispatching;
    }

    RawObject record;
    const RawObject* previousRecord;
    Object state;
    bool recordCreated;
    bool dispatching;

private:
    // The notifications about the record: bring the mirror up to date, then
    // report. A notification handled inside a callback of another leaves
    // the outer one's old state in place when it is done.
    void added(const RawObject* p) override
    {
        const Object before;
        notified(p, nullptr, nullptr, before);
    }

    void changed(const RawObject* p, const RawObject* old) override
    {
        const Object before = state;
        notified(p, old, old, before);
    }

    void removed(const RawObject* p) override
    {
        const Object before = state;
        notified(nullptr, p, p, before);
    }

    void notified(const RawObject* now, const RawObject* old, const RawObject* previous, const Object& before)
    {
        const RawObject* const outerPrevious = previousRecord;
        const bool wasDispatching = dispatching;
        dispatching = false;
        process(now, old);
        dispatching = wasDispatching;
        previousRecord = previous;
        changed(&state, &before);
        previousRecord = outerPrevious;
    }

    void sourceAdded(const void* s) override
    {
        if (dispatching)
            sourceAdded(static_cast<const S*>(s));
        else
            state.sources.insert(static_cast<const S*>(s));
    }

    void sourceRemoved(const void* s) override
    {
        if (dispatching)
            sourceRemoved(static_cast<const S*>(s));
        else
            state.sources.erase(static_cast<const S*>(s));
    }

    void targetAdded(const void* t) override
    {
        if (dispatching)
            targetAdded(static_cast<const T*>(t));
        else
            state.targets.insert(static_cast<const T*>(t));
    }

    void targetRemoved(const void* t) override
    {
        if (dispatching)
            targetRemoved(static_cast<const T*>(t));
        else
            state.targets.erase(static_cast<const T*>(t));
    }

    void connectionAdded(const void* s, const void* t) override
    {
        const S* source = static_cast<const S*>(s);
        const T* target = static_cast<const T*>(t);
        if (dispatching) {
            connectionAdded(source, target);
            return;
        }
        state.targetsBySource[source].insert(target);
        state.sourcesByTarget[target].insert(source);
    }

    void connectionRemoved(const void* s, const void* t) override
    {
        const S* source = static_cast<const S*>(s);
        const T* target = static_cast<const T*>(t);
        if (dispatching) {
            connectionRemoved(source, target);
            return;
        }
        eraseFrom(state.targetsBySource, source, target);
        eraseFrom(state.sourcesByTarget, target, source);
    }

    // Leaves no empty set behind.
    template <class K, class V>
    static void eraseFrom(std::map<const K*, std::set<const V*>>& map, const K* key, const V* value)
    {
        const auto it = map.find(key);
        if (it == map.end())
            return;
        it->second.erase(value);
        if (it->second.empty())
            map.erase(it);
    }
};

} // namespace Connection
