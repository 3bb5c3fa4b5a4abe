/*
 * Edits the connections map; each method returns the record so calls can be chained.
 */
#include "Connection/RawObject.h"

namespace Connection {

RawObject& RawObject::removeSource(const void* source)
{
    connections.erase(source);
    return *this;
}

RawObject& RawObject::removeConnection(const void* source, const void* target)
{
    connections[source].erase(target);
    return *this;
}

} // namespace Connection
