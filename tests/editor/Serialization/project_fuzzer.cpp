// libFuzzer entry: one input is one project stream.

#include <cstddef>
#include <cstdint>

#include "Exercise.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Demo::exercise(QByteArray(reinterpret_cast<char const*>(data), static_cast<int>(size)));
    return 0;
}
