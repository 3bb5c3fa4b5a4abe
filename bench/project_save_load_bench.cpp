// Saves and loads a project of 500 clips the way the document controller
// does (the chunk tree written and flushed through a temporary file; the
// file read, parsed and its references fixed up), beside a plain
// QDataStream dump and read-back of the same values written with QSaveFile.
// Usage: project_save_load_bench [clips]

#include "libraries/logic/State/ProjectFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The ratio is ours over peer, printed as 0 when the peer took no time. The aim is judged on our
// time only.
void line(const char* what, double ours, double peer, double aim)
{
    std::printf("%-28s ours %8.1f ms   peer %8.1f ms   ratio %5.2f   aim %4.0f ms %s\n", what, ours, peer,
        peer > 0 ? ours / peer : 0.0, aim, ours <= aim ? "met" : "MISSED");
}

// The values of every clip, as the peer writes them.
void dump(QDataStream& out, const Story::Object& story)
{
    // The count comes first, so a reader knows how many records follow.
    out << qint32(story.parts.size());
    for (const Story::Part* p : story.parts) {
        out << *p->name << qint64(p->duration) << p->type << p->selected << p->isVisible << p->angle
            << p->magicEnhance << p->autoContrast << p->autoSaturation << p->autoWhiteBalance << p->volume
            << qint64(p->from) << qint64(p->to) << *p->file->path << qint64(p->file->size)
            << QString::fromStdString(p->file->format) << qint64(p->fileRange->from) << qint64(p->fileRange->to);
        // front() needs each file to have at least one video and one audio track; the story built
        // in main gives every file one of each.
        const auto* v = p->file->videoTracks.front();
        out << v->width << v->height << v->frameRateN << v->frameRateD << QString::fromStdString(v->codecId);
        const auto* a = p->file->audioTracks.front();
        out << a->sampleRate << a->sampleFormat << QString::fromStdString(a->codecId);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // This has no lower bound; 0 clips gives an empty story.
    const int clips = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir folder;

    // A story of `clips` clips, each on a file of its own with a video and
    // a sound track.
    Story::Object story;
    // A deque keeps its existing elements in place when push_back adds to its end. The addresses
    // stored in f->path and p->name therefore stay valid as strings are added, which a vector
    // would not guarantee.
    std::deque<QString> strings;
    // These vectors own every object, and the story holds raw pointers into them, so they must
    // live until the last round ends.
    std::vector<std::unique_ptr<Media::File>> files;
    std::vector<std::unique_ptr<Story::Part>> parts;
    std::vector<std::unique_ptr<Composition::Range>> ranges;
    std::vector<std::unique_ptr<Media::File::Track::Video>> videos;
    std::vector<std::unique_ptr<Media::File::Track::Audio>> audios;
    for (int i = 0; i < clips; ++i) {
        strings.push_back(QStringLiteral("/home/user/Movies/clip %1.mp4").arg(i));
        files.emplace_back(new Media::File);
        Media::File* f = files.back().get();
        f->path = &strings.back();
        f->size = 100000000 + i;
        f->format = "mov,mp4,m4a,3gp,3g2,mj2";
        f->isOpened = true;
        videos.emplace_back(new Media::File::Track::Video);
        videos.back()->file = f;
        videos.back()->codecId = "h264";
        videos.back()->length = 60000;
        videos.back()->width = 1920;
        videos.back()->height = 1080;
        f->videoTracks.push_back(videos.back().get());
        audios.emplace_back(new Media::File::Track::Audio);
        audios.back()->file = f;
        audios.back()->codecId = "aac";
        audios.back()->index = 1;
        f->audioTracks.push_back(audios.back().get());
        parts.emplace_back(new Story::Part);
        Story::Part* p = parts.back().get();
        strings.push_back(QStringLiteral("clip %1.mp4").arg(i));
        p->name = &strings.back();
        p->story = &story;
        p->type = Story::Part::storyboardPart;
        p->duration = 5000;
        p->file = f;
        p->to = 5000;
        ranges.emplace_back(new Composition::Range);
        ranges.back()->to = 5000;
        p->fileRange = ranges.back().get();
        story.parts.push_back(p);
    }

    const QString path = folder.path() + "/Bench.zdp2";
    const int rounds = 5;
    // Each figure keeps the best (minimum) over the rounds, starting from 1e9 ms so the first
    // round always replaces it.
    double save = 1e9;
    double load = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        QString error;
        // projectBytes serializes the whole story. writeAtomically goes through path + ".tmp", and
        // on failure it puts the reason in error.
        if (!State::ProjectFile::writeAtomically(
                path, path + ".tmp", State::ProjectFile::projectBytes(&story), &error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 1;
        }
        save = std::min(save, msSince(start));

        start = std::chrono::steady_clock::now();
        // The load time covers opening, the header, parsing and freeing what the parse allocated.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        // The stream version must match the one used for writing, or values of the same type can
        // be read differently.
        in.setVersion(State::streamVersion);
        QString header;
        in >> header;
        State::Parser parser(&in);
        Message::Deserializer<State::Parser> reader(&parser);
        const Story::Object* loaded = nullptr;
        // The header is checked first, then the root object, then the part count.
        if (header != State::ProjectFile::header || !reader.readRoot(loaded) || !loaded
            || loaded->parts.size() != story.parts.size()) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        // Destroying everything the reader allocated happens inside the timed section, so cleanup
        // counts toward the load time.
        reader.takeAllocations().destroyAll();
        load = std::min(load, msSince(start));
    }

    const QString peerPath = folder.path() + "/Peer.bin";
    double peerSave = 1e9;
    double peerLoad = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        // QSaveFile writes to a temporary file, and commit moves it into place. The peer therefore
        // pays for the same write-then-replace step as ours.
        QSaveFile out(peerPath);
        out.open(QIODevice::WriteOnly);
        QDataStream s(&out);
        dump(s, story);
        out.commit();
        peerSave = std::min(peerSave, msSince(start));

        start = std::chrono::steady_clock::now();
        QFile in(peerPath);
        in.open(QIODevice::ReadOnly);
        QDataStream t(&in);
        qint32 count = 0;
        t >> count;
        // Reads the fields back in the order dump writes them and discards them; only the time
        // spent counts.
        for (qint32 i = 0; i < count; ++i) {
            QString name, filePath, format, vcodec, acodec;
            qint64 duration, from, to, size, rangeFrom, rangeTo;
            int type, angle, volume, w, h, n, d, rate, fmt;
            bool sel, vis, e1, e2, e3, e4;
            t >> name >> duration >> type >> sel >> vis >> angle >> e1 >> e2 >> e3 >> e4 >> volume >> from >> to
                >> filePath >> size >> format >> rangeFrom >> rangeTo >> w >> h >> n >> d >> vcodec >> rate >> fmt
                >> acodec;
        }
        peerLoad = std::min(peerLoad, msSince(start));
    }

    // The sizes are those of the files left by the last round.
    std::printf("project of %d clips, %lld bytes (peer %lld bytes), best of %d\n", clips,
        static_cast<long long>(QFile(path).size()), static_cast<long long>(QFile(peerPath).size()), rounds);
    line("save (write, flush, rename)", save, peerSave, 200);
    line("load (read, parse, fix up)", load, peerLoad, 200);
    return 0;
}
