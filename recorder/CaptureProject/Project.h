// Recording project folders ("PindrelProject<n>.zpnproj/").
#pragma once

#include "CaptureProject/IProject.h"

#include <Zolvex/Proc/Source>

#include <boost/shared_ptr.hpp>

class QFileInfo;

#include <string>

namespace Zolvex {
namespace Pindrel {

struct ProjectKeys
{
    static const std::string KEY_PROJECT;
    static const std::string KEY_PROJECTINFO;
    static const std::string KEY_CREATION_TIME;
    static const std::string KEY_VIDEOFILES;
    static const std::string KEY_AUDIOFILES;
    // In the project info: the recording was handed to the movie editor.
    static const std::string KEY_HANDED_OVER;
};

class Project : public IProject
{
public:
    static const std::string ProjectExtention;
    static const std::string ProjectName;
    static const std::string VideoSourceFileName;
    static const std::string AudioSourceFileName;
    static const std::string ProjectSettingsFileNameJSON;
    static const std::string ProjectSettingsFileNameZPNPROJ;
    static const std::string MetaDataFileName;

    // folder + "PindrelProject<n>.zpnproj/" with the first n above `start`
    // naming nothing on disk. The folder must end with a separator.
    static std::string GenerateProjectPath(const std::string& folder, int start);
    // Creates the folder and opens it. Throws std::logic_error when anything
    // is at the path already (it is left alone) or it cannot be made.
    static boost::shared_ptr<IProject> CreateProject(const std::string& path);
    // Creates folder + "PindrelProject<n>.zpnproj/" with the first free n and
    // opens it; the folder is made exclusively, so two recorders never get
    // the same one. Throws std::logic_error.
    static boost::shared_ptr<IProject> CreateNextProject(const std::string& folder);
    // Opens an existing folder; throws std::logic_error when it is missing
    // or its settings file cannot be read.
    static boost::shared_ptr<IProject> OpenProject(const std::string& path);
    // Deletes every project folder directly inside the folder. Symbolic links
    // are removed as links; nothing outside the folder is touched through them.
    static void RemoveProjectsInDirectory(const std::string& folder);
    // Whether the folder is a recording's project: it holds the settings
    // file, which lists a recording that is in the folder. Writes nothing.
    static bool IsRecordingProject(const std::string& path);

    // Loads the folder's settings file, or starts a new tree and writes it.
    explicit Project(const std::string& path);

    void ParseProjectFile(const std::string& file);
    void WriteProjectSettingsToFile();

    Zolvex::Core::Property GetVideoSources() const override;
    Zolvex::Core::Property GetAudioSources() const override;
    Zolvex::Core::Property GetProjectInfo() const override;
    std::string GetProjectPath() const override;
    std::string GenerateVideoSourcePath(const std::string& extension) const override;
    std::string GenerateAudioSourcePath() const override;
    void AddVideoSourcePath(const std::string& name) override;
    void AddAudioSourcePath(const std::string& name) override;
    std::string GetMetaDataFilePath() const override;
    // Removes the files the recorder makes in a project folder, then the
    // folder once empty. Anything else (a user's file, a subfolder, a link)
    // stays with its folder, and a folder not named like a project is left
    // alone: a wrong path never takes other recordings with it.
    void DeleteProject() override;
    // Both read the project file on disk: another copy of the project (a
    // later review window's) may have written it since this one was opened.
    bool IsHandedOver() const override;
    bool SetHandedOver(bool handed) override;

private:
    // The settings file on disk, read into `root`; false when there is none
    // or it cannot be read.
    bool ReadSettingsFile(Zolvex::Core::Property& root) const;

    // Makes exactly this folder (its parents as needed); false with errno
    // set when it cannot, EEXIST when something is there.
    static bool MakeProjectFolder(const std::string& path);

    // Whether the entry is a file the recorder makes in a project folder.
    bool IsOwnFile(const QFileInfo& entry) const;
    Zolvex::Core::Property Group(const std::string& key) const;
    void AddSource(const std::string& key, const std::string& name);

    std::string m_path;
    Zolvex::Core::Property m_root;
};

// What the reading of a recording's files found: after a failed recording
// a folder with nothing playable goes, and only such a one is offered for
// deletion when opened.
struct Readability
{
    enum Verdict
    {
        Playable,        // a picture or sound track yields a packet
        NothingPlayable, // read (or not there), and nothing in it plays
        NotRead,         // the system would not let it be read (`reason`)
    };
    Verdict verdict = NothingPlayable;
    // For NotRead: the system's reason and the file's name, for the user.
    std::string reason;
};

// Whether the media file opens and one of its picture or sound tracks
// yields a packet. `reading` bounds the measuring of a file that states no
// length; how far it got is no part of the answer. Once `cancel` is set the
// answer is no verdict (NotRead): the caller that set it does not take it.
Readability HoldsReadableMedia(const std::string& file,
                               Zolvex::Proc::LengthReading reading = Zolvex::Proc::LengthReading::Bounded,
                               const std::atomic<bool>* cancel = nullptr);
// Any of the video or audio files the project lists is playable; otherwise
// NotRead when one of them could not be read. Read to its end, every file is
// measured (and so is not measured again when shown).
Readability HoldsReadableRecording(const IProject& project,
                                   Zolvex::Proc::LengthReading reading = Zolvex::Proc::LengthReading::Bounded,
                                   const std::atomic<bool>* cancel = nullptr);

} // namespace Pindrel
} // namespace Zolvex
