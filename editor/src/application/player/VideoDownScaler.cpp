/*
 * VideoDownScaler owns a preview video format, registers it with the Media::Video records and adds
 * it to the video set of the composition it serves. It resizes the preview so the composition's
 * frame fits within 800 x 600 in square pixels. Changing compositions takes the format out of the
 * old one's set and forgets that composition before the new one is observed and joined.
 * videoChanged refits the preview whenever the served composition's video changes.
 */
#include "application/player/VideoDownScaler.h"

#include <cmath>

namespace {
const QSize previewTarget(800, 600);
}

PlayerControlPanel::VideoDownScaler::VideoDownScaler()
    : Message::Details::Agent("VideoDownScaler")
{
    // These starting values stay until rescaleVideo sees a composition with a video.
    preview.width = 1024;
    preview.height = 768;
    preview.frameRateN = 25;
    preview.frameRateD = 1;
    preview.aspectX = 1;
    preview.aspectY = 1;
    preview.resizeMode = Media::Video::ResizeMode(0);
    Message::View<Media::Video>::doAdd(&preview, true);
}

PlayerControlPanel::VideoDownScaler::~VideoDownScaler()
{
    // The composition's current video is cleared if it is the preview, so the composition does not
    // point at a destroyed member.
    if (served) {
        auto chain = Message::View<Composition::Object>::change(served);
        chain->videos.erase(&preview);
        if (chain->video == &preview)
            chain->video = nullptr;
    }
    if (served)
        compositionForget(served);
    served = nullptr;
    Message::View<Media::Video>::doRemove(&preview);
}

void PlayerControlPanel::VideoDownScaler::setComposition(const Composition::Object* composition)
{
    if (served) {
        {
            auto chain = Message::View<Composition::Object>::change(served);
            chain->videos.erase(&preview);
        }
        compositionForget(served);
    }
    served = composition;
    prepareComposition();
    rescaleVideo();
}

void PlayerControlPanel::VideoDownScaler::prepareComposition()
{
    if (!served)
        return;
    compositionObserve(served);
    auto chain = Message::View<Composition::Object>::change(served);
    chain->videos.insert(&preview);
}

QSize PlayerControlPanel::VideoDownScaler::fit(int width, int height, int aspectX, int aspectY, QSize target)
{
    // A zero or negative size returns the whole target.
    if (width <= 0 || height <= 0)
        return target;
    // An invalid aspect ratio is treated as square pixels.
    if (aspectX <= 0 || aspectY <= 0)
        aspectX = aspectY = 1;
    // The displayed shape, in square pixels.
    const double shownWidth = double(width) * aspectX / aspectY;
    // The scale is never above 1, so small sources are never enlarged. Example: 1920 x 1080 at 1:1
    // gives min(1, 800/1920, 600/1080) = 0.4167.
    const double scale = std::min({1.0, target.width() / shownWidth, target.height() / double(height)});
    // & ~1 rounds down to even, and the result is at least 2. Continuing the example: 1920 x
    // 0.4167 rounds to 800 and 1080 x 0.4167 to 450, so the frame is 800 x 450.
    const int w = std::max(2, int(std::lround(shownWidth * scale)) & ~1);
    const int h = std::max(2, int(std::lround(height * scale)) & ~1);
    // Clamping keeps rounding from pushing a side past the target.
    return QSize(std::min(w, target.width()), std::min(h, target.height()));
}

void PlayerControlPanel::VideoDownScaler::rescaleVideo()
{
    if (!served || !served->video)
        return;
    const Media::Video* source = served->video;
    const QSize size = fit(source->width, source->height, source->aspectX, source->aspectY, previewTarget);
    // An unchanged square-pixel size needs no change, so nothing is written.
    if (size.width() == preview.width && size.height() == preview.height && preview.aspectX == 1
        && preview.aspectY == 1)
        return;
    auto chain = Message::View<Media::Video>::change(&preview);
    chain->width = size.width();
    chain->height = size.height();
    chain->aspectX = 1;
    chain->aspectY = 1;
    chain->resizeMode = Media::Video::ResizeMode(0);
}

void PlayerControlPanel::VideoDownScaler::videoChanged(const Composition::Object* composition)
{
    // Changes from other compositions are ignored.
    if (served && composition == served)
        rescaleVideo();
}
