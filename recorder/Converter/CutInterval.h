// The trim interval of the review window's player, in microseconds.
#pragma once

#include <cstdint>

namespace Zolvex {
namespace Pindrel {

struct CutInterval
{
    bool hasBegin = false;
    bool hasEnd = false;
    int64_t begin = 0;
    int64_t end = 0;
};

} // namespace Pindrel
} // namespace Zolvex
