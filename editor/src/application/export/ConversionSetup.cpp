/*
 * Starts an export conversion from a preset and the given video and audio sources, writing to
 * outputPath. The preset's format description is loaded into a format file, and a muxer is made
 * for that format and a file output. One encoder is made for each present input, and all are
 * handed to a simple converter, which is started before it is returned. The caller keeps the
 * returned converter and follows the run through events.
 */
#include "application/export/ConversionSetup.h"

#include <Zolvex/ClientAPI/PresetEncoderSettings>
#include <Zolvex/Conf/FormatFile>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Util/Utils.h>

#include <boost/exception/info.hpp>

namespace Export {

boost::intrusive_ptr<Zolvex::Proc::IConverter> startConversion(const ConversionInputs& inputs,
                                                               const QString& outputPath,
                                                               Zolvex::Proc::IConverterEvents* events)
{
    using namespace Zolvex;
    // Without a preset nothing is built: a ProcessingException tagged with the invalid-preset code
    // is thrown instead.
    if (!inputs.preset)
        BOOST_THROW_EXCEPTION(Proc::ProcessingException()
                              << Proc::ProcessingError::TagErrorCode(Proc::ProcessingError::ERROR_INVALID_PRESET));
    Core::Property description = inputs.preset->GetFormat();
    boost::intrusive_ptr<Conf::IFormatFile> format = Conf::IFormatFile::Create();
    format->Load(description);
    // The preset names the container; the muxer wants FFmpeg's name of it.
    const std::string muxerName = Conf::GetMuxerNameForContainer(inputs.preset->GetContainer());
    // An empty name leaves whatever container the loaded description already names.
    if (!muxerName.empty())
        (*format)[Conf::IFormatFile::TAG_CONTAINER] = muxerName;

    Core::IDataOutputPtr output = Core::DataOutputFF::Create(ioPath(Util::QStringToUtf8(outputPath)));
    Core::CoreManager& core = Core::CoreManager::Instance();
    boost::intrusive_ptr<Proc::IMuxer> muxer = core.GetMuxerFactory()->CreateMuxer(format, output);
    // The muxer is made before the encoders because whether it needs global headers goes into both
    // encoders' settings.
    const bool globalHeader = muxer->IsGlobalHeaderNeeded();
    boost::intrusive_ptr<Proc::ICodecFactory> codecs = core.GetCodecFactory();
    std::vector<boost::intrusive_ptr<Proc::IEncoder>> encoders;
    // A missing input gets no encoder, so either stream can be left out; video is added to the
    // converter before audio.
    if (inputs.video)
        encoders.push_back(codecs->CreateVideoEncoder(
            inputs.video, Proc::Transcoding::MakeEncoderSettings(inputs.videoCodec, 1, globalHeader)));
    if (inputs.audio)
        encoders.push_back(codecs->CreateAudioEncoder(
            inputs.audio, Proc::Transcoding::MakeEncoderSettings(inputs.audioCodec, 2, globalHeader)));

    boost::intrusive_ptr<Proc::IConverter> converter = Proc::ConverterSimple::Create();
    converter->SetMuxer(muxer);
    for (const auto& encoder : encoders)
        converter->AddInput(encoder);
    // Events are set before Start, so the caller's handler is in place before the converter runs.
    converter->SetEvents(events);
    converter->Start();
    return converter;
}

} // namespace Export
