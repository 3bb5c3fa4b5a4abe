// A second directory entry for a file, under a fresh name in the temporary
// folder, kept while the object lives: the data stays reachable when the
// project folder goes or the file is moved.
#pragma once

#include <string>

namespace Zolvex {
namespace Pindrel {

class TemporaryHardLink
{
public:
    // An empty path makes no link.
    explicit TemporaryHardLink(const std::string& sourcePath);
    // Removes the link; never the source file.
    ~TemporaryHardLink();

    TemporaryHardLink(const TemporaryHardLink&) = delete;
    TemporaryHardLink& operator=(const TemporaryHardLink&) = delete;

    // Drops the current link first, then links the new file.
    void Reset(const std::string& sourcePath);

    const std::string& GetOriginalFilePath() const { return m_sourcePath; }
    // Empty when no link exists (no file, or the temporary folder lies on
    // another volume).
    const std::string& GetLinkedFilePath() const { return m_linkedPath; }
    // The source while it exists, else the link while it exists, else empty.
    std::string GetExistFilePath() const;

    static void UnlinkFilePath(const std::string& path);
    static std::string CreateLinkToFile(const std::string& path);
    static bool exists(const std::string& path);

private:
    std::string m_sourcePath;
    std::string m_linkedPath;
};

} // namespace Pindrel
} // namespace Zolvex
