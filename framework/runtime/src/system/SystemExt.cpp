// Paths, folders, file times and memory-mapped reading.

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/SystemExt.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ombrel {

namespace {

// Splits, joins and resolves path texts, and wraps the POSIX calls that test, create, delete, date
// and map files. The Extract functions work on the text alone and never look at the disk; the
// functions that do reach the system copy the name into a std::string first, because a string_view
// need not end in a zero byte. ForceDirectories builds on ExtractFileDir, FolderExists and
// CreateFolder, climbing to the parent before it creates anything. MapFileIntoMemory and
// UnmapFileFromMemory form a pair: the handle, size and pointer filled in by the first are what
// the second needs to release everything.
std::string Slashes(std::string_view P) {
    std::string Out(P);
    std::replace(Out.begin(), Out.end(), '\\', '/');
    return Out;
}

bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

std::string JoinPath(std::string_view Base, std::string_view Rest) {
    std::string Out(Base);
    if (!Out.empty() && Out.back() != PathDelim)
        Out += PathDelim;
    Out += Rest;
    return Out;
}

// 1 January 1970 as a date-time value.
constexpr double UnixEpochDays = 25569.0;

} // namespace

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
    // Looking for a dot or a slash at once keeps the search inside the last name: "a.b/c" with
    // ".txt" stops at the slash and becomes "a.b/c.txt". Extension brings its own dot, and an
    // empty one strips the old extension.
    std::size_t Dot = FileName.find_last_of("./");
    if (Dot == std::string_view::npos || FileName[Dot] != '.')
        Dot = FileName.size();
    return std::string(FileName.substr(0, Dot)) + std::string(Extension);
}

std::string ExtractFileDir(std::string_view FileName) {
    std::size_t Slash = FileName.rfind(PathDelim);
    if (Slash == std::string_view::npos)
        return {};
    // A separator at position 0 is kept, so "/a" gives "/" and not an empty text, which would mean
    // the current folder.
    return std::string(FileName.substr(0, Slash == 0 ? 1 : Slash));
}

std::string ExtractFilePath(std::string_view FileName) {
    std::size_t Slash = FileName.rfind(PathDelim);
    return Slash == std::string_view::npos ? std::string() : std::string(FileName.substr(0, Slash + 1));
}

std::string ExtractFileName(std::string_view FileName) {
    std::size_t Slash = FileName.rfind(PathDelim);
    return std::string(Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1));
}

std::string ExtractFileExt(std::string_view FileName) {
    // As in ChangeFileExt, a slash found first means the name has no extension. The result
    // includes the dot.
    std::size_t Dot = FileName.find_last_of("./");
    if (Dot == std::string_view::npos || FileName[Dot] != '.')
        return {};
    return std::string(FileName.substr(Dot));
}

std::string ExtractFileDrive(std::string_view) { return {}; }

std::string ExtractRelativePath(std::string_view BaseName, std::string_view DestName) {
    std::string BasePath = ExtractFilePath(BaseName);
    std::string DestPath = ExtractFilePath(DestName);
    // Length of the common leading folders, up to and including a separator.
    std::size_t Common = 0;
    // Common moves only when a separator matches, so half-equal folder names do not count. Base
    // "/a/bc/x" and destination "/a/bd/y" agree up to the "b", but Common stays 3; one base folder
    // is left, giving "../" and then "bd/y".
    for (std::size_t I = 0; I < BasePath.size() && I < DestPath.size() && BasePath[I] == DestPath[I]; ++I) {
        if (BasePath[I] == PathDelim)
            Common = I + 1;
    }
    std::string Out;
    for (std::size_t I = Common; I < BasePath.size(); ++I) {
        if (BasePath[I] == PathDelim)
            Out += "../";
    }
    Out += DestName.substr(Common);
    return Out;
}

std::string ExtractFileNameWithoutExt(std::string_view FileName) {
    std::string Name = ExtractFileName(FileName);
    std::size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

std::string IncludeTrailingPathDelimiter(std::string_view S) {
    std::string Out(S);
    if (Out.empty() || Out.back() != PathDelim)
        Out += PathDelim;
    return Out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view S) {
    std::string Out(S);
    if (!Out.empty() && Out.back() == PathDelim)
        Out.pop_back();
    return Out;
}

bool FileExists(std::string_view FileName) {
    struct stat St {};
    // Whatever is not a folder counts, devices and sockets included. stat follows symbolic links,
    // so a link to nothing gives false.
    return stat(std::string(FileName).c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

bool FolderExists(std::string_view APath) {
    struct stat St {};
    return stat(std::string(APath).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Creates one level only, and also gives false when the folder is already there.
bool CreateFolder(std::string_view APath) { return mkdir(std::string(APath).c_str(), 0777) == 0; }

bool DeleteFolder(std::string_view APath) { return rmdir(std::string(APath).c_str()) == 0; }

bool DeleteFile(std::string_view FileName) { return unlink(std::string(FileName).c_str()) == 0; }

bool PathIsRelative(std::string_view P) { return P.empty() || (P[0] != '/' && P[0] != '\\'); }

std::string ConvertPathToAbsolute(std::string_view Base, std::string_view Path) {
    if (Path.empty())
        return std::string(Base);
    std::string Rest = Slashes(Path);
    if (!PathIsRelative(Rest))
        return Rest;
    std::string B = Slashes(Base);
    if (StartsWith(Rest, "./"))
        return JoinPath(B, std::string_view(Rest).substr(2));
    if (!StartsWith(Rest, "../"))
        return JoinPath(B, Rest);
    // With the separator left on, the first ExtractFileDir would only strip it: "/a/b/" would
    // become "/a/b" instead of "/a".
    if (B.size() > 1 && B.back() == PathDelim)
        B.pop_back();
    std::string_view Tail = Rest;
    // Each leading "../" takes one folder off the base: "/a/b" with "../c" gives "/a/c". At "/"
    // the base stays "/", since ExtractFileDir returns the root for itself.
    while (StartsWith(Tail, "../")) {
        Tail.remove_prefix(3);
        B = ExtractFileDir(B);
    }
    if (B.size() > 1 && B.back() == PathDelim)
        B.pop_back();
    return JoinPath(B, Tail);
}

bool ForceDirectories(std::string_view Dir) {
    if (Dir.empty())
        throw EInOutError("Cannot create empty directory", 3);
    std::string Name(Dir);
    // Otherwise the parent of "a/b/" would be "a/b"; the recursion would create it, and the final
    // mkdir would then fail because the folder exists.
    if (Name.back() == PathDelim)
        Name.pop_back();
    if (Name.empty() || FolderExists(Name))
        return true;
    std::string Parent = ExtractFileDir(Name);
    if (Parent == Name)
        return true;
    // An empty parent means a plain name in the current folder. If the parent cannot be made,
    // mkdir is not tried.
    return (Parent.empty() || ForceDirectories(Parent)) && CreateFolder(Name);
}

TDateTime GetFileModificationTimestamp(std::string_view FileName) {
    struct stat St {};
    if (stat(std::string(FileName).c_str(), &St) != 0 || S_ISDIR(St.st_mode))
        return 0;
    // The nanoseconds are cut to whole milliseconds by integer division. 86400 seconds become
    // 86400000 ms, one day, so the result is 25570.0. The value is in UTC.
    double Ms = static_cast<double>(St.st_mtim.tv_sec) * 1000.0 + St.st_mtim.tv_nsec / 1000000;
    return UnixEpochDays + Ms / 86400000.0;
}

void MapFileIntoMemory(std::string_view FileName, int& FileHandle, std::size_t& MappedSize, const void*& FileBuf) {
    MappedSize = 0;
    FileBuf = nullptr;
    FileHandle = open(std::string(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat St {};
    // mmap refuses a length of zero, so an empty file returns here with a null FileBuf but an open
    // handle. UnmapFileFromMemory is therefore needed even when FileBuf is null.
    if (FileHandle < 0 || fstat(FileHandle, &St) != 0 || St.st_size <= 0)
        return;
    void* View = mmap(nullptr, static_cast<std::size_t>(St.st_size), PROT_READ, MAP_PRIVATE, FileHandle, 0);
    if (View == MAP_FAILED)
        return;
    MappedSize = static_cast<std::size_t>(St.st_size);
    FileBuf = View;
}

void UnmapFileFromMemory(int FileHandle, std::size_t MappedSize, const void* FileBuf) {
    // MappedSize must be the value MapFileIntoMemory gave, as munmap releases just the range it is
    // told.
    if (FileBuf)
        munmap(const_cast<void*>(FileBuf), MappedSize);
    if (FileHandle >= 0)
        close(FileHandle);
}

} // namespace ombrel
