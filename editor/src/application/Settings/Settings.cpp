/*
 * Maps each editor preference to a key in the application's settings store. Every getter passes
 * its key and default to a file-local read overload, and every setter passes its key and value to
 * a write overload. The C++ type of that default or value picks which typed store call runs. The
 * store is fetched anew for each read or write and never cached, so any of these functions throws
 * when the application or its store is missing. Resource paths are built separately, by joining a
 * fixed relative name onto the application's resource folder.
 */
#include "application/Settings/Settings.h"

#include <Zolvex/App/Application.h>
#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/Paths.h>
#include <Zolvex/Util/Utils.h>

#include <QDir>
#include <QObject>

#include <boost/shared_ptr.hpp>
#include <stdexcept>

namespace {

// These are the names under which values sit in the store; renaming one means values saved under
// the old name are no longer read.
const std::string exportPathKey = "exportPath";
const std::string projectPathKey = "projectPath";
const std::string lastAddMediaPathKey = "lastAddMediaPath";
const std::string lastAddAudioPathKey = "lastAddAudioPath";
const std::string lastAddDirectoryPathKey = "lastAddDirectoryPath";
const std::string targetHistoryKey = "targetHistory";
const std::string lastTargetKey = "lastTarget";
const std::string openOutputAfterExportKey = "openOutputAfterExport";
const std::string lastUsedPresetGroupKey = "lastUsedPresetGroup";
const std::string lastUsedPresetIdKey = "lastUsedPresetId";
const std::string dontShowNewProjectDialogKey = "dontShowNewProjectDialog";
const std::string lastUsedVideoWidthKey = "lastUsedVideoWidth";
const std::string lastUsedVideoHeightKey = "lastUsedVideoHeight";
const std::string lastUsedVideoResizeKey = "lastUsedVideoResize";
const std::string lastUsedAudioSampleRateKey = "lastUsedAudioSampleRate";
const std::string lastUsedAudioChLayoutKey = "lastUsedAudioChLayout";
const std::string checkForUpdatesKey = "checkForUpdates";
const std::string sendStatisticsKey = "sendStatistics";
const std::string recentProjectsKey = "recentProjects";
const std::string mainWindowGeometryKey = "mainWindowGeometry";
const std::string mainWindowStateKey = "mainWindowState";

// These defaults are handed to the store's getters on each read. Their declared types, not their
// values, choose the read overload and so the store call: bool goes to GetBool and int to GetInt.
const QString lastAddMediaPathDefault;
const QString lastAddAudioPathDefault;
const QString lastAddDirectoryPathDefault;
const std::string targetHistoryDefault;
const QString lastTargetDefault;
const bool openOutputAfterExportDefault = true;
const std::string lastUsedPresetGroupDefault;
const std::string lastUsedPresetIdDefault;
const bool dontShowNewProjectDialogDefault = false;
const int lastUsedVideoWidthDefault = 1280;
const int lastUsedVideoHeightDefault = 720;
const int lastUsedVideoResizeDefault = 0;
const int lastUsedAudioSampleRateDefault = 44100;
const int lastUsedAudioChLayoutDefault = 2;
const bool checkForUpdatesDefault = true;
const bool sendStatisticsDefault = true;
const std::string recentProjectsDefault;
const QByteArray mainWindowGeometryDefault;
const QByteArray mainWindowStateDefault;

// These names are relative to the resource folder; resourceFile turns each into an absolute path
// on every call.
const std::string presetFilePath = "Presets-utf8.json";
const std::string presetOrderFilePath = "PresetsOrder-utf8.json";
const std::string previewFileAPath = "resources/samples/transitionPreview1.png";
const std::string previewFileBPath = "resources/samples/transitionPreview2.png";

// The application's main store, held for the length of one call.
boost::shared_ptr<Zolvex::App::ISettingsManager> manager()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    boost::shared_ptr<Zolvex::App::ISettingsManager> store = app ? app->GetSettingsManager() : nullptr;
    // Throwing std::logic_error instead of returning null makes every getter and setter below fail
    // the same way when used before the application exists or once it has no store.
    if (!store)
        throw std::logic_error("Editor settings used without the application's settings store");
    return store;
}

// The overload is picked by the value's static type. A string literal converts to bool by a
// standard conversion, which ranks ahead of the user-defined conversions to std::string and
// QString, so write(key, "x") would store a bool; always pass a typed string.
void write(const std::string& key, const std::string& value) { manager()->SetString(key, value); }
void write(const std::string& key, const QString& value)
{
    // A QString goes through the same string slot as a std::string, as UTF-8 text, so such a key
    // can be read back with either overload.
    manager()->SetString(key, Zolvex::Util::QStringToUtf8(value));
}
void write(const std::string& key, const bool& value) { manager()->SetBool(key, value); }
void write(const std::string& key, const int& value) { manager()->SetInt(key, value); }
void write(const std::string& key, const QByteArray& value)
{
    manager()->SetBytes(key, Zolvex::Util::QByteArrayToVectorByte(value));
}

std::string read(const std::string& key, const std::string& defaultValue)
{
    return manager()->GetString(key, defaultValue);
}
QString read(const std::string& key, const QString& defaultValue)
{
    // The QString default goes to the store as UTF-8, and whatever comes back, stored value or
    // default, is decoded from UTF-8 again.
    return Zolvex::Util::Utf8ToQString(manager()->GetString(key, Zolvex::Util::QStringToUtf8(defaultValue)));
}
bool read(const std::string& key, const bool& defaultValue) { return manager()->GetBool(key, defaultValue); }
int read(const std::string& key, const int& defaultValue) { return manager()->GetInt(key, defaultValue); }
// This overload is chosen by the default's QByteArray type; GetBytes is called with the key alone,
// so what an absent key yields is up to the store.
QByteArray read(const std::string& key, const QByteArray&)
{
    return Zolvex::Util::VectorByteToQByteArray(manager()->GetBytes(key));
}

} // namespace

// Example: "Presets-utf8.json" is joined onto the resource folder, make_preferred puts the
// separators in the platform's form, and the absolute path is returned as UTF-8 text.
std::string resourceFile(const std::string& name)
{
    Zolvex::ioPath path = Zolvex::App::GetPathToResources();
    path /= Zolvex::ioPath(name);
    path.make_preferred();
    return path.absolute_path().utf8string();
}

namespace Settings {

const std::string zolvexLibrary = "Zolvex Library";
const QString projectDirectory = QStringLiteral("Zolvex Dorun/Projects");
const QString projectFileExtension = QStringLiteral("zdp2");
const int targetHistoryLength = 10;

QString defaultZolvexLibraryPath()
{
    // The library helper says where the named library folder lies; cleanPath then drops redundant
    // separators and dot segments before the switch to native separators.
    const QString path = Zolvex::Util::GetZolvexLibraryPath(QString::fromStdString(zolvexLibrary));
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString defaultProjectPath()
{
    // The projects folder sits beside the library folder, not inside it. For a library path
    // /a/Zolvex Library, the text /a/Zolvex Library/../Zolvex Dorun/Projects cleans to /a/Zolvex
    // Dorun/Projects.
    const QString path = defaultZolvexLibraryPath() + QDir::separator() + ".." + QDir::separator() + projectDirectory;
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The name is translated on each call, so it follows whichever translator is installed at that
// moment.
QString projectNameDefault() { return QObject::tr("New Project"); }

// The default path is computed on every read, even when a value is stored, because it is an
// argument to read.
QString exportPath() { return read(exportPathKey, defaultZolvexLibraryPath()); }
void setExportPath(const QString& value) { write(exportPathKey, value); }
QString projectPath() { return read(projectPathKey, defaultProjectPath()); }
void setProjectPath(const QString& value) { write(projectPathKey, value); }
QString lastAddMediaPath() { return read(lastAddMediaPathKey, lastAddMediaPathDefault); }
void setLastAddMediaPath(const QString& value) { write(lastAddMediaPathKey, value); }
QString lastAddAudioPath() { return read(lastAddAudioPathKey, lastAddAudioPathDefault); }
void setLastAddAudioPath(const QString& value) { write(lastAddAudioPathKey, value); }
QString lastAddDirectoryPath() { return read(lastAddDirectoryPathKey, lastAddDirectoryPathDefault); }
void setLastAddDirectoryPath(const QString& value) { write(lastAddDirectoryPathKey, value); }
// Target history and recent projects are each kept as one std::string; nothing here splits them
// into entries.
std::string targetHistory() { return read(targetHistoryKey, targetHistoryDefault); }
void setTargetHistory(const std::string& value) { write(targetHistoryKey, value); }
QString lastTarget() { return read(lastTargetKey, lastTargetDefault); }
void setLastTarget(const QString& value) { write(lastTargetKey, value); }
bool openOutputAfterExport() { return read(openOutputAfterExportKey, openOutputAfterExportDefault); }
void setOpenOutputAfterExport(const bool& value) { write(openOutputAfterExportKey, value); }
std::string lastUsedPresetGroup() { return read(lastUsedPresetGroupKey, lastUsedPresetGroupDefault); }
void setLastUsedPresetGroup(const std::string& value) { write(lastUsedPresetGroupKey, value); }
std::string lastUsedPresetId() { return read(lastUsedPresetIdKey, lastUsedPresetIdDefault); }
void setLastUsedPresetId(const std::string& value) { write(lastUsedPresetIdKey, value); }
bool dontShowNewProjectDialog() { return read(dontShowNewProjectDialogKey, dontShowNewProjectDialogDefault); }
void setDontShowNewProjectDialog(const bool& value) { write(dontShowNewProjectDialogKey, value); }
int lastUsedVideoWidth() { return read(lastUsedVideoWidthKey, lastUsedVideoWidthDefault); }
void setLastUsedVideoWidth(const int& value) { write(lastUsedVideoWidthKey, value); }
int lastUsedVideoHeight() { return read(lastUsedVideoHeightKey, lastUsedVideoHeightDefault); }
void setLastUsedVideoHeight(const int& value) { write(lastUsedVideoHeightKey, value); }
int lastUsedVideoResize() { return read(lastUsedVideoResizeKey, lastUsedVideoResizeDefault); }
void setLastUsedVideoResize(const int& value) { write(lastUsedVideoResizeKey, value); }
int lastUsedAudioSampleRate() { return read(lastUsedAudioSampleRateKey, lastUsedAudioSampleRateDefault); }
void setLastUsedAudioSampleRate(const int& value) { write(lastUsedAudioSampleRateKey, value); }
int lastUsedAudioChLayout() { return read(lastUsedAudioChLayoutKey, lastUsedAudioChLayoutDefault); }
void setLastUsedAudioChLayout(const int& value) { write(lastUsedAudioChLayoutKey, value); }
bool checkForUpdates() { return read(checkForUpdatesKey, checkForUpdatesDefault); }
void setCheckForUpdates(const bool& value) { write(checkForUpdatesKey, value); }
bool sendStatistics() { return read(sendStatisticsKey, sendStatisticsDefault); }
void setSendStatistics(const bool& value) { write(sendStatisticsKey, value); }
std::string recentProjects() { return read(recentProjectsKey, recentProjectsDefault); }
void setRecentProjects(const std::string& value) { write(recentProjectsKey, value); }
QByteArray mainWindowGeometry() { return read(mainWindowGeometryKey, mainWindowGeometryDefault); }
void setMainWindowGeometry(const QByteArray& value) { write(mainWindowGeometryKey, value); }
QByteArray mainWindowState() { return read(mainWindowStateKey, mainWindowStateDefault); }
void setMainWindowState(const QByteArray& value) { write(mainWindowStateKey, value); }

// This function has the same name as the file-level constant, so the constant needs the global
// qualifier; unqualified, the name would find this function instead.
std::string presetFilePath() { return resourceFile(::presetFilePath); }
std::string presetOrderFilePath() { return resourceFile(::presetOrderFilePath); }
std::string previewImageAPath() { return resourceFile(previewFileAPath); }
std::string previewImageBPath() { return resourceFile(previewFileBPath); }

} // namespace Settings
