#pragma once

// The message view over connection records that turns the step from one
// state of a record to the next into an ordered series of source, target
// and connection events.

#include "Connection/RawObject.h"
#include "Message/Instances.h"
#include "Message/View.h"

// Compiled once, in Connection/Instances.cpp.
MESSAGE_EXTERN_RECORD(Connection::RawObject)

namespace Connection {

class RawView : protected Message::View<RawObject>
{
protected:
    typedef Message::View<RawObject> MessageView;

    RawView() = default;
    ~RawView() = default;

    using MessageView::added;
    using MessageView::changed;
    using MessageView::removed;

    // A missing state counts as empty: a new record reports everything it
    // holds as added, a record going away everything as removed.
    void added(const RawObject* p) override;
    void removed(const RawObject* p) override;
    void changed(const RawObject* p, const RawObject* old) override;

    // Compares two states (either may be null) and reports the difference:
    // sources added, targets added, connections added, connections removed,
    // sources removed, targets removed, each in ascending address order. The
    // whole difference is decided before the first callback runs.
    virtual void process(const RawObject* now, const RawObject* before);

    virtual void sourceAdded(const void* source);
    virtual void sourceRemoved(const void* source);
    virtual void targetAdded(const void* target);
    virtual void targetRemoved(const void* target);
    virtual void connectionAdded(const void* source, const void* target);
    virtual void connectionRemoved(const void* source, const void* target);
};

} // namespace Connection
