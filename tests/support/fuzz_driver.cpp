// Runs a libFuzzer entry point (LLVMFuzzerTestOneInput) where the compiler
// has no -fsanitize=fuzzer: every input named on the command line (files, or
// folders of files) once, then -runs=N random mutations of them. Takes
// libFuzzer's -runs, -seed and -max_len; other -flags are ignored, so the
// same command line works with both drivers. There is no coverage feedback:
// this is a smoke run under the sanitizers, not a search.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

void run(Bytes const& input)
{
    // A private copy, so reads past the end are caught.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
    if (!input.empty())
        std::memcpy(copy.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

bool readFile(std::filesystem::path const& path, std::vector<Bytes>* corpus)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    corpus->emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

Bytes mutate(Bytes data, std::vector<Bytes> const& corpus, std::mt19937& random, std::size_t maxLen)
{
    auto below = [&random](std::size_t n) { return n ? std::size_t(random() % n) : 0; };
    int const steps = 1 + int(below(4));
    for (int i = 0; i < steps; ++i) {
        switch (below(6)) {
        case 0: // flip a bit
            if (!data.empty())
                data[below(data.size())] ^= std::uint8_t(1u << below(8));
            break;
        case 1: // a random byte, often one of the interesting ones
        {
            static std::uint8_t const special[] = {0x00, 0x01, 0x7f, 0x80, 0xff};
            std::uint8_t const b = below(2) ? special[below(sizeof special)] : std::uint8_t(random());
            if (!data.empty() && below(2))
                data[below(data.size())] = b;
            else
                data.insert(data.begin() + std::ptrdiff_t(below(data.size() + 1)), b);
            break;
        }
        case 2: // erase a run
            if (!data.empty()) {
                std::size_t const at = below(data.size());
                std::size_t const n = 1 + below(std::min<std::size_t>(data.size() - at, 16));
                data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
            }
            break;
        case 3: // repeat a run
            if (!data.empty()) {
                std::size_t const at = below(data.size());
                std::size_t const n = 1 + below(std::min<std::size_t>(data.size() - at, 16));
                Bytes const run(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
                data.insert(data.begin() + std::ptrdiff_t(below(data.size() + 1)), run.begin(), run.end());
            }
            break;
        case 4: // a 32-bit field set to an edge value
            if (data.size() >= 4) {
                static std::uint32_t const edges[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff};
                std::uint32_t const v = edges[below(sizeof edges / sizeof edges[0])];
                std::memcpy(&data[below(data.size() - 3)], &v, 4);
            }
            break;
        default: // splice in part of another input
            if (!corpus.empty()) {
                Bytes const& other = corpus[below(corpus.size())];
                if (!other.empty()) {
                    std::size_t const from = below(other.size());
                    std::size_t const n = 1 + below(other.size() - from);
                    std::size_t const at = below(data.size() + 1);
                    data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(std::min(data.size(), at + n)));
                    data.insert(data.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(from),
                                other.begin() + std::ptrdiff_t(from + n));
                }
            }
            break;
        }
    }
    if (data.size() > maxLen)
        data.resize(maxLen);
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    long runs = 0;
    unsigned seed = 1;
    std::size_t maxLen = 4096;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0)
            runs = std::atol(arg.c_str() + 6);
        else if (arg.rfind("-seed=", 0) == 0)
            seed = unsigned(std::strtoul(arg.c_str() + 6, nullptr, 10));
        else if (arg.rfind("-max_len=", 0) == 0)
            maxLen = std::size_t(std::strtoul(arg.c_str() + 9, nullptr, 10));
        else if (arg.rfind("-", 0) == 0)
            continue;
        else if (std::filesystem::is_directory(arg)) {
            for (auto const& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    readFile(entry.path(), &corpus);
        } else if (!readFile(arg, &corpus)) {
            std::fprintf(stderr, "cannot read %s\n", arg.c_str());
            return 1;
        }
    }
    for (Bytes const& input : corpus)
        run(input);
    std::mt19937 random(seed);
    for (long i = 0; i < runs; ++i) {
        Bytes const base = corpus.empty() ? Bytes() : corpus[random() % corpus.size()];
        run(mutate(base, corpus, random, maxLen));
    }
    std::printf("Done %ld runs over %zu inputs\n", runs, corpus.size());
    return 0;
}
