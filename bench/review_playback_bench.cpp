// Plays 10 s of 1920x1080 30 fps H.264 (with AAC sound) through the review
// player into a hidden widget, and lets `ffmpeg -re -i <file> -f null -`
// decode the same file in real time. Prints CPU time, frames shown and
// dropped, and our CPU time over the tool's.
#include "../tests/recorder/NullMainController.h"
#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Adds user and system CPU time of `who` (RUSAGE_SELF for this process, RUSAGE_CHILDREN for
// waited-for children) in seconds; the microsecond parts are summed before dividing, so 600000 +
// 700000 µs adds 1.3 s.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// True only when the shell ran the command and it exited with status 0; any other status counts as
// failure.
bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; otherwise offscreen lets the bench run
    // without a display, and it must be set before QApplication is built.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The process id keeps bench runs started at the same time from writing the same file.
    const std::string path = "/tmp/zv_review_bench_" + std::to_string(getpid()) + ".mkv";
    // -g 25 puts a keyframe every 25 frames and -bf 0 leaves out B-frames, so the player decodes
    // frames in display order.
    if (!Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440 "
             "-t 10 -c:v libx264 -preset ultrafast -g 25 -bf 0 -pix_fmt yuv420p -c:a aac -b:a 256k " +
             path)) {
        std::fprintf(stderr, "cannot make the test file with ffmpeg\n");
        return 1;
    }

    double ours = 0, wall = 0;
    Zolvex::Player::PlayerStatistics stats;
    {
        // The block destroys the player, window and controller before the ffmpeg run is timed.
        ZvTest::NullMainController controller;
        Zolvex::Pindrel::EditorWindow window(controller); // never shown
        window.resize(1280, 760);
        Zolvex::Pindrel::PlayerWidget& player = *window.GetPlayerWidget();
        player.LoadFile(path);
        QEventLoop loop;
        QObject::connect(&window, &Zolvex::Pindrel::EditorWindow::PlaybackFinished, &loop, &QEventLoop::quit);
        // Whichever comes first ends the loop, so playback that never reports finishing still
        // stops after 30 s.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        // Counts taken before Play are subtracted below, so only frames of this playback are
        // reported.
        const auto before = player.GetStatistics();
        const double cpu = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        player.Play();
        loop.exec();
        wall = timer.elapsed() / 1000.0;
        ours = CpuSeconds(RUSAGE_SELF) - cpu;
        stats = player.GetStatistics();
        stats.framesShown -= before.framesShown;
        stats.framesDropped -= before.framesDropped;
        player.UnloadFile();
    }

    // RUSAGE_CHILDREN holds only children already waited for, including the ffmpeg that made the
    // file; the difference leaves just the playback run.
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer peerTimer;
    peerTimer.start();
    // -re makes ffmpeg read at the file's own rate, so it spends about the same 10 s of wall time
    // as the player.
    Run("ffmpeg -v error -re -i " + path + " -f null -");
    const double peerWall = peerTimer.elapsed() / 1000.0;
    const double peer = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
    unlink(path.c_str());

    std::printf("review player: %.2f s CPU over %.2f s, %lld frames shown, %lld dropped\n", ours, wall,
                stats.framesShown, stats.framesDropped);
    std::printf("ffmpeg -re -f null: %.2f s CPU over %.2f s\n", peer, peerWall);
    // Prints 0 when ffmpeg used no measurable CPU; otherwise, for example, 1.2 s over 0.8 s gives
    // 1.50.
    std::printf("CPU ratio (ours / ffmpeg): %.2f (aim: at most 1.5, no frame dropped)\n", peer > 0 ? ours / peer : 0.0);
    return 0;
}
