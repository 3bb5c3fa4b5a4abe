// A span on a time line whose ends become known one after the other.
#pragma once

namespace Zolvex {
namespace Pindrel {

template <class T>
struct Range
{
    bool hasBegin = false;
    bool hasEnd = false;
    T begin = T();
    // Meaningless while hasEnd is false.
    T end = T();
};

} // namespace Pindrel
} // namespace Zolvex
