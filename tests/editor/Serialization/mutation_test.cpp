#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include <QDir>
#include <QFile>
#include <vector>

#include "Exercise.h"
#include "Sample.h"

namespace {

// The sample's streams with the address ids replaced by small numbers, so
// that mutated ids often meet existing ones.
std::vector<QByteArray> seeds()
{
    Demo::Graph g;
    std::vector<long long> ids = {
        Demo::idOf(&g.story), Demo::idOf(&g.a), Demo::idOf(&g.b), Demo::idOf(&g.file),
        Demo::idOf(static_cast<Demo::VideoTrack const*>(&g.video)),
        Demo::idOf(static_cast<Demo::AudioTrack const*>(&g.audio)), Demo::idOf(&g.range),
        Demo::idOf(&g.composition), Demo::idOf(&g.marker), Demo::idOf(&g.other), Demo::idOf(&g.area),
        Demo::idOf(&g.story.transitionsDescription)};
    std::vector<QByteArray> out = {Demo::store(&g.story), Demo::store(&g.file), Demo::store(&g.a)};
    for (QByteArray& bytes : out)
        for (size_t i = 0; i < ids.size(); ++i)
            bytes.replace(Demo::bigEndian(ids[i]), Demo::bigEndian(static_cast<long long>(i + 1)));
    return out;
}

class Mutator
{
public:
    explicit Mutator(unsigned seed) : random(seed) {}

    QByteArray mutate(QByteArray bytes, QByteArray const& donor)
    {
        int steps = 1 + pick(4);
        for (int i = 0; i < steps && !bytes.isEmpty(); ++i) {
            int at = pick(bytes.size());
            switch (pick(7)) {
            case 0: // flip a bit
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8)));
                break;
            case 1: { // a 32-bit number that lengths, counts and markers take
                static const qint32 values[] = {0, 1, 2, 12, -1, -2, 0x7FFFFFFF, static_cast<qint32>(0x80000000), 0x10000};
                qint32 v = values[pick(9)];
                for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
                    bytes[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
                break;
            }
            case 2: // a small id
                bytes.replace(at, 8, Demo::bigEndian(pick(14)));
                break;
            case 3: // cut a span
                bytes.remove(at, 1 + pick(64));
                break;
            case 4: // repeat a span
                bytes.insert(at, bytes.mid(pick(bytes.size()), 1 + pick(128)));
                break;
            case 5: // a span of another stream
                bytes.insert(at, donor.mid(pick(donor.size()), 1 + pick(256)));
                break;
            case 6: // truncate
                bytes.truncate(at);
                break;
            }
        }
        return bytes;
    }

private:
    int pick(int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); }

    std::mt19937 random;
};

// Mutated project streams must never crash, hang or leak the reader: every
// read either builds a graph that can be walked and written again, or fails.
TEST(ProjectStreamMutation, ReaderSurvivesMutatedStreams)
{
    std::vector<QByteArray> streams = seeds();
    for (QByteArray const& s : streams)
        ASSERT_EQ(Demo::exercise(s), 3);
    // The seeds double as the starting corpus of the coverage-guided fuzzer.
    if (char const* corpus = std::getenv("ZV_FUZZ_CORPUS")) {
        for (size_t i = 0; i < streams.size(); ++i) {
            QFile f(QDir(corpus).filePath(QString("seed%1").arg(i)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(streams[i]);
        }
    }
    Mutator mutator(20261212);
    int read = 0;
    const int runs = 2000;
    for (int run = 0; run < runs; ++run) {
        QByteArray const& seed = streams[run % streams.size()];
        QByteArray const& donor = streams[(run / 3) % streams.size()];
        read += Demo::exercise(mutator.mutate(seed, donor));
    }
    // Most mutations leave something readable; a reader that rejects
    // everything would pass the loop above without testing much.
    EXPECT_GT(read, runs);
}

} // namespace
