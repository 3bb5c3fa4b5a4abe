// libFuzzer entry: one input is one project stream.

#include <cstddef>
#include <cstdint>

#include "Exercise.h"
#include "Story/Object.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    QByteArray const bytes(reinterpret_cast<char const*>(data), static_cast<int>(size));
    Demo::exercise(bytes);
    // The editor's own story, with its clips' files and pictures.
    Demo::exerciseAs<Story::Object>(bytes);
    return 0;
}
