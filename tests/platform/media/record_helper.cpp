// Records live-paced synthetic video and sound into a Matroska file until
// killed, printing the time stamp of every frame it hands over.
#include "recording_graph.h"
#include "synthetic_streams.h"

#include <cstdio>

namespace {

// Exits with status 3 on any converter exception, skipping destructors and stdio flushing; the
// other five events are ignored.
class NoEvents : public Zolvex::Proc::IConverterEvents
{
public:
    void OnException(Zolvex::Proc::IConverter&, boost::exception_ptr) override { std::_Exit(3); }
    void OnProgress(Zolvex::Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Zolvex::Proc::IConverter&) override {}
    void OnPause(Zolvex::Proc::IConverter&) override {}
    void OnResume(Zolvex::Proc::IConverter&) override {}
    void OnStop(Zolvex::Proc::IConverter&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output.mkv\n", argv[0]);
        return 2;
    }
    RecordingGraph::Setup setup;
    setup.path = argv[1];
    boost::intrusive_ptr<Synthetic::Video> video(new Synthetic::Video(320, 240, setup.fps, setup.fps * 60));
    video->realTime = true;
    // Flushed after each stamp because stdout to a pipe is fully buffered, so a reader sees each
    // stamp as its frame is handed over.
    video->onFrame = [](long long ts) {
        std::printf("%lld\n", ts);
        std::fflush(stdout);
    };
    boost::intrusive_ptr<Synthetic::Audio> mic(new Synthetic::Audio(44100, 2, video->InputDuration(), 4411));
    mic->realTime = true;
    NoEvents events;
    RecordingGraph::Graph g = RecordingGraph::Build(setup, video, {mic}, &events);
    // Stop runs only after Start returns; until then the process ends only through a kill or the
    // exception handler's exit.
    g.converter->Start();
    g.converter->Stop();
    return 0;
}
