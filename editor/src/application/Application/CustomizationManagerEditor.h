#pragma once

// The editor's customization: its own file, "DorunCustom.ini", and the icon
// that file names.

#include <Zolvex/App/CustomizationManager.h>

class CustomizationManagerEditor : public Zolvex::App::CustomizationManager
{
public:
    CustomizationManagerEditor(int& argc, char** argv);
    // Reads the file from another folder than the resources (tests).
    explicit CustomizationManagerEditor(const Zolvex::App::ResourcePath& folder);

    QPixmap GetApplicationIcon() const override;
    Zolvex::App::ResourcePath GetCustomSettingsFileName() const override;
};
