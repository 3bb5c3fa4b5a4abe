/*
 * Keeps a recording's project folder: a settings file whose tree holds an info group and two lists
 * of source file names, beside the media files it names. A Project reads the binary settings file,
 * else the JSON one, else writes a fresh tree; each added source rewrites the whole file through a
 * temporary copy and a rename. Folders are made with mkdir so an existing one is never taken over,
 * and deletion removes only files the recorder made. The hand-off flag is read from disk on each
 * call, so copies of one project in other windows agree. HoldsReadableRecording opens each listed
 * source and sorts the result into Playable, NothingPlayable or NotRead.
 */
#include "CaptureProject/Project.h"

#include "Utils/PathUtils.h"

#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>
#include <Zolvex/Exception>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Proc/Source>
#include <Zolvex/ioPath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QTime>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <new>
#include <stdexcept>
#include <system_error>

namespace Zolvex {
namespace Pindrel {

// Keys of the settings tree: the root group holds the info group (creation time, hand-off flag)
// and the video and audio lists.
const std::string ProjectKeys::KEY_PROJECT = "pn_project";
const std::string ProjectKeys::KEY_PROJECTINFO = "project_info";
const std::string ProjectKeys::KEY_CREATION_TIME = "creation_time";
const std::string ProjectKeys::KEY_VIDEOFILES = "video_files";
const std::string ProjectKeys::KEY_AUDIOFILES = "audio_files";
const std::string ProjectKeys::KEY_HANDED_OVER = "handed_to_editor";

const std::string Project::ProjectExtention = ".zpnproj";
// "%1" is the folder number, filled by QString::arg; the trailing separator makes the result
// usable as a project path.
const std::string Project::ProjectName = "PindrelProject%1.zpnproj/";
// "%2" is the number and "%1" the extension: extension "zrec" and number 3 give "video_3.zrec".
const std::string Project::VideoSourceFileName = "video_%2.%1";
const std::string Project::AudioSourceFileName = "audio_%1.aac";
const std::string Project::ProjectSettingsFileNameJSON = "project.json";
const std::string Project::ProjectSettingsFileNameZPNPROJ = "project.zpnproj";
const std::string Project::MetaDataFileName = "metadata.json";

namespace {

QString Q(const std::string& utf8)
{
    // Sized by the string's length rather than by a terminating NUL, so an embedded NUL stays in
    // the result and CheckFileName can reject it.
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

std::string U(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A trailing separator would make the file system follow a link at the end.
QString WithoutTrailingSeparator(QString path)
{
    // Stops at one character so "/" stays the root; "a/b//" becomes "a/b".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Also true for dangling links and for a plain file named like a project
// path (which ends with a separator): a name taken by anything is taken.
bool Exists(const std::string& path)
{
    // QFileInfo::exists follows links, so a dangling link reports false there and is caught by
    // isSymLink.
    const QFileInfo info(WithoutTrailingSeparator(Q(path)));
    return info.exists() || info.isSymLink();
}

// The text is what a user may see; the call stack travels beside it.
[[noreturn]] void Fail(const std::string& message)
{
    // Catchers of std::exception get the message from what(); the call stack is attached as boost
    // error info.
    BOOST_THROW_EXCEPTION(boost::enable_error_info(std::logic_error(message))
                          << Zolvex::TagCallStack(Zolvex::GetCallStack()));
}

// Source names are joined to the project path, so they must stay inside it.
void CheckFileName(const std::string& name, const char* what)
{
    // Example: "video_1.zrec" passes, while "../x" and "a/b" fail for their slash.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        Fail(std::string("Invalid ") + what + " '" + name + "' for a project file name!");
}

// `pattern` with `placeholder` replaced by the first number above `count`
// that names no file in the project folder.
std::string GenerateSourcePath(const std::string& projectPath, const std::string& pattern,
                               const std::string& placeholder, std::size_t count)
{
    // If `pattern` is "audio_%1.aac", head is "audio_" and tail ".aac"; with two listed sources
    // the search starts at "audio_3.aac" and goes up while each name is taken.
    const std::size_t at = pattern.find(placeholder);
    const std::string head = pattern.substr(0, at);
    const std::string tail = pattern.substr(at + placeholder.size());
    for (std::size_t n = count + 1;; ++n) {
        const std::string name = head + std::to_string(n) + tail;
        if (!Exists(projectPath + name))
            return name;
    }
}

// The project folder numbered `n` in `folder`, whose path is never read as
// a format.
QString NumberedProjectPath(const std::string& folder, int n)
{
    // Only the project name is formatted; the folder is prepended afterwards, so a '%' in it is
    // never filled. Folder "/rec/" and n 2 give "/rec/PindrelProject2.zpnproj/".
    return Q(folder) + Q(Project::ProjectName).arg(n);
}

} // namespace

std::string Project::GenerateProjectPath(const std::string& folder, int start)
{
    return FirstFreePath([&folder](int n) { return NumberedProjectPath(folder, n); }, start);
}

bool Project::MakeProjectFolder(const std::string& path)
{
    const QString folder = WithoutTrailingSeparator(Q(path));
    // Encoded to the file system's byte form, since ::mkdir takes a native path.
    const QByteArray native = QFile::encodeName(folder);
    // The parent chain is made first; its result is not checked, since a missing parent shows up
    // as mkdir's own failure.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // mkdir either makes the folder or fails because something is there:
    // an existing folder is never reused, let alone deleted.
    return ::mkdir(native.constData(), 0777) == 0;
}

boost::shared_ptr<IProject> Project::CreateProject(const std::string& path)
{
    LOG(INFO) << "try create project '" << path << "'";
    if (!MakeProjectFolder(path)) {
        // Taken straight after the failed mkdir, before logging can change errno.
        const int error = errno;
        LOG(ERROR) << "can not create project path '" << path << "': " << std::strerror(error);
        // An existing name gets its own message; any other errno gets the generic one.
        if (error == EEXIST)
            Fail("Project file with path " + path + " exists already!");
        Fail("Could not create project file with path " + path + "!");
    }
    LOG(INFO) << "project '" << path << "' created success";
    return OpenProject(path);
}

boost::shared_ptr<IProject> Project::CreateNextProject(const std::string& folder)
{
    // Example: with PindrelProject1 and PindrelProject2 present the loop makes PindrelProject3.
    for (int n = 1;; ++n) {
        const std::string path = U(NumberedProjectPath(folder, n));
        if (Exists(path))
            continue;
        if (MakeProjectFolder(path)) {
            LOG(INFO) << "project '" << path << "' created success";
            return OpenProject(path);
        }
        // Taken since the look-up (by another recorder, say): the next number.
        const int error = errno;
        if (error == EEXIST)
            continue;
        LOG(ERROR) << "can not create project path '" << path << "': " << std::strerror(error);
        Fail("Could not create project file with path " + path + "!");
    }
}

boost::shared_ptr<IProject> Project::OpenProject(const std::string& path)
{
    LOG(INFO) << "try open project '" << path << "'";
    // The folder must exist; the constructor then reads its settings file or writes a new one into
    // it.
    if (!Exists(path)) {
        LOG(INFO) << "project not exists '" << path << "'";
        Fail("Project file " + path + " doesn't exists!");
    }
    // Should the constructor throw (an unreadable settings file), the exception reaches the caller
    // and nothing is logged as opened.
    boost::shared_ptr<IProject> project(new Project(path));
    LOG(INFO) << "project '" << path << "' opened success";
    return project;
}

void Project::RemoveProjectsInDirectory(const std::string& folder)
{
    LOG(INFO) << "delete all projects in '" << folder << "'";
    QDir dir(Q(folder));
    // Only entries named "*.zpnproj" that are folders, or links to folders, are taken.
    dir.setNameFilters(QStringList() << QString("*") + Q(ProjectExtention));
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        // A link is removed as a link, so the folder it points to is left alone.
        if (e.isSymLink())
            QFile::remove(e.absoluteFilePath());
        else
            RecursiveDeleteDirectory(e.absoluteFilePath());
    }
}

bool Project::IsRecordingProject(const std::string& path)
{
    const QString folder = WithoutTrailingSeparator(Q(path));
    // Needs a folder holding a settings file and at least one listed video source that is a
    // regular file; an audio-only project answers false.
    if (path.empty() || !QFileInfo(folder).isDir())
        return false;
    const QDir dir(folder);
    if (!QFileInfo(dir.filePath(Q(ProjectSettingsFileNameZPNPROJ))).isFile() &&
        !QFileInfo(dir.filePath(Q(ProjectSettingsFileNameJSON))).isFile())
        return false;
    try {
        // With a settings file present, reading writes nothing.
        const Project project(U(folder) + "/");
        for (const Zolvex::Core::Property& source : project.GetVideoSources()) {
            const QFileInfo recording(dir.filePath(Q(source.GetString())));
            // A link named as a source does not count as a recording.
            if (recording.isFile() && !recording.isSymLink())
                return true;
        }
    } catch (const std::exception& e) {
        LOG(WARNING) << "not a readable project '" << path << "': " << e.what();
    }
    return false;
}

Project::Project(const std::string& path)
    // Every name is appended to the path, so it must end with a separator.
    : m_path(!path.empty() && path.back() != '/' ? path + "/" : path)
    , m_root(ProjectKeys::KEY_PROJECT)
{
    const std::string binary = m_path + ProjectSettingsFileNameZPNPROJ;
    const std::string json = m_path + ProjectSettingsFileNameJSON;
    // The binary file wins when both exist, and every write goes to it, so after the first write
    // the JSON file is no longer read.
    if (QFileInfo(Q(binary)).isFile()) {
        ParseProjectFile(binary);
    } else if (QFileInfo(Q(json)).isFile()) {
        ParseProjectFile(json);
    } else {
        // A folder without any settings file gets a fresh tree, stamped with the time of day only,
        // and it is written at once.
        Zolvex::Core::Property info(ProjectKeys::KEY_PROJECTINFO);
        info.SetChildT<std::string>(ProjectKeys::KEY_CREATION_TIME,
                                    U(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))));
        m_root.Add(info);
        m_root.Add(Zolvex::Core::Property(ProjectKeys::KEY_VIDEOFILES));
        m_root.Add(Zolvex::Core::Property(ProjectKeys::KEY_AUDIOFILES));
        WriteProjectSettingsToFile();
    }
}

void Project::ParseProjectFile(const std::string& file)
{
    try {
        Zolvex::Core::IDataInputPtr input = Zolvex::Core::DataInputFile::Create(Zolvex::ioPath(file));
        // Read into m_root, whose name already is the root key; only Zolvex::Exception is turned
        // into a Fail here.
        Zolvex::Core::PropertySerializer::Deserialize(m_root, input, false);
    } catch (const Zolvex::Exception& e) {
        LOG(ERROR) << "can not read project file '" << file << "': " << Zolvex::GetDescription(e);
        Fail("Could not read project file " + file + ": " + Zolvex::GetDescription(e));
    }
    // Lists must be groups: their entries are the recording files.
    for (const std::string& key : {ProjectKeys::KEY_VIDEOFILES, ProjectKeys::KEY_AUDIOFILES}) {
        const auto it = m_root.FindChild(key);
        if (it != m_root.end() && !it->IsNode())
            Fail("Could not read project file " + file + ": '" + key + "' is not a group");
    }
}

void Project::WriteProjectSettingsToFile()
{
    // Written beside and renamed over the old file, so a failed write never
    // leaves the project without its list of recordings.
    const std::string target = m_path + ProjectSettingsFileNameZPNPROJ;
    // The ".part" name is also accepted as the recorder's own by IsOwnFile, so a leftover copy is
    // deleted with the project.
    const std::string temporary = target + ".part";
    try {
        Zolvex::Core::IDataOutputPtr output = Zolvex::Core::DataOutputFile::Create(Zolvex::ioPath(temporary));
        Zolvex::Core::PropertySerializer::Serialize(m_root, output, false);
    } catch (const Zolvex::Exception& e) {
        // The partial copy is removed so it never lingers beside the real file.
        std::remove(temporary.c_str());
        LOG(ERROR) << "can not write project file '" << target << "': " << Zolvex::GetDescription(e);
        Fail("Could not write project file " + target + ": " + Zolvex::GetDescription(e));
    }
    // Only a completely written copy replaces the target.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        LOG(ERROR) << "can not write project file '" << target << "'";
        Fail("Could not write project file " + target + "!");
    }
}

Zolvex::Core::Property Project::Group(const std::string& key) const
{
    const auto it = m_root.FindChild(key);
    // Returns a copy; a missing group yields an empty one named `key`, so callers can always
    // iterate.
    return it != m_root.end() ? *it : Zolvex::Core::Property(key);
}

Zolvex::Core::Property Project::GetVideoSources() const
{
    return Group(ProjectKeys::KEY_VIDEOFILES);
}

Zolvex::Core::Property Project::GetAudioSources() const
{
    return Group(ProjectKeys::KEY_AUDIOFILES);
}

Zolvex::Core::Property Project::GetProjectInfo() const
{
    return Group(ProjectKeys::KEY_PROJECTINFO);
}

std::string Project::GetProjectPath() const
{
    return m_path;
}

std::string Project::GenerateVideoSourcePath(const std::string& extension) const
{
    // The extension is checked as part of a name, so one holding a slash or NUL is refused.
    CheckFileName("x." + extension, "extension");
    std::string pattern = VideoSourceFileName;
    pattern.replace(pattern.find("%1"), 2, extension);
    // Example: extension "zrec" with one listed video gives "video_2.zrec", or a higher number if
    // that file exists.
    return GenerateSourcePath(m_path, pattern, "%2", GetVideoSources().Count());
}

std::string Project::GenerateAudioSourcePath() const
{
    return GenerateSourcePath(m_path, AudioSourceFileName, "%1", GetAudioSources().Count());
}

void Project::AddSource(const std::string& key, const std::string& name)
{
    CheckFileName(name, "source name");
    // The name is both the child's key and its value, so adding the same name twice leaves the
    // list unchanged.
    m_root[key].SetChildT<std::string>(name, name);
    // A hand-off another copy wrote since this one was read is kept.
    if (IsHandedOver())
        m_root[ProjectKeys::KEY_PROJECTINFO].SetChildT<bool>(ProjectKeys::KEY_HANDED_OVER, true);
    // The whole in-memory tree is written, which is why a hand-off found on disk is copied into it
    // first.
    WriteProjectSettingsToFile();
}

void Project::AddVideoSourcePath(const std::string& name)
{
    AddSource(ProjectKeys::KEY_VIDEOFILES, name);
}

void Project::AddAudioSourcePath(const std::string& name)
{
    AddSource(ProjectKeys::KEY_AUDIOFILES, name);
}

std::string Project::GetMetaDataFilePath() const
{
    return m_path + MetaDataFileName;
}

bool Project::IsOwnFile(const QFileInfo& entry) const
{
    // Links and anything but regular files are never the recorder's own, so subfolders are kept.
    if (entry.isSymLink() || !entry.isFile())
        return false;
    const std::string name = U(entry.fileName());
    if (name == ProjectSettingsFileNameZPNPROJ || name == ProjectSettingsFileNameZPNPROJ + ".part" ||
        name == ProjectSettingsFileNameJSON || name == MetaDataFileName)
        return true;
    for (const std::string& key : {ProjectKeys::KEY_VIDEOFILES, ProjectKeys::KEY_AUDIOFILES}) {
        const Zolvex::Core::Property sources = Group(key);
        if (sources.FindChild(name) != sources.end())
            return true;
    }
    // A recording the capture engine wrote but could not list.
    static const QRegularExpression unlisted(QStringLiteral("^(video_[0-9]+\\.zrec|audio_[0-9]+\\.aac)$"));
    // Example: "video_12.zrec" and "audio_3.aac" match; "video_.zrec" and "video_1.mp4" do not.
    return unlisted.match(entry.fileName()).hasMatch();
}

void Project::DeleteProject()
{
    LOG(INFO) << "delete project '" << m_path << "'";
    const QString folder = WithoutTrailingSeparator(Q(m_path));
    const QFileInfo info(folder);
    // Only a real folder named with the project extension, in any case, is emptied; a link or
    // other path is left untouched.
    if (info.isSymLink() || !info.isDir() || !info.fileName().endsWith(Q(ProjectExtention), Qt::CaseInsensitive)) {
        LOG(ERROR) << "'" << m_path << "' is not a project folder; nothing deleted";
        return;
    }
    bool kept = false;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!IsOwnFile(entry)) {
            LOG(WARNING) << "kept '" << U(entry.absoluteFilePath()) << "': not made by the recorder";
            kept = true;
        } else if (!QFile::remove(entry.absoluteFilePath())) {
            LOG(ERROR) << "could not delete '" << U(entry.absoluteFilePath()) << "'";
            kept = true;
        }
    }
    // The folder goes only when every entry was removed; any kept file keeps it.
    if (!kept && !QDir().rmdir(folder))
        LOG(ERROR) << "project '" << m_path << "' could not be deleted completely";
}

bool Project::ReadSettingsFile(Zolvex::Core::Property& root) const
{
    // The binary file is tried first; the first present file decides, so an unreadable binary one
    // returns false without the JSON one being read.
    for (const std::string& name : {ProjectSettingsFileNameZPNPROJ, ProjectSettingsFileNameJSON}) {
        const std::string file = m_path + name;
        if (!QFileInfo(Q(file)).isFile())
            continue;
        try {
            Zolvex::Core::IDataInputPtr input = Zolvex::Core::DataInputFile::Create(Zolvex::ioPath(file));
            Zolvex::Core::PropertySerializer::Deserialize(root, input, false);
            return true;
        } catch (const Zolvex::Exception& e) {
            LOG(ERROR) << "can not read project file '" << file << "': " << Zolvex::GetDescription(e);
            return false;
        }
    }
    return false;
}

namespace {

bool HandedOverIn(const Zolvex::Core::Property& root)
{
    // No info group or no flag means never handed over.
    const Zolvex::Core::Property* info = root.ChildOrNull(ProjectKeys::KEY_PROJECTINFO);
    const Zolvex::Core::Property* handed = info ? info->ChildOrNull(ProjectKeys::KEY_HANDED_OVER) : nullptr;
    try {
        return handed && handed->GetBool();
    } catch (const std::exception& e) {
        // Unreadable counts as handed over: keeping a recording is the safe side.
        LOG(WARNING) << "unreadable '" << ProjectKeys::KEY_HANDED_OVER << "': " << e.what();
        // A flag that does not read as a bool counts as handed over, so the recording is not
        // treated as free to delete.
        return true;
    }
}

} // namespace

bool Project::IsHandedOver() const
{
    Zolvex::Core::Property root(ProjectKeys::KEY_PROJECT);
    // Read fresh so a hand-off written by another copy is seen; with no readable file on disk the
    // in-memory tree answers.
    return HandedOverIn(ReadSettingsFile(root) ? root : m_root);
}

bool Project::SetHandedOver(bool handed)
{
    LOG(INFO) << "project '" << m_path << "' handed to the editor: " << handed;
    // What another copy wrote stays; a folder deleted meanwhile is not made again.
    Zolvex::Core::Property root(ProjectKeys::KEY_PROJECT);
    // Starting from the disk's tree keeps another copy's writes; with no readable file nothing is
    // written, so a deleted folder gets no new settings file.
    if (!ReadSettingsFile(root)) {
        LOG(ERROR) << "no project file in '" << m_path << "' to keep the hand-off in";
        return false;
    }
    root[ProjectKeys::KEY_PROJECTINFO].SetChildT<bool>(ProjectKeys::KEY_HANDED_OVER, handed);
    // The tree is swapped in for the write and put back if the write fails, so m_root never holds
    // a flag that is not on disk.
    const Zolvex::Core::Property old = m_root;
    m_root = root;
    try {
        WriteProjectSettingsToFile();
    } catch (const std::exception& e) {
        LOG(ERROR) << "could not keep the hand-off in '" << m_path << "': " << e.what();
        m_root = old;
        return false;
    }
    return true;
}

namespace {

// Why the reading of `file` failed, from the error in flight: whether the
// failure tells what the file holds (no media a demuxer knows, no tracks, no
// file at all), or that the system would not let it be read (no access, an
// I/O error, no descriptors or memory left); anything that can't be told
// apart counts as the latter, so nothing is deleted on a guess.
Readability FailureOfCurrentException(const std::string& file)
{
    typedef Zolvex::Proc::ProcessingError PE;
    Readability r;
    r.verdict = Readability::NotRead;
    const std::string name = U(QFileInfo(Q(file)).fileName());
    try {
        // Rethrows the exception being handled, so this must only be called from inside a catch
        // block.
        throw;
    } catch (const Zolvex::Proc::ProcessingException& e) {
        const int* code = boost::get_error_info<PE::TagErrorCode>(e);
        const int* system = boost::get_error_info<PE::TagSystemError>(e);
        const int error = system ? *system : 0;
        // Example: ERROR_INPUT_CORRUPTED with no system error or ENOENT is NothingPlayable; the
        // same code with EACCES is NotRead with the system's message.
        if (code && *code == PE::ERROR_INPUT_CORRUPTED && (error == 0 || error == ENOENT)) {
            r.verdict = Readability::NothingPlayable;
            return r;
        }
        r.reason = error ? std::error_code(error, std::generic_category()).message()
                         : Zolvex::WithoutCallStack(Zolvex::GetDescription(e));
    } catch (const std::bad_alloc&) {
        r.reason = std::error_code(ENOMEM, std::generic_category()).message();
    } catch (const std::exception& e) {
        r.reason = Zolvex::WithoutCallStack(e.what());
    } catch (...) {
    }
    // Example: an error with no text on "video_1.zrec" gives "unknown error (video_1.zrec)".
    r.reason = (r.reason.empty() ? std::string("unknown error") : r.reason) + " (" + name + ")";
    return r;
}

} // namespace

Readability HoldsReadableMedia(const std::string& file, Zolvex::Proc::LengthReading reading,
                               const std::atomic<bool>* cancel)
{
    Readability r;
    try {
        const boost::intrusive_ptr<Zolvex::Proc::ISource> source =
            Zolvex::ClientAPI::OpenSource(file, reading, cancel);
        // Only video and audio streams are tried; the first one that yields a packet makes the
        // file Playable.
        for (int i = 0; i < source->GetStreamCount(); ++i) {
            const boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> stream = source->GetStream(i);
            const int type = stream->GetMediaType();
            if (type != Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO &&
                type != Zolvex::Proc::IStreamRaw::MEDIA_TYPE_AUDIO)
                continue;
            if (stream->ReadPacket()) {
                r.verdict = Readability::Playable;
                return r;
            }
        }
        // Reached with no stream giving a packet; the default-built result is returned.
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": nothing to read in '" << file << "'";
    } catch (...) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": '" << file
                  << "' cannot be read: " << boost::current_exception_diagnostic_information();
        // Every failure, including one from opening or from a stream, is sorted by
        // FailureOfCurrentException.
        r = FailureOfCurrentException(file);
    }
    return r;
}

Readability HoldsReadableRecording(const IProject& project, Zolvex::Proc::LengthReading reading,
                                   const std::atomic<bool>* cancel)
{
    // The project path ends with a separator, so each listed name is appended to it as is.
    const std::string folder = project.GetProjectPath();
    Readability found;
    for (const Zolvex::Core::Property& files : {project.GetVideoSources(), project.GetAudioSources()})
        for (const Zolvex::Core::Property& file : files) {
            // Checked before each file; a cancel gives NotRead with "canceled".
            if (cancel && cancel->load()) {
                found.verdict = Readability::NotRead;
                found.reason = "canceled";
                return found;
            }
            const Readability r = HoldsReadableMedia(folder + file.GetString(), reading, cancel);
            if (r.verdict == Readability::Playable) {
                found = r;
                // A Bounded reading stops at the first playable file; other readings go on through
                // every listed file.
                if (reading == Zolvex::Proc::LengthReading::Bounded)
                    return found;
            } else if (r.verdict == Readability::NotRead && found.verdict == Readability::NothingPlayable) {
                found = r;
            }
        }
    return found;
}

} // namespace Pindrel
} // namespace Zolvex
