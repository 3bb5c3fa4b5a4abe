/*
 * Supplies the video steps of the composition stream provider. Clip settings are gathered per
 * story range from its part, and each slave stream is readied by prepareVideo against the
 * composition's format. Each clip gets a small RGB preview, passed out as a range-to-image
 * connection, and transitions are mapped with each composition's description. Part and description
 * connections fill these maps and mark every engine dirty.
 */
#include "VideoStreamProvider.h"

#include "libraries/logic/Composition/Preparation.h"

#include <Zolvex/Core/CoreManager>

#include <QImage>
#include <QPixmap>

namespace Composition {

namespace {

// Hands a preview image to whoever registered the file range as a source of
// range-to-image connections, and takes the connection back at once.
class PreviewAdder : public Connection::View<Range, Types::Image>
{
public:
    PreviewAdder(const Range* fileRange, const Types::Image* image)
        : Message::Details::Agent("PreviewAdder")
    {
        // The picture is a local of the caller, so listeners can reach it only during these two
        // calls.
        addConnection(fileRange, image);
        removeConnection(fileRange, image);
    }
};

} // namespace

VideoStreamProvider::VideoStreamProvider(const Message::Details::Agent& agent)
    : Message::Details::Agent(agent)
    , StreamProvider(agent)
{
}

VideoStreamProvider::~VideoStreamProvider() = default;

ClipSettings VideoStreamProvider::clipOf(long long key, const EngineVideo* engine) const
{
    ClipSettings clip;
    // A key with no range gives a null story range, a null file range, no enhancement flags and
    // angle 0.
    clip.storyRange = engine->ranges.value(key, nullptr);
    clip.fileRange = fileRanges.value(clip.storyRange, nullptr);
    clip.enhancements = enhancements.value(clip.storyRange);
    clip.angle = angles.value(clip.storyRange, 0);
    return clip;
}

boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> VideoStreamProvider::prepareStream(long long key, const Record* slave,
                                                                                    EngineVideo* engine)
{
    const ClipSettings clip = clipOf(key, engine);
    const Media::Video* format = formatOf(engine);
    // A missing piece gives null, which leaves the clip off the map.
    if (!clip.storyRange || !clip.fileRange || !format || !slave->impl)
        return nullptr;
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> prepared = prepareVideo(slave->impl, clip, *format);
    // A clip placed for the first time schedules its preview.
    if (!previewedRanges.contains(clip.storyRange)) {
        engine->previewDirty = true;
        post(previewScheduler);
    }
    return prepared;
}

bool VideoStreamProvider::generatePreview(long long key, const Record* slave, EngineVideo* engine)
{
    const ClipSettings clip = clipOf(key, engine);
    // False only when nothing was tried; a failed attempt still records the range and answers
    // true, so the same clip is not retried in a loop.
    if (!clip.storyRange || previewedRanges.contains(clip.storyRange))
        return false;
    try {
        // The preview hands its frame out once per seek, and a clip turned or
        // enhanced again reads it again.
        slave->preview->RequestSeek(0, nullptr);
        slave->preview->DoSeek();
        boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream = applyEffects(slave->preview, clip);
        boost::intrusive_ptr<Zolvex::Proc::IFilterResize> resize =
            Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilterResize(stream);
        Zolvex::Proc::SettingsResizer settings;
        settings.kind = 4;
        settings.method = 3;
        // A 160 by 90 RGB24 frame, read row by row through linesize[0] as RGB888.
        settings.width = 160;
        settings.height = 90;
        settings.pixelFormat = AV_PIX_FMT_RGB24;
        resize->SetSettings(settings);
        boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = resize->Read();
        slave->preview->ReleaseInternalData();
        if (frame && clip.fileRange) {
            const AVFrame* f = frame->GetFrame();
            const QImage image(f->data[0], f->width, f->height, f->linesize[0], QImage::Format_RGB888);
            // copy() is needed because the QImage wraps the frame's own buffer, which goes with
            // the frame.
            const Types::Image picture = QPixmap::fromImage(image.copy());
            PreviewAdder adder(clip.fileRange, &picture);
        }
    } catch (const std::exception& error) {
        LOG(WARNING) << "No preview for a clip: " << error.what();
    }
    previewedRanges.insert(clip.storyRange);
    return true;
}

const Media::Video* VideoStreamProvider::fileRange2source(const Range* fileRange)
{
    // A file range with no parent gives a null source, so its slave gets no source.
    return fileRange->parent ? fileRange->parent->video : nullptr;
}

void VideoStreamProvider::mapTransitionsAt(EngineVideo* engine, QMap<long long, long long> overlaps)
{
    const auto it = transitions.find(engine->composition);
    mapVideoTransitions(*engine, overlaps, it == transitions.end() ? nullptr : &it.value());
}

void VideoStreamProvider::fillMapSettings(EngineVideo* engine)
{
    if (const Media::Video* format = formatOf(engine))
        fillVideoMapSettings(*engine, *format);
}

void VideoStreamProvider::connectionAdded(const Composition::Object* o, const Story::TransitionsDescription* td)
{
    // The description is copied; every engine is marked dirty, not only o's.
    transitions.insert(o, *td);
    markAllDirty();
}

void VideoStreamProvider::connectionRemoved(const Composition::Object* o, const Story::TransitionsDescription*)
{
    transitions.remove(o);
}

void VideoStreamProvider::connectionAdded(const Range* storyRange, const Story::Part* part)
{
    // The flags keep this order (magicEnhance, autoContrast, autoSaturation, autoWhiteBalance)
    // when clipOf passes them on.
    enhancements.insert(storyRange, QList<bool>{part->magicEnhance, part->autoContrast, part->autoSaturation,
                                                part->autoWhiteBalance});
    angles.insert(storyRange, part->angle);
    markAllDirty();
}

void VideoStreamProvider::connectionRemoved(const Range* storyRange, const Story::Part*)
{
    // Forgetting the range lets a part connected again get a new preview.
    previewedRanges.remove(storyRange);
    angles.remove(storyRange);
    enhancements.remove(storyRange);
}

} // namespace Composition
