// What a thread has read: a test that a long reading is done aside, or only
// in part, looks at the bytes, never at the time it took.
#pragma once

#include <fstream>
#include <string>

// Bytes a thread has read with read(2) and its kin so far, from its io
// counters (`/proc/thread-self/io` for the calling one); -1 when unknown.
inline long long BytesReadFrom(const std::string& counters)
{
    std::ifstream io(counters);
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

inline long long BytesReadByThisThread()
{
    return BytesReadFrom("/proc/thread-self/io");
}

// The same for the thread `tid` of this process.
inline long long BytesReadBy(long tid)
{
    return BytesReadFrom("/proc/self/task/" + std::to_string(tid) + "/io");
}
