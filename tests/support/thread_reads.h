// What a thread has read: a test that a long reading is done aside, or only
// in part, looks at the bytes, never at the time it took.
#pragma once

#include <fstream>
#include <string>

// Bytes the calling thread has read with read(2) and its kin so far; -1 when
// unknown.
inline long long BytesReadByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}
