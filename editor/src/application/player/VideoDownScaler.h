#pragma once

// Makes the preview play a reduced rendition of its composition: it puts a
// preview format of at most 800 x 600 square pixels into the composition's
// set of video formats and keeps it fitted to the composition's own frame.

#include "application/player/PlayerControlPanel.h"

#include <QSize>

class PlayerControlPanel::VideoDownScaler : Composition::View
{
public:
    VideoDownScaler();
    ~VideoDownScaler();

    void setComposition(const Composition::Object* composition);
    const Media::Video* format() const { return &preview; }

    // The frame that shows width x height at aspectX : aspectY pixels inside
    // the target, in square pixels and even sizes.
    static QSize fit(int width, int height, int aspectX, int aspectY, QSize target);

protected:
    using Composition::View::videoChanged;
    void videoChanged(const Composition::Object* composition) override;

private:
    void prepareComposition();
    void rescaleVideo();

    Media::Video preview;
    const Composition::Object* served = nullptr;
};
