// Files by UTF-8 name and the file stream.

#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/SystemExceptions.h>
#include "WideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ombrel {

namespace {

// The full name of a file for messages: the absolute path of its folder and the name.
std::string ExpandFileName(std::string_view FileName) {
    std::string Name(FileName);
    if (!Name.empty() && Name[0] == '/')
        return Name;
    char Cwd[PATH_MAX];
    // When the current folder cannot be read, the message just shows the name as given.
    if (!getcwd(Cwd, sizeof Cwd))
        return Name;
    return std::string(Cwd) + "/" + Name;
}

} // namespace

int WideFileCreate(std::string_view FileName, std::uint32_t) {
    // The process umask takes bits away from 0666.
    return open(std::string(FileName).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int WideFileOpen(std::string_view FileName, std::uint32_t Mode) {
    static constexpr int Access[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // For example 0x0042 gives access 2, O_RDWR, and sharing 4.
    std::uint32_t AccessIndex = Mode & 3;
    std::uint32_t Share = (Mode >> 4) & 0xF;
    if (AccessIndex > 2 || Share > 4)
        return INVALID_HANDLE_VALUE;
    return open(std::string(FileName).c_str(), Access[AccessIndex] | O_CLOEXEC);
}

TWideFileStream::TWideFileStream(std::string_view AFileName, std::uint16_t Mode, std::uint32_t Rights)
    : FFileName(AFileName) {
    // WideFileOpen can refuse a mode without any system call; errno then stays 0, which selects
    // the "Invalid file mode" text below.
    errno = 0;
    // fmCreate is compared as a whole value; its low bits would read as access 3, which
    // WideFileOpen rejects.
    FHandle = Mode == fmCreate ? WideFileCreate(AFileName, Rights) : WideFileOpen(AFileName, Mode);
    if (FHandle >= 0)
        return;
    // The text is taken before ExpandFileName runs, because getcwd may change errno.
    std::string SystemText = errno ? std::strerror(errno) : "Invalid file mode";
    if (Mode == fmCreate)
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {ExpandFileName(AFileName), SystemText}));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {ExpandFileName(AFileName), SystemText}));
}

TWideFileStream::~TWideFileStream() {
    if (FHandle >= 0)
        close(FHandle);
}

// One read call: it may return fewer bytes than asked, and 0 means the end of the file.
std::int64_t TWideFileStream::Read(void* Buffer, std::size_t Count) { return read(FHandle, Buffer, Count); }

std::int64_t TWideFileStream::Write(const void* Buffer, std::size_t Count) {
    const char* P = static_cast<const char*>(Buffer);
    std::size_t Done = 0;
    // write may accept only part of the data, so the loop goes on from Done. An interrupted call
    // is repeated; another error gives -1 even though earlier bytes may already be in the file.
    while (Done < Count) {
        ssize_t N = write(FHandle, P + Done, Count - Done);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        Done += static_cast<std::size_t>(N);
    }
    return static_cast<std::int64_t>(Done);
}

std::int64_t TWideFileStream::Seek(std::int64_t Offset, int Origin) { return lseek(FHandle, Offset, Origin); }

std::int64_t TWideFileStream::Size() const {
    struct stat St {};
    return fstat(FHandle, &St) == 0 ? St.st_size : -1;
}

void SaveToWideFile(std::string_view Data, std::string_view FileName) {
    TWideFileStream Stream(FileName, fmCreate);
    // The file was truncated on opening, so a failure here leaves it with partial content.
    if (Stream.Write(Data.data(), Data.size()) != static_cast<std::int64_t>(Data.size()))
        throw EInOutError(std::strerror(errno), errno);
}

} // namespace ombrel
