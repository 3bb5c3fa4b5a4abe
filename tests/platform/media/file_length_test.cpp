// A recording a killed writer left, with zeros written after its data (a
// file system that allocated ahead): measured to its end, the end of its
// data is found once, whatever time that takes, and kept for the readers
// that follow (the player, the converter); a measuring under way ends soon
// once its caller cancels it. The tests look at the bytes a thread read,
// never at the time it took.
#include "../../support/thread_reads.h"

#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Proc/Source>

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Zolvex;
namespace fs = boost::filesystem;

namespace {

const long long kMB = 1LL << 20;

// What a thread of its own did: the bytes it read, and the error code of
// what it threw (-1: nothing).
struct Done
{
    bool finished = false;
    long long read = -1;
    int error = -1;
};

// Runs `work` on a thread of its own and waits at most `limit` (a hang fails
// here; the thread is left). `tid`, when given, gets the thread's id at once.
Done OnThread(std::function<void()> work, std::chrono::seconds limit, std::atomic<long>* tid = nullptr)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable cv;
        Done done;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, work, tid] {
        if (tid)
            *tid = long(::syscall(SYS_gettid));
        const long long before = BytesReadByThisThread();
        int error = -1;
        try {
            work();
        } catch (const Proc::ProcessingException& e) {
            const int* code = boost::get_error_info<Proc::ProcessingError::TagErrorCode>(e);
            error = code ? *code : Proc::ProcessingError::ERROR_UNKNOWN;
        } catch (...) {
            error = Proc::ProcessingError::ERROR_UNKNOWN;
        }
        const long long after = BytesReadByThisThread();
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done.read = before >= 0 && after >= 0 ? after - before : -1;
        shared->done.error = error;
        shared->done.finished = true;
        shared->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->cv.wait_for(lock, limit, [&] { return shared->done.finished; });
    return shared->done;
}

class WrittenZeroTail : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / fs::unique_path("zv-zero-tail-%%%%%%");
        fs::create_directories(s_dir);
        // Written to a pipe: no length, no index, as a killed writer leaves it.
        ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi "
                                  "-i sine=duration=4 -c:v mpeg4 -c:a pcm_s16le -f matroska pipe:1 > '" +
                                  Path("left.mkv") + "'")
                                     .c_str()));
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static std::string Path(const std::string& name) { return (s_dir / name).string(); }

    // The recording with `megabytes` of zeros written (not holes) after it,
    // on the disk and no longer in memory, as a file left by an earlier run
    // of the program is found.
    static std::string WithZeros(const std::string& name, int megabytes)
    {
        fs::copy_file(Path("left.mkv"), Path(name), fs::copy_option::overwrite_if_exists);
        std::ofstream out(Path(name), std::ios::binary | std::ios::app);
        const std::vector<char> zeros(kMB, 0);
        for (int i = 0; i < megabytes; ++i)
            out.write(zeros.data(), std::streamsize(zeros.size()));
        out.close();
        EXPECT_TRUE(out) << "the zeros were not written to " << name;
        const int fd = ::open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, ::fdatasync(fd));
        EXPECT_EQ(0, ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED));
        ::close(fd);
        return Path(name);
    }

    static fs::path s_dir;
};
fs::path WrittenZeroTail::s_dir;

// The scan for the data's end has no time of its own to run out of when the
// file is read to its end: were it cut short, the reading from the start
// would crawl through every zero once more, and the data's end would be
// unknown to the player, which then reads the zeros again at the end of
// playing.
TEST_F(WrittenZeroTail, TheEndOfTheDataIsFoundOnceAndKeptForTheReadersThatFollow)
{
    const long long data = static_cast<long long>(fs::file_size(Path("left.mkv")));
    const long long tail = 1024 * kMB;
    const std::string file = WithZeros("measured.mkv", int(tail / kMB));

    boost::intrusive_ptr<Proc::ISource> measured;
    const Done measuring = OnThread(
        [&] { measured = ClientAPI::OpenSource(file, Proc::LengthReading::ToItsEnd); }, std::chrono::seconds(120));
    ASSERT_TRUE(measuring.finished) << "still measuring";
    ASSERT_EQ(-1, measuring.error);
    ASSERT_TRUE(measured);
    EXPECT_TRUE(measured->IsLengthWhole());
    EXPECT_NEAR(4000000, measured->GetDuration(), 100000);
    ASSERT_GE(measuring.read, 0);
    EXPECT_LT(measuring.read, data + tail + 16 * kMB) << "the zeros were read more than once";

    // As the player and the converter open it after: within a bound, and
    // every packet read to the end without going into the zeros.
    int packets = 0;
    long long length = 0;
    bool whole = false;
    const Done playing = OnThread(
        [&] {
            const boost::intrusive_ptr<Proc::ISource> source = ClientAPI::OpenSource(file);
            whole = source->IsLengthWhole();
            length = source->GetDuration();
            const boost::intrusive_ptr<Proc::IStreamRaw> video = source->GetStream(0);
            while (video->ReadPacket())
                ++packets;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(playing.finished) << "still playing";
    EXPECT_EQ(-1, playing.error);
    EXPECT_TRUE(whole);
    EXPECT_NEAR(4000000, length, 100000);
    EXPECT_EQ(100, packets);
    EXPECT_LT(playing.read, data + 16 * kMB) << "the player read the zeros again";
    fs::remove(file);
}

// Canceled before it begins or while it reads the zeros, an opening throws
// "canceled" soon, having read no further; the file stays as it was, and
// nothing of the broken-off measuring is kept: the next opening measures it
// whole.
TEST_F(WrittenZeroTail, AMeasuringEndsSoonOnceCanceled)
{
    const long long tail = 1024 * kMB;
    const std::string file = WithZeros("canceled.mkv", int(tail / kMB));
    const long long size = static_cast<long long>(fs::file_size(file));

    for (const bool midway : {false, true}) {
        SCOPED_TRACE(midway ? "while it reads the zeros" : "before it begins");
        std::atomic<bool> cancel(!midway);
        std::atomic<long> tid(0);
        std::atomic<long long> readWhenCanceled(-1);
        std::thread canceler;
        if (midway) {
            canceler = std::thread([&] {
                // Once the measuring is well into the zeros.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                long long start = -1;
                while (std::chrono::steady_clock::now() < deadline) {
                    const long long read = tid ? BytesReadBy(tid) : -1;
                    if (read >= 0 && start < 0)
                        start = read;
                    if (start >= 0 && read - start > 64 * kMB) {
                        readWhenCanceled = read - start;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                cancel = true;
            });
        }
        const Done opening = OnThread(
            [&] { ClientAPI::OpenSource(file, Proc::LengthReading::ToItsEnd, &cancel); }, std::chrono::seconds(60),
            &tid);
        if (canceler.joinable())
            canceler.join();
        ASSERT_TRUE(opening.finished) << "the opening did not end";
        EXPECT_EQ(Proc::ProcessingError::ERROR_CANCELED, opening.error);
        if (midway) {
            ASSERT_GT(readWhenCanceled, 0) << "the measuring was not seen reading";
            // What is read after the flag is set: a block or two.
            EXPECT_LT(opening.read, readWhenCanceled + 64 * kMB);
            EXPECT_LT(opening.read, tail);
        } else {
            EXPECT_LT(opening.read, 16 * kMB);
        }
        EXPECT_EQ(size, static_cast<long long>(fs::file_size(file)));
    }

    boost::intrusive_ptr<Proc::ISource> measured;
    const Done measuring = OnThread(
        [&] { measured = ClientAPI::OpenSource(file, Proc::LengthReading::ToItsEnd); }, std::chrono::seconds(120));
    ASSERT_TRUE(measuring.finished);
    ASSERT_TRUE(measured);
    EXPECT_TRUE(measured->IsLengthWhole());
    EXPECT_NEAR(4000000, measured->GetDuration(), 100000);
    fs::remove(file);
}

// A length and a data end remembered for a file hold only while what they
// were found from, and the zeros after the data, stay as they were. A file
// rewritten in place (`cp -p`, `rsync --inplace -t`, `touch -r`) keeps its
// inode, size and modification time; its change time moves, as it does for
// a second name alone. Each row starts from a file of its own, measured to
// its end, changes it so, and opens it again as the player and the
// converter do.
TEST_F(WrittenZeroTail, ARememberedLengthHoldsOnlyWhileTheFileAndTheZerosAfterItStay)
{
    // Noise: megabytes of data, more than a reader may go on past a data
    // end into what it takes for zeros.
    ASSERT_EQ(0, std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=8,noise=alls=40:"
                              "allf=t -f lavfi -i sine=duration=8 -c:v mpeg4 -q:v 2 -c:a pcm_s16le -f matroska "
                              "pipe:1 > '" +
                              Path("eight.mkv") + "'")
                                 .c_str()));
    std::vector<char> eight;
    {
        std::ifstream in(Path("eight.mkv"), std::ios::binary);
        eight.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const long long data = static_cast<long long>(eight.size());
    // Written zeros, read again by a new measuring and by nothing else.
    const long long tail = 48 * kMB;
    ASSERT_GT(data, 6 * kMB);
    ASSERT_LT(data, tail / 4);
    ASSERT_NE(0, eight.back()) << "the data would end before the recording's last byte";

    const auto writeAt = [](const std::string& path, long long at, const std::vector<char>& bytes) {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(at);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        return out.good();
    };
    // Another byte than the one there, and not a zero.
    const auto changed = [&](long long at) {
        return std::vector<char>{eight[std::size_t(at)] == '\x5a' ? '\x3c' : '\x5a'};
    };

    struct Case
    {
        const char* name;
        // The file's first data (followed by zeros to data + tail), and what
        // is then done to it.
        long long firstData;
        std::function<bool(const std::string&)> change;
        bool measuredAgain;
    } cases[] = {
        // A recording a killed writer left (3.2 s), then the whole one (8 s)
        // copied over it: the data now goes on past the old end.
        {"rewritten with data past the old end", data * 2 / 5,
         [&](const std::string& path) { return writeAt(path, 0, eight); }, true},
        {"given a second name", data,
         [&](const std::string& path) { return ::link(path.c_str(), (path + ".second").c_str()) == 0; }, false},
        {"a byte changed just before the data's end", data,
         [&](const std::string& path) { return writeAt(path, data - 1, changed(data - 1)); }, true},
        {"a byte written just after the data's end", data,
         [&](const std::string& path) { return writeAt(path, data + 4096, {'\x5a'}); }, true},
        {"a byte written at the file's end", data,
         [&](const std::string& path) { return writeAt(path, data + tail - 1, {'\x5a'}); }, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("kept-" + std::to_string(row++) + ".mkv");
        {
            std::vector<char> bytes(eight.begin(), eight.begin() + c.firstData);
            bytes.resize(std::size_t(data + tail), 0);
            std::ofstream out(path, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            ASSERT_TRUE(out.good());
        }
        boost::intrusive_ptr<Proc::ISource> first;
        const Done measuring = OnThread(
            [&] { first = ClientAPI::OpenSource(path, Proc::LengthReading::ToItsEnd); }, std::chrono::seconds(120));
        ASSERT_TRUE(measuring.finished) << "still measuring";
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->IsLengthWhole());
        if (c.firstData < data)
            ASSERT_LT(first->GetDuration(), 6000000);
        else
            ASSERT_NEAR(8000000, first->GetDuration(), 100000);
        first.reset();

        struct stat was;
        ASSERT_EQ(0, ::stat(path.c_str(), &was));
        ASSERT_TRUE(c.change(path));
        const struct timespec times[2] = {{0, UTIME_OMIT}, was.st_mtim};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
        struct stat is;
        ASSERT_EQ(0, ::stat(path.c_str(), &is));
        ASSERT_EQ(was.st_ino, is.st_ino);
        ASSERT_EQ(was.st_size, is.st_size);
        ASSERT_FALSE(was.st_ctim.tv_sec == is.st_ctim.tv_sec && was.st_ctim.tv_nsec == is.st_ctim.tv_nsec)
            << "the change time did not move";

        long long length = 0;
        bool whole = false;
        const Done opening = OnThread(
            [&] {
                const boost::intrusive_ptr<Proc::ISource> source =
                    ClientAPI::OpenSource(path, Proc::LengthReading::ToItsEnd);
                length = source->GetDuration();
                whole = source->IsLengthWhole();
            },
            std::chrono::seconds(120));
        ASSERT_TRUE(opening.finished) << "still opening";
        ASSERT_EQ(-1, opening.error);
        EXPECT_TRUE(whole);
        EXPECT_NEAR(8000000, length, 100000);
        ASSERT_GE(opening.read, 0);
        // Measuring again reads the zeros; what was kept reads none of them.
        if (c.measuredAgain)
            EXPECT_GT(opening.read, data + tail / 2) << "not measured again";
        else
            EXPECT_LT(opening.read, data + tail / 2) << "measured again";

        int packets = 0;
        const Done playing = OnThread(
            [&] {
                const boost::intrusive_ptr<Proc::IStreamRaw> video = ClientAPI::OpenSource(path)->GetStream(0);
                while (video->ReadPacket())
                    ++packets;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(playing.finished) << "still playing";
        EXPECT_EQ(-1, playing.error);
        EXPECT_EQ(200, packets);
        fs::remove(path + ".second");
        fs::remove(path);
    }
}

} // namespace
