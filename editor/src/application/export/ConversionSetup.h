#pragma once

// Builds and starts the converter that writes composed streams into one
// file the way a preset describes it: format file, data output, muxer, one
// encoder per stream (video first), converter.

#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/Interfaces/Property>
#include <Zolvex/Proc/Converter>
#include <Zolvex/Proc/Interfaces/Stream>

#include <QString>

#include <boost/intrusive_ptr.hpp>

namespace Export {

struct ConversionInputs
{
    Zolvex::Conf::IPresetConstPtr preset;
    // Null: no such stream in the output.
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio;
    // The preset streams' codec nodes, as the export adjusts them.
    Zolvex::Core::Property videoCodec;
    Zolvex::Core::Property audioCodec;
};

// Throws (standard exception family) on any failure; the converter runs on
// its own threads once this returns and reports to `events`.
boost::intrusive_ptr<Zolvex::Proc::IConverter> startConversion(const ConversionInputs& inputs,
                                                               const QString& outputPath,
                                                               Zolvex::Proc::IConverterEvents* events);

} // namespace Export
