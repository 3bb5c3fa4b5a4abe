#include "media_file_probe.h"

#include <Zolvex/Proc/Source>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A recording process killed outright leaves a file that plays up to about
// a second before the kill, and whose length, which the file does not state,
// is known to whoever opens it.
TEST(CrashSafety, KilledRecordingKeepsAllButTheLastSecond)
{
    const boost::filesystem::path dir =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zv-crash-%%%%%%%%");
    boost::filesystem::create_directories(dir);
    const std::string path = (dir / "video_1.zrec").string();

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(ZV_RECORD_HELPER, ZV_RECORD_HELPER, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* frames = fdopen(out[0], "r");
    ASSERT_TRUE(frames);
    // The helper paces itself in real time; the kill comes once it has
    // handed over two seconds of frames.
    long long last = -1, ts = 0;
    while (std::fscanf(frames, "%lld", &ts) == 1) {
        last = ts;
        if (ts >= 2000000)
            break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(frames);
    ASSERT_GE(last, 2000000) << "the helper stopped early";
    EXPECT_TRUE(WIFSIGNALED(status));

    const ProbedFile file = ProbeMediaFile(path);
    const long long stated = Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(path))->GetDuration();
    boost::filesystem::remove_all(dir);
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream& v = file.streams[0];
    RecordProperty("lost_ms", std::to_string((last - v.endUs) / 1000));
    std::printf("handed over up to %lld ms, file plays to %lld ms\n", last / 1000, v.endUs / 1000);
    EXPECT_GE(v.endUs, last - 1100000);
    EXPECT_GT(v.decodedFrames, 0);
    EXPECT_LE(v.decodeErrors, 1);
    EXPECT_GE(file.streams[1].endUs, last - 1100000);
    // The length a player shows: as far as the file plays.
    EXPECT_NEAR(stated, std::max(v.endUs, file.streams[1].endUs), 100000);
}
