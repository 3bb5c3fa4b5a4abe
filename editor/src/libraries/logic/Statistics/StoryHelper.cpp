/*
 * Watches the media files that story parts come to use and reports each file's later open or
 * failure to tracking. It also offers static measures of a story: its distinct video and audio
 * files, and whether any part is trimmed, enhanced, rotated, retimed or uses music from the
 * application's resources. Trimming and speed are judged against the full range of the file's
 * composition, and still pictures are left out of both.
 */
#include "libraries/logic/Statistics/Controller.h"

#include "Composition/Object.h"

#include <Zolvex/App/Paths.h>

#include <QFileInfo>

#include <set>

namespace Statistics {

namespace {

// Null when the file or its composition is missing; callers then skip the part.
const Composition::Range* fullRange(const Media::File* file)
{
    return file && file->composition ? file->composition->range : nullptr;
}

// A picture has no audio and exactly one video track, which is an image. A file with one image
// track and one audio track is therefore not a picture.
bool isPicture(const Media::File* file)
{
    return file->audioTracks.empty() && file->videoTracks.size() == 1 && file->videoTracks.front()
        && file->videoTracks.front()->isImage;
}

} // namespace

Controller::StoryHelper::StoryHelper(Controller* controller)
    : Message::Details::Agent(*controller)
    , Story::View(Story::View::followParts | Story::View::followAudioParts)
    , controller(controller)
{
    Message::View<Story::Object>::subscribeObserverAdder();
}

Controller::StoryHelper::~StoryHelper() = default;

void Controller::StoryHelper::partChanged(const Story::Part*, const Story::Part* old, const Story::Part* now)
{
    // Only a part gaining a file counts; a part that already had one, or that loses it, is passed
    // over.
    if (old->file || !now->file)
        return;
    const Media::File* file = now->file;
    // A file shared by several parts is observed only once.
    if (fileIsObserved(file))
        return;
    // A file already opened or failed when it becomes known is no news.
    observingNow = true;
    fileObserve(file);
    observingNow = false;
}

void Controller::StoryHelper::fileChanged(const Media::File* file, const Media::File* old, const Media::File* now)
{
    if (observingNow)
        return;
    // Only transitions are reported, so a file gives at most one opened event per change from not
    // opened to opened.
    if (!old->isOpened && now->isOpened)
        controller->trackingHelper()->fileOpened(file);
    if (!old->isFailed && now->isFailed)
        controller->trackingHelper()->fileFailed(file);
}

// Gives the text after the last dot, without the dot, e.g. "clip.final.MP4" gives "MP4". It is
// empty when the file or its path is missing.
std::string Controller::StoryHelper::fileExtension(const Media::File* file)
{
    if (!file || !file->path)
        return std::string();
    return QFileInfo(*file->path).suffix().toUtf8().toStdString();
}

int Controller::StoryHelper::storyVideoFileCount(const Story::Object* story)
{
    // The set counts each file once, e.g. three parts cut from one clip count as one video file.
    // Parts without video tracks are not counted.
    std::set<const Media::File*> files;
    const std::deque<const Story::Part*> parts = story->parts;
    for (const Story::Part* part : parts)
        if (part && part->file && !part->file->videoTracks.empty())
            files.insert(part->file);
    return static_cast<int>(files.size());
}

int Controller::StoryHelper::storyAudioFileCount(const Story::Object* story)
{
    std::set<const Media::File*> files;
    const std::deque<const Story::Part*> parts = story->audioParts;
    for (const Story::Part* part : parts)
        if (part && part->file)
            files.insert(part->file);
    return static_cast<int>(files.size());
}

bool Controller::StoryHelper::storyHasSplit(const Story::Object* story)
{
    const std::deque<const Story::Part*> parts = story->parts;
    for (const Story::Part* part : parts) {
        if (!part || !part->file || !part->fileRange)
            continue;
        const Composition::Range* full = fullRange(part->file);
        if (!full || isPicture(part->file))
            continue;
        // Any bound differing from the full range counts as a split, e.g. 0..10 taken from a 0..30
        // file.
        if (part->fileRange->from != full->from || part->fileRange->to != full->to)
            return true;
    }
    return false;
}

bool Controller::StoryHelper::storyHasAnyEnhance(const Story::Object* story)
{
    const std::deque<const Story::Part*> parts = story->parts;
    for (const Story::Part* part : parts)
        if (part && (part->magicEnhance || part->autoContrast || part->autoSaturation || part->autoWhiteBalance))
            return true;
    return false;
}

bool Controller::StoryHelper::storyHasRotate(const Story::Object* story)
{
    const std::deque<const Story::Part*> parts = story->parts;
    for (const Story::Part* part : parts)
        if (part && part->angle % 360 != 0)
            return true;
    return false;
}

bool Controller::StoryHelper::storyHasSpeed(const Story::Object* story)
{
    const std::deque<const Story::Part*> parts = story->parts;
    for (const Story::Part* part : parts) {
        // Hidden parts are left out here, though storyHasSplit counts them.
        if (!part || !part->isVisible || !part->file || !part->storyRange)
            continue;
        const Composition::Range* full = fullRange(part->file);
        if (!full || isPicture(part->file))
            continue;
        // Compares lengths only. A 30-long file placed over 15 story units counts, wherever it
        // starts.
        if (part->storyRange->to - part->storyRange->from != full->to - full->from)
            return true;
    }
    return false;
}

bool Controller::StoryHelper::storyHasResourceMusic(const Story::Object* story)
{
    // The prefix test is case-sensitive and works on the raw path text, so a resource path spelled
    // differently does not match.
    const QString resources = QString::fromStdString(Zolvex::App::GetPathToResources().utf8string());
    const std::deque<const Story::Part*> parts = story->audioParts;
    for (const Story::Part* part : parts)
        if (part && part->isVisible && part->file && part->file->path
            && part->file->path->startsWith(resources, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace Statistics
