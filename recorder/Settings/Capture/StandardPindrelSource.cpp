/*
 * Reads the standard capture areas from a JSON file in the bundle's resources into a list of
 * Providers, once, from the constructor; GetAvaliableDevices then hands out copies of that list.
 * The Keys names are the property names the file must use at each level of an entry.
 */
#include "Settings/Capture/StandardPindrelSource.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>
#include <Zolvex/ioPath>

namespace Zolvex {
namespace Pindrel {

namespace Keys {
const char* const ROOT_ID = "root_id";
const char* const DEVICE_TYPE = "device_type";
const char* const SCREEN_TYPE = "screen_type";
const char* const CAPTURE_AREA = "capture_area";
const char* const LEFT_TOP = "left_top";
const char* const X = "x";
const char* const Y = "y";
const char* const SIZE = "size";
const char* const WIDTH = "width";
const char* const HEIGHT = "height";
} // namespace Keys

const char* const STANDARD_SETTINGS_FILE = "standard_resolutions_utf-8.json";

StandardPindrelSource::StandardPindrelSource(const QString& bundlePath)
{
    LoadSettings(bundlePath);
}

Provider::List StandardPindrelSource::GetAvaliableDevices() const
{
    return m_entries;
}

void StandardPindrelSource::LoadSettings(const QString& bundlePath)
{
    // For bundle /opt/app the path is /opt/app/Contents/Resources/standard_resolutions_utf-8.json.
    const std::string path =
        QString("%1/Contents/Resources/%2").arg(bundlePath, STANDARD_SETTINGS_FILE).toUtf8().toStdString();
    Zolvex::Core::Property root(Keys::ROOT_ID);
    Zolvex::Core::PropertySerializer::Deserialize(root, Zolvex::Core::DataInputFile::Create(Zolvex::ioPath(path)),
                                                  true);
    // Cleared only after deserializing succeeds, so a throw leaves the previous entries in place.
    m_entries.clear();
    for (const Zolvex::Core::Property& entry : root) {
        const Zolvex::Core::Property& area = entry[Keys::CAPTURE_AREA];
        const Zolvex::Core::Property& leftTop = area[Keys::LEFT_TOP];
        const Zolvex::Core::Property& size = area[Keys::SIZE];
        Provider p;
        // Every number is read as 64-bit and narrowed to int.
        p.type = static_cast<DeviceTypeId>(static_cast<int>(entry[Keys::DEVICE_TYPE].GetInt64()));
        p.screenType = static_cast<int>(entry[Keys::SCREEN_TYPE].GetInt64());
        const int left = static_cast<int>(leftTop[Keys::X].GetInt64());
        const int top = static_cast<int>(leftTop[Keys::Y].GetInt64());
        const int width = static_cast<int>(size[Keys::WIDTH].GetInt64());
        const int height = static_cast<int>(size[Keys::HEIGHT].GetInt64());
        // Width and height become inclusive corners: x 0, y 0, width 1280, height 720 gives
        // (0,0)-(1279,719), a QRect 1280 wide.
        p.rect = QRect(QPoint(left, top), QPoint(left + width - 1, top + height - 1));
        m_entries.push_back(p);
    }
}

} // namespace Pindrel
} // namespace Zolvex
