#pragma once
// Files opened by UTF-8 name with the framework's access and sharing modes, and the file
// stream built on them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/Exception.h>

namespace ombrel {

constexpr int INVALID_HANDLE_VALUE = -1;

// Mode bits: access in bits 0 and 1, sharing in bits 4 to 7; fmCreate creates or truncates.
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
constexpr std::uint16_t fmCreate = 0xFFFF;

// Creates or truncates the file for reading and writing (Rights is not used).
int WideFileCreate(std::string_view FileName, std::uint32_t Rights = 0);
// Opens an existing file; an access value above 2 or a sharing value above 4 gives
// INVALID_HANDLE_VALUE without opening anything. Sharing has no effect on this platform.
int WideFileOpen(std::string_view FileName, std::uint32_t Mode);

class EFCreateError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EFCreateError"; }
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// A file stream over a file named in UTF-8. A file that cannot be created or opened raises
// EFCreateError 'Cannot create file "<full name>". <system text>' or EFOpenError
// 'Cannot open file ...'.
class TWideFileStream {
public:
    TWideFileStream(std::string_view AFileName, std::uint16_t Mode, std::uint32_t Rights = 0);
    ~TWideFileStream();
    TWideFileStream(const TWideFileStream&) = delete;
    TWideFileStream& operator=(const TWideFileStream&) = delete;

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }
    // Reads or writes up to Count bytes; the number moved, or -1 on failure.
    std::int64_t Read(void* Buffer, std::size_t Count);
    std::int64_t Write(const void* Buffer, std::size_t Count);
    std::int64_t Seek(std::int64_t Offset, int Origin);
    std::int64_t Size() const;

private:
    std::string FFileName;
    int FHandle = INVALID_HANDLE_VALUE;
};

// Writes Data to a new file (the upload handlers' SaveToWideFile of a memory stream).
void SaveToWideFile(std::string_view Data, std::string_view FileName);

} // namespace ombrel
