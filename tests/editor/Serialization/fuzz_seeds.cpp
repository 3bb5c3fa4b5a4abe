// Writes the fuzz target's seed inputs into the folder named on the command
// line: project streams as the editor writes them, one of a story whose
// clips carry previews, one whose preview declares a picture far too large
// to decode (small on disk: one bit per pixel, all black).

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>

#include "Story/Object.h"
#include "Streams.h"

namespace {

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QPixmap blackPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return QPixmap::fromImage(image, Qt::NoFormatConversion);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.removeRecursively();
    if (!QDir().mkpath(folder.path()))
        return 1;

    Types::String path = QStringLiteral("/media/clip.mp4"), name = QStringLiteral("clip");
    Media::File file;
    file.path = &path;
    Media::File::Track::Video video;
    video.file = &file;
    video.width = 320;
    video.height = 240;
    file.videoTracks = {&video};
    Story::Object story;
    Story::Part a, b, music;
    for (Story::Part* p : {&a, &b, &music}) {
        p->story = &story;
        p->name = &name;
        p->file = &file;
        p->duration = 2000;
        p->to = 2000;
    }
    a.type = b.type = Story::Part::storyboardPart;
    music.type = Story::Part::musicPart;
    b.angle = 90;
    story.parts = {&a, &b};
    story.audioParts = {&music};
    story.currentPart = &b;
    story.transitionsDescription.permittedTransitions = {"Crossfade", "Circle In"};

    const QPixmap small = blackPicture(32, 18);
    a.preview = b.preview = &small;
    bool ok = put(folder.filePath("story"), Demo::store(&story));
    const QPixmap huge = blackPicture(12000, 12000);
    b.preview = &huge;
    ok = put(folder.filePath("story-huge-preview"), Demo::store(&story)) && ok;
    return ok ? 0 : 1;
}
