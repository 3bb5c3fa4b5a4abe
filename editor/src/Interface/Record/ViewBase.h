#pragma once

// The body of a record type's view base: the class that sits between
// Message::View<T> (a protected base) and the per-type views.
//
// It gives the generic view operations names that carry the record's prefix
// (partObserve, fileIsOwned, ...), so that one class can hold the views of
// several record types without clashes, and it turns the generic hooks into
// chains of typed hooks that end in empty ones:
//   added(p)          -> prefixAdded(p) -> prefixAdded(), then added()
//   removed(p)        -> removed(), then prefixRemoved(p) -> prefixRemoved()
//   changed(p, o)     -> prefixChanged(p, o) -> prefixChanged(p) -> prefixChanged(),
//                        then changed(p) -> changed()
//   changed(p, o, n)  -> prefixChanged(p, o, n) -> prefixChanged(p) -> prefixChanged()
// A derived view overrides the level of detail it needs; one that wants a
// single call per change overrides the three-argument hook.
//
// Usage, inside `class X : protected Message::View<T> { ... };`:
//   RECORD_VIEW_BASE_BODY(T, prefix)
// and, beside it, MESSAGE_EXTERN_RECORD(T) with MESSAGE_INSTANTIATE_RECORD(T)
// in the area's Instances.cpp (Message/Instances.h), so that the view of T
// is compiled once.

#include "Message/View.h"

#define RECORD_VIEW_BASE_BODY(T, prefix)                                                                           \
public:                                                                                                            \
    typedef ::Message::View<T> RecordView;                                                                         \
                                                                                                                   \
    /* Follows p without any message: added(p), then changed(p, default, p). */                                    \
    virtual void prefix##Observe(const T* p) { RecordView::observe(p); }                                           \
    /* Lets go of p without any message: changed(p, p, default), then removed(p). The record is never deleted. */ \
    virtual void prefix##Forget(const T* p) { RecordView::forget(p); }                                             \
    /* Known to this view, owned or not. */                                                                        \
    virtual bool prefix##IsObserved(const T* p) const { return RecordView::knows(p); }                             \
    virtual bool prefix##IsOwned(const T* p) const { return RecordView::owns(p); }                                 \
    /* The owned copy of a known record (null when only observed); an unknown p itself. */                        \
    virtual T* prefix##OwnerPointer(const T* p) const                                                              \
    {                                                                                                              \
        const auto& known = RecordView::knownRecords();                                                            \
        const auto it = known.find(p);                                                                             \
        return it == known.end() ? const_cast<T*>(p) : it->second;                                                 \
    }                                                                                                              \
                                                                                                                   \
protected:                                                                                                         \
    using RecordView::added;                                                                                       \
    using RecordView::removed;                                                                                     \
    using RecordView::changed;                                                                                     \
                                                                                                                   \
    void added(const T* p) override                                                                                \
    {                                                                                                              \
        prefix##Added(p);                                                                                          \
        added();                                                                                                   \
    }                                                                                                              \
    void removed(const T* p) override                                                                              \
    {                                                                                                              \
        removed();                                                                                                 \
        prefix##Removed(p);                                                                                        \
    }                                                                                                              \
    void changed(const T* p, const T* old) override                                                                \
    {                                                                                                              \
        prefix##Changed(p, old);                                                                                   \
        changed(p);                                                                                                \
    }                                                                                                              \
    void changed(const T* p, const T* old, const T* now) override { prefix##Changed(p, old, now); }                \
                                                                                                                   \
    virtual void prefix##Added(const T*) { prefix##Added(); }                                                      \
    virtual void prefix##Removed(const T*) { prefix##Removed(); }                                                  \
    virtual void prefix##Changed(const T*) { prefix##Changed(); }                                                  \
    virtual void prefix##Changed(const T* p, const T*) { prefix##Changed(p); }                                     \
    virtual void prefix##Changed(const T* p, const T*, const T*) { prefix##Changed(p); }                           \
    virtual void prefix##Added() {}                                                                                \
    virtual void prefix##Removed() {}                                                                              \
    virtual void prefix##Changed() {}
