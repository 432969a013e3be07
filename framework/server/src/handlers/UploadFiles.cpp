#include "UploadFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ombrel {

namespace {

constexpr int MaxNameTries = 10000;

// "name (n).ext" for n > 0; the extension is what follows the last dot.
std::string NumberedName(const std::string& Name, int Number) {
    if (Number == 0)
        return Name;
    std::size_t Dot = Name.rfind('.');
    std::string Suffix = " (" + std::to_string(Number) + ")";
    return Dot == std::string::npos ? Name + Suffix : Name.substr(0, Dot) + Suffix + Name.substr(Dot);
}

void WriteAll(int Fd, std::string_view Data, const std::filesystem::path& Path) {
    while (!Data.empty()) {
        ssize_t Written = ::write(Fd, Data.data(), Data.size());
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            int Error = errno;
            ::close(Fd);
            ::unlink(Path.c_str());
            throw EUploadError("Cannot write " + Path.string() + ": " + std::strerror(Error));
        }
        Data.remove_prefix(static_cast<std::size_t>(Written));
    }
}

// The allocation unit of the folder's file system.
std::uint64_t FolderBlockSize(const std::filesystem::path& Folder) {
    struct statvfs Info {};
    if (::statvfs(Folder.c_str(), &Info) == 0 && Info.f_frsize > 0)
        return Info.f_frsize;
    return 4096;
}

// What the upload folder holds, as its limits count it, and the folder as last seen: which one
// it is and when its entries last changed.
struct TFolderUse {
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Changed{};
    std::uint64_t BlockSize = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t Files = 0;
};

// Walks the regular files below Folder; what cannot be read counts as nothing.
TFolderUse WalkFolder(const std::filesystem::path& Folder, std::uint64_t BlockSize) {
    TFolderUse Use;
    Use.BlockSize = BlockSize;
    std::error_code Error;
    for (std::filesystem::recursive_directory_iterator Entry(Folder, Error), End; !Error && Entry != End;
         Entry.increment(Error)) {
        std::error_code SizeError;
        if (!Entry->is_regular_file(SizeError))
            continue;
        if (std::uintmax_t Size = Entry->file_size(SizeError); !SizeError) {
            Use.Bytes += DiskCharge(Size, BlockSize);
            ++Use.Files;
        }
    }
    return Use;
}

// The running use of each upload folder, guarded by Storing.
std::mutex Storing;
std::map<std::filesystem::path, TFolderUse>& FolderUses() {
    static std::map<std::filesystem::path, TFolderUse> Uses;
    return Uses;
}

struct stat FolderInfo(const std::filesystem::path& Folder) {
    struct stat Info {};
    if (::stat(Folder.c_str(), &Info) != 0)
        throw EUploadError("Cannot read the upload folder " + Folder.string() + ": " + std::strerror(errno));
    return Info;
}

void RememberFolder(TFolderUse& Use, const struct stat& Info) {
    Use.Device = Info.st_dev;
    Use.Inode = Info.st_ino;
    Use.Changed = Info.st_mtim;
}

// The use of Folder: counted at its first store, and again when the folder is another one or its
// entries changed since this process last stored (another process, a node sharing the folder or
// someone clearing it).
TFolderUse& FolderUse(const std::filesystem::path& Folder) {
    const struct stat Info = FolderInfo(Folder);
    TFolderUse& Use = FolderUses()[Folder];
    if (Use.BlockSize == 0 || Use.Device != Info.st_dev || Use.Inode != Info.st_ino ||
        Use.Changed.tv_sec != Info.st_mtim.tv_sec || Use.Changed.tv_nsec != Info.st_mtim.tv_nsec) {
        Use = WalkFolder(Folder, FolderBlockSize(Folder));
        RememberFolder(Use, Info);
    }
    return Use;
}

} // namespace

std::uint64_t DiskCharge(std::uint64_t Size, std::uint64_t BlockSize) {
    if (BlockSize == 0)
        return Size;
    std::uint64_t Blocks = Size / BlockSize + (Size % BlockSize != 0);
    return std::max<std::uint64_t>(Blocks, 1) * BlockSize;
}

std::string UploadFileName(std::string_view ClientFileName) {
    std::size_t Slash = ClientFileName.find_last_of("/\\");
    std::string_view Name = Slash == std::string_view::npos ? ClientFileName : ClientFileName.substr(Slash + 1);
    if (Name.empty() || Name.front() == '.')
        return {};
    for (unsigned char c : Name)
        if (c < 0x20 || c == 0x7F)
            return {};
    return std::string(Name);
}

std::filesystem::path StoreUploadedFile(const std::filesystem::path& Folder, std::string_view ClientFileName,
                                        std::string_view Data, const TUploadFolderLimits& Limits) {
    std::string Name = UploadFileName(ClientFileName);
    if (Name.empty())
        throw EUploadError("The file name \"" + std::string(ClientFileName) + "\" is not accepted");
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    if (Error)
        throw EUploadError("Cannot create the upload folder " + Folder.string() + ": " + Error.message());
    std::unique_lock<std::mutex> Turn(Storing, std::defer_lock);
    TFolderUse* Use = nullptr;
    std::uint64_t Charge = 0;
    if (Limits.Quota > 0 || Limits.MaxFiles > 0) {
        Turn.lock();
        Use = &FolderUse(Folder);
        Charge = DiskCharge(Data.size(), Use->BlockSize);
        if ((Limits.Quota > 0 && (Charge > Limits.Quota || Use->Bytes > Limits.Quota - Charge)) ||
            (Limits.MaxFiles > 0 && Use->Files >= Limits.MaxFiles))
            throw EUploadFolderFull();
    }
    for (int Number = 0; Number < MaxNameTries; ++Number) {
        std::filesystem::path Path = Folder / NumberedName(Name, Number);
        int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (Fd < 0 && errno == EEXIST)
            continue;
        if (Fd < 0)
            throw EUploadError("Cannot create " + Path.string() + ": " + std::strerror(errno));
        WriteAll(Fd, Data, Path);
        if (::close(Fd) != 0) {
            int CloseError = errno;
            ::unlink(Path.c_str());
            throw EUploadError("Cannot write " + Path.string() + ": " + std::strerror(CloseError));
        }
        if (Use) {
            Use->Bytes += Charge;
            ++Use->Files;
            // This store changed the folder's entries; a change by anyone else is seen next time.
            struct stat After {};
            if (::stat(Folder.c_str(), &After) == 0)
                RememberFolder(*Use, After);
            else
                Use->BlockSize = 0;
        }
        return Path;
    }
    throw EUploadError("No free file name for \"" + Name + "\" in " + Folder.string());
}

} // namespace ombrel
