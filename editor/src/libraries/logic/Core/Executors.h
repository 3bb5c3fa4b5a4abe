#pragma once

// The media executors on the media SDK: opening a file and decoding its
// tracks with previews. Each is configured on the GUI thread, run once on a
// worker and read back on the GUI thread after its task has finished, so
// none needs a lock. A failure ends the run with a log line; the caller sees
// it as missing results (no raw stream, no decoded stream, no preview).

#include "libraries/logic/Media/Executors.h"

#include <QString>

#include <map>

namespace Core {

class FileOpenerImpl : public Media::FileOpener
{
public:
    FileOpenerImpl(const QString& path, int trackIndex);
    ~FileOpenerImpl() override;

    void execute() override;

    long long fileSize() const override { return size; }
    long long fileLength() const override { return length; }
    std::string fileFormat() const override { return format; }
    QList<Media::File::Track::Video> videoTracks() const override { return videoTracks_; }
    QList<Media::File::Track::Audio> audioTracks() const override { return audioTracks_; }
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> streamRaw() const override { return rawStream; }
    int streamRawTrackIndex() const override { return trackIndex; }
    // Why the run ended without a raw stream; empty otherwise.
    std::string failure() const { return failure_; }

private:
    void open();
    void listVideo(int index, const boost::intrusive_ptr<Zolvex::Proc::IStreamRaw>& stream);
    void listAudio(int index, const boost::intrusive_ptr<Zolvex::Proc::IStreamRaw>& stream);

    QString path;
    long long size = 0;
    long long length = 0;
    std::string format;
    QList<Media::File::Track::Video> videoTracks_;
    QList<Media::File::Track::Audio> audioTracks_;
    int trackIndex;
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> rawStream;
    std::string failure_;
};

class VideoDecoderImpl : public Media::VideoDecoder
{
public:
    // Preview frames fit a box of this size.
    static constexpr int previewWidth = 160;
    static constexpr int previewHeight = 160;

    VideoDecoderImpl(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw,
                     boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decoded, const std::set<long long>& positions);
    ~VideoDecoderImpl() override;

    void execute() override;

    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> streamRaw() const override { return rawStream; }
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> streamDecoded() const override { return decodedStream; }
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> streamPreview(long long position) override
    {
        return previews[position];
    }
    std::set<long long> previewPositions() const override { return previewPositions_; }

private:
    void decode();
    void extractPreviews();

    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> rawStream;
    std::set<long long> previewPositions_;
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> decodedStream;
    std::map<long long, boost::intrusive_ptr<Zolvex::Proc::IStreamVideo>> previews;
};

class AudioDecoderImpl : public Media::AudioDecoder
{
public:
    explicit AudioDecoderImpl(boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> raw);
    ~AudioDecoderImpl() override;

    void execute() override;

    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> streamRaw() const override { return rawStream; }
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> streamDecoded() const override { return decodedStream; }
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> streamPreview(long long) override { return nullptr; }
    std::set<long long> previewPositions() const override { return {}; }

private:
    boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> rawStream;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> decodedStream;
};

// The length (ms) a file's default track lasts, as an opener of the whole
// file would compare it with a length known before; the header alone is
// read, a file that states no length being measured within a bound, so it
// may run on the GUI thread. -1 when it cannot be told: no regular file,
// one that does not open, has neither picture nor sound, or was measured
// only in part.
long long statedLength(const QString& path);

// What a media SDK exception says, for log lines.
std::string describeFailure(const std::exception& e);

} // namespace Core
