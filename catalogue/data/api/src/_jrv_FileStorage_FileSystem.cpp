/*
 * Keeps stored files in a folder on the local disk, configured as an absolute path or relative to
 * the catalogue root. A root folder must be set, by import or by Initialize, before files can be
 * reached. Downloads, uploads and clearing pass their storage path through ResolvePath, which
 * refuses paths that would leave the root. Download links carry an expiry and a signature made
 * with a key that belongs to this object. Failures are reported as EActionFailed.
 */
#include <ombrel/api/_jrv_FileStorage_FileSystem.h>

#include <filesystem>
#include <system_error>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_Signature.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace fs = std::filesystem;

namespace {

// True when Path is relative and none of its parts is "..".
bool StaysInside(std::string_view Path) {
    if (Path.starts_with('/'))
        return false;
    while (!Path.empty()) {
        std::size_t Slash = Path.find('/');
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes. Without a further
        // slash, substr takes the rest of the path as the last part.
        if (Path.substr(0, Slash) == "..")
            return false;
        if (Slash == std::string_view::npos)
            break;
        Path.remove_prefix(Slash + 1);
    }
    return true;
}

} // namespace

// The key is new for each object and is not exported, so a link can only be verified with the key
// of the object that signed it.
TFileStorage_FileSystem::TFileStorage_FileSystem() : FSecretKey(GUIDToString(GenerateGUID())) {}

void TFileStorage_FileSystem::ExportToIni(TIniText& Ini, std::string_view Section) {
    Ini.WriteString(Section, "FileStorageType", "FileSystem");
    Ini.WriteString(Section, "RootFolder", FRootFolder);
}

void TFileStorage_FileSystem::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    SetRootFolder(Ini.ReadString(Section, "RootFolder", ""));
}

// FRootFolder keeps the text for export; FRootFullPath is the one used on disk. An empty folder
// leaves both empty, which ResolvePath and TestConnection treat as not configured.
void TFileStorage_FileSystem::SetRootFolder(std::string_view Folder) {
    FRootFolder.assign(Folder);
    if (!Folder.empty() && !fs::path(Folder).is_absolute())
        FRootFullPath = JoinPaths(Catalog().GetProperty_RootDirectory(), Folder, "/");
    else
        FRootFullPath = FRootFolder;
}

// Failure is the message for both a missing root and a refused path. An empty Path passes this
// check, which is why clearing and uploading turn it away beforehand.
std::string TFileStorage_FileSystem::ResolvePath(std::string_view Path, std::string_view Failure) const {
    if (FRootFullPath.empty() || !StaysInside(Path))
        throw EActionFailed(std::string(Failure));
    return JoinPaths(FRootFullPath, Path, "/");
}

void TFileStorage_FileSystem::TestConnection() {
    if (FRootFullPath.empty())
        throw EActionFailed("File storage folder not specified.");
    std::error_code Error;
    if (!fs::is_directory(FRootFullPath, Error))
        throw EActionFailed("File storage folder does not exist.");
}

void TFileStorage_FileSystem::Initialize() {
    if (FRootFolder.empty())
        SetRootFolder("Data/Files");
    bool Made = false;
    std::string Reason;
    try {
        std::error_code Error;
        fs::create_directories(FRootFullPath, Error);
        // create_directories also returns false when the folder was already there, so success is
        // judged by Error and by the folder itself.
        Made = !Error && fs::is_directory(FRootFullPath, Error);
    } catch (const std::exception& E) {
        Reason = "\n" + ExceptionMessage(E);
    }
    if (!Made)
        throw EActionFailed("Failed to create folder " + FRootFullPath + Reason);
}

std::string TFileStorage_FileSystem::GetFileDownloadURL(std::string_view Path, std::string_view RequestDomain) {
    constexpr std::string_view cMissing = "File does not exist.";
    std::error_code Error;
    // A refused path and a missing file give the same message, so the caller can't tell them
    // apart.
    if (!fs::is_regular_file(ResolvePath(Path, cMissing), Error))
        throw EActionFailed(std::string(cMissing));
    std::string EncodedPath = EncodeURL(Path);
    std::string Expires = DownloadURLExpires();
    // The signature covers the encoded path and the expiry exactly as they appear in the link, so
    // changing either makes it mismatch. Base64 may contain "+", "/" and "=", which need encoding
    // in a query.
    std::string Signature = EncodeURLStrict(HMAC_SHA1_Base64(FSecretKey, EncodedPath + Expires));
    return JoinPaths(RequestDomain, EncodedPath, "/") + "?server=fs&expire=" + Expires + "&signature=" + Signature;
}

void TFileStorage_FileSystem::ClearFolder(std::string_view Path) {
    constexpr std::string_view cFailed = "Failed to clear folder.";
    if (Path.empty())
        throw EActionFailed(std::string());
    const std::string FullPath = ResolvePath(Path, cFailed);
    std::error_code Error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present. A folder that does not exist is already clear and is no error.
    if (fs::exists(fs::symlink_status(FullPath, Error)) && !DeleteFolderRecursive(FullPath))
        throw EActionFailed(std::string(cFailed));
}

void TFileStorage_FileSystem::UploadFolder(std::string_view Path, std::string_view SourceFolder) {
    constexpr std::string_view cFailed = "Failed to copy files.";
    if (Path.empty())
        throw EActionFailed(std::string());
    const std::string FullPath = ResolvePath(Path, cFailed);
    bool Copied = false;
    try {
        std::error_code Error;
        // The target folder is made first, with any parents. Nothing is cleared here, so a caller
        // that wants only the new files has to call ClearFolder before.
        fs::create_directories(FullPath, Error);
        Copied = !Error && CopyFolder(SourceFolder, FullPath);
    } catch (const std::exception& E) {
        throw EActionFailed(ExceptionMessage(E));
    }
    if (!Copied)
        throw EActionFailed(std::string(cFailed));
}

void TFileStorage_FileSystem::UploadFile(std::string_view Path, std::string_view SourceFile) {
    constexpr std::string_view cFailed = "Failed to copy file.";
    if (Path.empty())
        throw EActionFailed(std::string());
    const std::string FullPath = ResolvePath(Path, cFailed);
    // Error lives outside the try block so that the code after it can tell a failed folder from a
    // failed copy.
    std::error_code Error;
    bool Copied = false;
    try {
        fs::create_directories(fs::path(FullPath).parent_path(), Error);
        Copied = !Error && CopyFileTo(SourceFile, FullPath);
    } catch (const std::exception& E) {
        throw EActionFailed(ExceptionMessage(E));
    }
    if (Error)
        throw EActionFailed("Failed to create directories");
    if (!Copied)
        throw EActionFailed(std::string(cFailed));
}

} // namespace ombrel
