// The length of a media file that does not state it: a recording whose
// writer died before it wrote its duration and index, or an input that
// never ends.
#pragma once

#include <string>

struct AVFormatContext;

namespace Zolvex {
namespace Proc {

struct FileLength
{
    // Microseconds from the first start to the last end; 0 when nothing
    // could be read.
    long long us = 0;
    // False when the file was read only in part: `us` is then a lower bound.
    bool whole = false;
};

// Whether the opened file states its length; an estimate from the bit rate
// of a file that can be measured is no length.
bool StatesLength(const AVFormatContext* opened);

// Measures `path`, opened as `opened` (whose streams are probed), from
// `startUs` on: a local Matroska file from its last clusters, anything else
// by reading it through a second opening, for a few seconds at most. The
// opening itself is not read.
FileLength MeasureLength(const std::string& path, const AVFormatContext* opened, long long startUs);

} // namespace Proc
} // namespace Zolvex
