// The converter process's side of the exchange with the recorder: it tells
// its process id, takes one request (files, settings, pid), converts with
// the transcoding controller and reports status and progress messages until
// it is told to shut down.
#pragma once

#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/Interfaces/Property>

namespace Zolvex {
namespace Pindrel {

// Status values the converter process reports.
enum ConverterProcessStatus
{
    ConverterStatusConverting = 1,
    ConverterStatusStopped = 3,
    ConverterStatusFailed = 4,
};

// The preset the settings dictionary describes (the reverse of
// CreateConvertationSettingsDictionary). Throws Conf::PresetException for
// a format or codec it does not know.
Zolvex::Conf::IPresetPtr PresetFromConverterSettings(const Zolvex::Core::Property& settings);

// Runs the exchange on the two descriptors; returns the process's exit code.
int RunConverterProcess(int input, int output);

} // namespace Pindrel
} // namespace Zolvex
