#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "Message/Serializable.h"
#include "Interface/Types.h"

namespace Message {
namespace Details {
namespace Serializer {

template<class T>
constexpr bool isRecord = std::is_base_of<Base, T>::value;

// A pointer to a record (the kind of member that becomes a reference).
template<class V>
struct RecordPointer : std::false_type {};
template<class T>
struct RecordPointer<T const*> : std::integral_constant<bool, isRecord<T>> { typedef T Record; };
// The image type may be incomplete where records are written.
template<>
struct RecordPointer<::Types::Image const*> : std::false_type {};

template<class V>
struct Collection : std::false_type {};
template<class E>
struct Collection<std::set<E const*>> : std::true_type { typedef E const* Element; };
template<class E>
struct Collection<std::deque<E const*>> : std::true_type { typedef E const* Element; };

template<class V>
struct Map : std::false_type {};
template<class K, class V>
struct Map<std::map<K const*, V>> : std::true_type { typedef K const* Key; };

} // namespace Serializer
} // namespace Details
} // namespace Message
