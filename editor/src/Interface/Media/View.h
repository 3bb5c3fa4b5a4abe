#pragma once

// The views of media records: the view bases of files and of the picture and
// sound formats, and Media::View, which adds the open, close and failure
// transitions of a file.

#include "Media/File.h"
#include "Message/Instances.h"
#include "Record/ViewBase.h"

// Compiled once, in Media/Instances.cpp.
MESSAGE_EXTERN_RECORD(Media::Video)
MESSAGE_EXTERN_RECORD(Media::Audio)
MESSAGE_EXTERN_RECORD(Media::File)

namespace Media {
namespace Details {

class VideoViewBase : protected Message::View<Media::Video>
{
    RECORD_VIEW_BASE_BODY(Media::Video, video)
};

class AudioViewBase : protected Message::View<Media::Audio>
{
    RECORD_VIEW_BASE_BODY(Media::Audio, audio)
};

class FileViewBase : protected Message::View<Media::File>
{
    RECORD_VIEW_BASE_BODY(Media::File, file)

public:
    // An add chain on `file` (null: a new default file, which the owner of
    // media files takes over). Set its fields; when the chain goes, the file
    // is handed to that owner with an add request.
    RecordView::SetterChain fileAdd(Media::File* file)
    {
        return RecordView::SetterChain(this, file, false);
    }
};

} // namespace Details

template <class T>
class View;

// Over a format record the view is its view base.
template <>
class View<Media::Video> : public Details::VideoViewBase
{
};

template <>
class View<Media::Audio> : public Details::AudioViewBase
{
};

// One call per file transition, from the change of the whole record: a file
// that becomes known opened runs fileOpened, one that goes while opened runs
// fileClosed.
template <>
class View<Media::File> : public Details::FileViewBase
{
protected:
    using Details::FileViewBase::fileChanged;

    virtual void fileOpened(const Media::File*) { fileOpened(); }
    virtual void fileClosed(const Media::File*) { fileClosed(); }
    virtual void fileFailed(const Media::File*) { fileFailed(); }
    virtual void fileOpened() {}
    virtual void fileClosed() {}
    virtual void fileFailed() {}

    void fileChanged(const Media::File* file, const Media::File* old, const Media::File* now) override
    {
        if (!old->isOpened && now->isOpened)
            fileOpened(file);
        if (old->isOpened && !now->isOpened)
            fileClosed(file);
        if (!old->isFailed && now->isFailed)
            fileFailed(file);
    }
};

} // namespace Media
