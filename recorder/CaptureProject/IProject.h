// A recording's project folder as the rest of the recorder sees it.
#pragma once

#include <Zolvex/Core/Interfaces/Property>

#include <string>

namespace Zolvex {
namespace Pindrel {

class IProject
{
public:
    virtual ~IProject() {}

    // Copies of the "video_files", "audio_files" and "project_info" groups.
    virtual Zolvex::Core::Property GetVideoSources() const = 0;
    virtual Zolvex::Core::Property GetAudioSources() const = 0;
    virtual Zolvex::Core::Property GetProjectInfo() const = 0;
    // UTF-8, ending with a path separator: a relative name appended to it is
    // the file's full path.
    virtual std::string GetProjectPath() const = 0;
    // A free name relative to the folder, "video_<n>.<extension>"; nothing
    // is reserved until the name is added.
    virtual std::string GenerateVideoSourcePath(const std::string& extension) const = 0;
    virtual std::string GenerateAudioSourcePath() const = 0;
    // Append the relative name to the list and rewrite the project file.
    virtual void AddVideoSourcePath(const std::string& name) = 0;
    virtual void AddAudioSourcePath(const std::string& name) = 0;
    virtual std::string GetMetaDataFilePath() const = 0;
    virtual void DeleteProject() = 0;
    // Whether the recording was ever handed to the movie editor, whose
    // projects and autosaves may name its files. Kept in the project file, so
    // every window, run and copy of the project knows it; a project file
    // without it was never handed over.
    virtual bool IsHandedOver() const = 0;
    // False when it could not be written (the folder is gone, say).
    virtual bool SetHandedOver(bool handed) = 0;
};

} // namespace Pindrel
} // namespace Zolvex
