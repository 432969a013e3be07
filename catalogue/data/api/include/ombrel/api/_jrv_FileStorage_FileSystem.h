#pragma once
// The file storage in a folder on disk: a repository path is a path below the root folder, and
// one that would leave it (absolute, or holding a ".." part) is refused with the operation's
// failure, as is every path while no root is set. Download addresses are signed with a key
// made anew, from a random GUID, for each storage object; the key is never stored or logged.
// Settings come from its INI section ("RootFolder"; a relative folder lies below the catalogue's
// root directory). One thread uses a storage at a time.

#include <string>

#include <ombrel/api/_jrv_FileStorage_Abstract.h>

namespace ombrel {

class TFileStorage_FileSystem : public TFileStorage_Abstract {
public:
    TFileStorage_FileSystem();

    void ExportToIni(TIniText& Ini, std::string_view Section) override;
    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    // Raises "File storage folder not specified." or "File storage folder does not exist.".
    void TestConnection() override;
    // Makes the root folder with its parents; with no root set, "Data/Files" below the
    // catalogue's root directory. Raises "Failed to create folder <path>".
    void Initialize() override;
    // Raises "File does not exist." for a path that names no file inside the root.
    std::string GetFileDownloadURL(std::string_view Path, std::string_view RequestDomain) override;
    // A folder that does not exist counts as cleared. Raises "Failed to clear folder.", and
    // with an empty text for an empty path.
    void ClearFolder(std::string_view Path) override;
    // Raises "Failed to copy files.", and with an empty text for an empty path.
    void UploadFolder(std::string_view Path, std::string_view SourceFolder) override;
    // Replaces an existing file. Raises "Failed to copy file." or "Failed to create
    // directories", and with an empty text for an empty path.
    void UploadFile(std::string_view Path, std::string_view SourceFile) override;

    // A non-empty relative folder is taken below the catalogue's root directory; others as
    // they are.
    void SetRootFolder(std::string_view Folder);
    const std::string& RootFolder() const { return FRootFolder; }
    const std::string& RootFullPath() const { return FRootFullPath; }

private:
    // The path on disk of a repository path; raises EActionFailed with Failure when the path
    // would leave the root or no root is set.
    std::string ResolvePath(std::string_view Path, std::string_view Failure) const;

    std::string FRootFullPath;
    std::string FRootFolder;
    std::string FSecretKey;
};

} // namespace ombrel
