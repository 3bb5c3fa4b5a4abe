#pragma once

// The editor's preferences and remembered choices, each under its one key
// in the application's main settings store, with its default.

#include <QByteArray>
#include <QString>

#include <string>

namespace Settings {

extern const std::string zolvexLibrary;     // "Zolvex Library"
extern const QString projectDirectory;      // "Zolvex Dorun/Projects"
extern const QString projectFileExtension;  // "zdp2"
extern const int targetHistoryLength;       // 10

QString defaultZolvexLibraryPath();
QString defaultProjectPath();
QString projectNameDefault();

QString exportPath();
void setExportPath(const QString& value);
QString projectPath();
void setProjectPath(const QString& value);
QString lastAddMediaPath();
void setLastAddMediaPath(const QString& value);
QString lastAddAudioPath();
void setLastAddAudioPath(const QString& value);
QString lastAddDirectoryPath();
void setLastAddDirectoryPath(const QString& value);
std::string targetHistory();
void setTargetHistory(const std::string& value);
QString lastTarget();
void setLastTarget(const QString& value);
bool openOutputAfterExport();
void setOpenOutputAfterExport(const bool& value);
std::string lastUsedPresetGroup();
void setLastUsedPresetGroup(const std::string& value);
std::string lastUsedPresetId();
void setLastUsedPresetId(const std::string& value);
bool dontShowNewProjectDialog();
void setDontShowNewProjectDialog(const bool& value);
int lastUsedVideoWidth();
void setLastUsedVideoWidth(const int& value);
int lastUsedVideoHeight();
void setLastUsedVideoHeight(const int& value);
int lastUsedVideoResize();
void setLastUsedVideoResize(const int& value);
int lastUsedAudioSampleRate();
void setLastUsedAudioSampleRate(const int& value);
int lastUsedAudioChLayout();
void setLastUsedAudioChLayout(const int& value);
bool checkForUpdates();
void setCheckForUpdates(const bool& value);
bool sendStatistics();
void setSendStatistics(const bool& value);
std::string recentProjects();
void setRecentProjects(const std::string& value);
QByteArray mainWindowGeometry();
void setMainWindowGeometry(const QByteArray& value);
QByteArray mainWindowState();
void setMainWindowState(const QByteArray& value);

// Absolute paths of files in the application's resource folder; the files
// need not exist.
std::string presetFilePath();
std::string presetOrderFilePath();
std::string previewImageAPath();
std::string previewImageBPath();

} // namespace Settings

// The absolute path (UTF-8) of a file inside the application's resource folder.
std::string resourceFile(const std::string& name);
