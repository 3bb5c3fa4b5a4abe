// A preset as the converter process's settings dictionary (a property tree
// of named values).
#pragma once

#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/Interfaces/Property>

#include <map>
#include <string>
#include <utility>

namespace Zolvex {
namespace Pindrel {

enum SettingsValueKind
{
    SettingsValueInteger = 0,
    SettingsValueFloating = 1,
    SettingsValueText = 2,
};

// Path inside a stream's tree, steps joined by Core::Property::SEPARATOR;
// a step "name:type" goes to the first entry of `name` whose
// IPreset::KEY_TYPE_ID is `type`.
typedef std::map<std::string, std::pair<std::string, SettingsValueKind> > SettingsMappingTable;

const SettingsMappingTable& VideoSettingsMapping();
const SettingsMappingTable& AudioSettingsMapping();

// Sets dictionary[key] for every row whose path leads to a value of its kind.
void ApplySettingsMapping(Zolvex::Core::Property& dictionary, const Zolvex::Core::Property& tree,
                          const SettingsMappingTable& table);

// H264 28, MPEG4 13, AAC 86018, anything else 0 (FFmpeg's codec ids).
int ConverterCodecCode(const std::string& codecText);

Zolvex::Core::Property CreateConvertationSettingsDictionary(const Zolvex::Conf::IPreset& preset);

} // namespace Pindrel
} // namespace Zolvex
