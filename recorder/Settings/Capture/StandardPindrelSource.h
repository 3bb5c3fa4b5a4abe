// The standard capture areas shipped with the application, read from
// "standard_resolutions_utf-8.json" in the bundle's resources.
#pragma once

#include "Core/Provider.h"

#include <QString>

namespace Zolvex {
namespace Pindrel {

namespace Keys {
extern const char* const ROOT_ID;
extern const char* const DEVICE_TYPE;
extern const char* const SCREEN_TYPE;
extern const char* const CAPTURE_AREA;
extern const char* const LEFT_TOP;
extern const char* const X;
extern const char* const Y;
extern const char* const SIZE;
extern const char* const WIDTH;
extern const char* const HEIGHT;
} // namespace Keys

extern const char* const STANDARD_SETTINGS_FILE;

class IStandardPindrelSource
{
public:
    virtual ~IStandardPindrelSource() {}
    virtual Provider::List GetAvaliableDevices() const = 0;
    virtual void LoadSettings(const QString& bundlePath) = 0;
};

class StandardPindrelSource : virtual public IStandardPindrelSource
{
public:
    // Reads the file at once; its errors leave the constructor.
    explicit StandardPindrelSource(const QString& bundlePath);

    // The entries in file order: type, screen type and rectangle only.
    Provider::List GetAvaliableDevices() const override;
    // Reads "<bundle>/Contents/Resources/standard_resolutions_utf-8.json";
    // errors of opening or parsing it are the serializer's exceptions.
    void LoadSettings(const QString& bundlePath) override;

private:
    Provider::List m_entries;
};

} // namespace Pindrel
} // namespace Zolvex
