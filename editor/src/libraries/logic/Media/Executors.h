#pragma once

// The media work the media controller hands to the task controller: opening
// a file (or one of its tracks) and decoding a track with its previews. The
// controller configures an executor on the GUI thread, a worker runs it once,
// and the controller reads the results back after the task has finished.

#include "Media/File.h"
#include "Task/Object.h"
#include "Types.h"

#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/Proc/Source>

#include <boost/intrusive_ptr.hpp>

#include <QList>

#include <set>
#include <string>

namespace Media {

class FileOpener : public Task::Object::Executor
{
public:
    // Bytes.
    virtual long long fileSize() const = 0;
    // Milliseconds.
    virtual long long fileLength() const = 0;
    // The container name.
    virtual std::string fileFormat() const = 0;
    virtual QList<Media::File::Track::Video> videoTracks() const = 0;
    virtual QList<Media::File::Track::Audio> audioTracks() const = 0;
    // Null when nothing usable was opened.
    virtual boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> streamRaw() const = 0;
    virtual int streamRawTrackIndex() const = 0;
};

// A decoded stream of a track and preview streams at given positions
// (milliseconds).
template <class I>
class Decoder : public Task::Object::Executor
{
public:
    typedef I Interface;

    virtual boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> streamRaw() const = 0;
    // Null when decoding failed.
    virtual boost::intrusive_ptr<I> streamDecoded() const = 0;
    // Null for a position without a preview (the position is then noted).
    virtual boost::intrusive_ptr<I> streamPreview(long long position) = 0;
    virtual std::set<long long> previewPositions() const = 0;
};

class VideoDecoder : public Decoder<Zolvex::Proc::IStreamVideo>
{
};

class AudioDecoder : public Decoder<Zolvex::Proc::IStreamAudio>
{
};

class ICreatorFileOpener
{
public:
    virtual ~ICreatorFileOpener() {}
    // trackIndex -1 lists every track and picks a default raw stream; 0 or
    // more asks for that track's raw stream only.
    virtual FileOpener* CreateFileOpener(const Types::String& path, int trackIndex) = 0;
};

class ICreatorVideoDecoder
{
public:
    virtual ~ICreatorVideoDecoder() {}
    // Either stream may be null: a raw stream is decoded into a new
    // stream; a decoded stream only gives the previews.
    virtual VideoDecoder* CreateVideoDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                                             boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded,
                                             const std::set<long long>& previewPositions) = 0;
};

class ICreatorAudioDecoder
{
public:
    virtual ~ICreatorAudioDecoder() {}
    virtual AudioDecoder* CreateAudioDecoder(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw) = 0;
};

} // namespace Media
