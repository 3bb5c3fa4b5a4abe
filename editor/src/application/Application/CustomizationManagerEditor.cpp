/*
 * Gives the editor's customization its own settings file name, "DorunCustom.ini", and its
 * application icon. The icon is loaded from the path stored under APP_ICON.
 */
#include "application/Application/CustomizationManagerEditor.h"

#include <QString>

CustomizationManagerEditor::CustomizationManagerEditor(int& argc, char** argv)
    : Zolvex::App::CustomizationManager(argc, argv)
{
}

CustomizationManagerEditor::CustomizationManagerEditor(const Zolvex::App::ResourcePath& folder)
    : Zolvex::App::CustomizationManager(folder)
{
}

QPixmap CustomizationManagerEditor::GetApplicationIcon() const
{
    // An empty or missing APP_ICON gives a null pixmap instead of loading from an empty path.
    const std::string path = GetValueWithDefault<std::string>("APP_ICON", std::string());
    if (path.empty())
        return QPixmap();
    return QPixmap(QString::fromUtf8(path.c_str()));
}

Zolvex::App::ResourcePath CustomizationManagerEditor::GetCustomSettingsFileName() const
{
    return Zolvex::ioPath("DorunCustom.ini");
}
