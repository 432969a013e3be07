#include <ombrel/api/_jrv_FileStorage_FileSystem.h>

#include <filesystem>
#include <system_error>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/Voziz.h>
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
        if (Path.substr(0, Slash) == "..")
            return false;
        if (Slash == std::string_view::npos)
            break;
        Path.remove_prefix(Slash + 1);
    }
    return true;
}

} // namespace

TFileStorage_FileSystem::TFileStorage_FileSystem() : FSecretKey(GUIDToString(GenerateGUID())) {}

void TFileStorage_FileSystem::ExportToIni(TIniText& Ini, std::string_view Section) {
    Ini.WriteString(Section, "FileStorageType", "FileSystem");
    Ini.WriteString(Section, "RootFolder", FRootFolder);
}

void TFileStorage_FileSystem::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    SetRootFolder(Ini.ReadString(Section, "RootFolder", ""));
}

void TFileStorage_FileSystem::SetRootFolder(std::string_view Folder) {
    FRootFolder.assign(Folder);
    if (!Folder.empty() && !fs::path(Folder).is_absolute())
        FRootFullPath = JoinPaths(Catalog().GetProperty_RootDirectory(), Folder, "/");
    else
        FRootFullPath = FRootFolder;
}

bool TFileStorage_FileSystem::ResolvePath(std::string_view Path, std::string& FullPath) const {
    if (FRootFullPath.empty() || !StaysInside(Path))
        return false;
    FullPath = JoinPaths(FRootFullPath, Path, "/");
    return true;
}

void TFileStorage_FileSystem::TestConnection(JRV_Result& Result) {
    Result.SetError();
    std::error_code Error;
    if (FRootFullPath.empty())
        Result.SetError("File storage folder not specified.");
    else if (fs::is_directory(FRootFullPath, Error))
        Result.Success = 1;
    else
        Result.SetError("File storage folder does not exist.");
}

void TFileStorage_FileSystem::Initialize(JRV_Result& Result) {
    Result.SetError();
    if (FRootFolder.empty())
        SetRootFolder("Data/Files");
    try {
        std::error_code Error;
        fs::create_directories(FRootFullPath, Error);
        if (Error || !fs::is_directory(FRootFullPath, Error)) {
            Result.SetError("Failed to create folder " + FRootFullPath);
            return;
        }
        Result.Success = 1;
    } catch (const std::exception& E) {
        Result.SetError("Failed to create folder " + FRootFullPath + "\n" + ExceptionMessage(E));
    }
}

void TFileStorage_FileSystem::GetFileDownloadURL(std::string_view Path, std::string_view RequestDomain,
                                                 JRV_URLResult& Result) {
    Result.SetError();
    std::string FullPath;
    std::error_code Error;
    if (!ResolvePath(Path, FullPath) || !fs::is_regular_file(FullPath, Error)) {
        Result.SetError("File does not exist.");
        return;
    }
    std::string EncodedPath = EncodeURL(Path);
    std::string Expires = DownloadURLExpires();
    std::string Signature = EncodeURLStrict(HMAC_SHA1_Base64(FSecretKey, EncodedPath + Expires));
    Result.URL =
        JoinPaths(RequestDomain, EncodedPath, "/") + "?server=fs&expire=" + Expires + "&signature=" + Signature;
    Result.Success = 1;
}

void TFileStorage_FileSystem::ClearFolder(std::string_view Path, JRV_Result& Result) {
    Result.SetError();
    if (Path.empty())
        return;
    std::string FullPath;
    if (!ResolvePath(Path, FullPath)) {
        Result.SetError("Failed to clear folder.");
        return;
    }
    std::error_code Error;
    if (!fs::exists(fs::symlink_status(FullPath, Error))) {
        Result.Success = 1;
        return;
    }
    if (DeleteFolderRecursive(FullPath))
        Result.Success = 1;
    else
        Result.SetError("Failed to clear folder.");
}

void TFileStorage_FileSystem::UploadFolder(std::string_view Path, std::string_view SourceFolder, JRV_Result& Result) {
    Result.SetError();
    if (Path.empty())
        return;
    try {
        std::string FullPath;
        bool Copied = ResolvePath(Path, FullPath);
        if (Copied) {
            std::error_code Error;
            fs::create_directories(FullPath, Error);
            Copied = !Error && CopyFolder(SourceFolder, FullPath);
        }
        if (Copied)
            Result.Success = 1;
        else
            Result.SetError("Failed to copy files.");
    } catch (const std::exception& E) {
        Result.SetError(ExceptionMessage(E));
    }
}

void TFileStorage_FileSystem::UploadFile(std::string_view Path, std::string_view SourceFile, JRV_Result& Result) {
    Result.SetError();
    if (Path.empty())
        return;
    try {
        std::string FullPath;
        if (!ResolvePath(Path, FullPath)) {
            Result.SetError("Failed to copy file.");
            return;
        }
        std::error_code Error;
        fs::create_directories(fs::path(FullPath).parent_path(), Error);
        if (Error) {
            Result.SetError("Failed to create directories");
            return;
        }
        if (CopyFileTo(SourceFile, FullPath))
            Result.Success = 1;
        else
            Result.SetError("Failed to copy file.");
    } catch (const std::exception& E) {
        Result.SetError(ExceptionMessage(E));
    }
}

} // namespace ombrel
