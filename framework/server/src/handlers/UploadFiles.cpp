#include "UploadFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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

// The bytes of the regular files below Folder; what cannot be read counts as nothing.
std::uint64_t FolderBytes(const std::filesystem::path& Folder) {
    std::uint64_t Bytes = 0;
    std::error_code Error;
    for (std::filesystem::recursive_directory_iterator Entry(Folder, Error), End; !Error && Entry != End;
         Entry.increment(Error)) {
        std::error_code SizeError;
        if (Entry->is_regular_file(SizeError))
            if (std::uintmax_t Size = Entry->file_size(SizeError); !SizeError)
                Bytes += Size;
    }
    return Bytes;
}

} // namespace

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
                                        std::string_view Data, std::uint64_t Quota) {
    std::string Name = UploadFileName(ClientFileName);
    if (Name.empty())
        throw EUploadError("The file name \"" + std::string(ClientFileName) + "\" is not accepted");
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    if (Error)
        throw EUploadError("Cannot create the upload folder " + Folder.string() + ": " + Error.message());
    static std::mutex Storing;
    std::unique_lock<std::mutex> Turn(Storing, std::defer_lock);
    if (Quota > 0) {
        Turn.lock();
        if (Data.size() > Quota || FolderBytes(Folder) > Quota - Data.size())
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
        return Path;
    }
    throw EUploadError("No free file name for \"" + Name + "\" in " + Folder.string());
}

} // namespace ombrel
