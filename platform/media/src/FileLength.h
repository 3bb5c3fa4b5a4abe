// The length of a media file that does not state it: a recording whose
// writer died before it wrote its duration and index, or an input that
// never ends.
#pragma once

#include <Zolvex/Proc/Source>

#include <atomic>
#include <chrono>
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
    // Where the zeros that end the file (space its writer never filled)
    // begin; -1 when unknown or none.
    long long dataEnd = -1;
    // The measuring was ended by its cancellation flag: nothing above holds.
    bool canceled = false;
};

// Ends the reading of a file at the end of its data as at the file's end:
// set as the interrupt callback of a context before it is opened.
struct DataLimit
{
    const AVFormatContext* ctx = nullptr;
    long long dataEnd = -1; // -1: none
    // Set while the file is being opened: the opening ends once it is.
    const std::atomic<bool>* cancel = nullptr;
    static int Stop(void* self);
    // Whether the reading of `ctx` has gone past `dataEnd` into the zeros.
    static bool Past(const AVFormatContext* ctx, long long dataEnd);
};

// Whether the opened file states its length; an estimate from the bit rate
// of a file that can be measured is no length.
bool StatesLength(const AVFormatContext* opened);

// Measures `path`, opened as `opened` (whose streams are probed), from
// `startUs` on: a local Matroska file from its last clusters, anything else
// by reading it through a second opening, as `reading` bounds it. A tail of
// zeros (space a writer never filled) is passed over, not read. The opening
// itself is not read. A file once measured whole is not measured again
// while it stays as it was. Setting `cancel` (from another thread) ends
// the measuring within moments.
FileLength MeasureLength(const std::string& path, const AVFormatContext* opened, long long startUs,
                         LengthReading reading, const std::atomic<bool>* cancel = nullptr);

// For tests: what the bounds on time count by (null: the steady clock). A
// clock that stands still leaves only the bounds in bytes.
void SetLengthClockForTesting(std::chrono::steady_clock::time_point (*now)());

} // namespace Proc
} // namespace Zolvex
