#pragma once
// Uploaded files kept on disk: the client's file name reduced to a safe one, and the file
// written into the upload folder without ever replacing a file already there.

#include <ombrel/runtime/Exception.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ombrel {

// An upload that cannot be stored: a refused file name or a failed write.
class EUploadError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EUploadError"; }
};

// An upload that would take the upload folder past its quota.
class EUploadFolderFull : public EUploadError {
public:
    EUploadFolderFull() : EUploadError(std::string(cUploadFolderFull)) {}
    const char* ClassName() const noexcept override { return "EUploadFolderFull"; }
    static constexpr std::string_view cUploadFolderFull = "The upload folder is full: the file was not stored";
};

// The last path component of the client's file name (split at "/" and "\"); empty when the
// name is refused: empty, ".", "..", beginning with "." or holding a control character.
std::string UploadFileName(std::string_view ClientFileName);

// What the upload folder may hold: the disk it takes (bytes; every file counts its size rounded up
// to whole blocks of the folder's file system, at least one block) and the number of its files.
// 0 sets no limit.
struct TUploadFolderLimits {
    std::uint64_t Quota = 0;
    std::uint64_t MaxFiles = 0;
};

// What a file of Size bytes takes on disk in blocks of BlockSize bytes: at least one block.
std::uint64_t DiskCharge(std::uint64_t Size, std::uint64_t BlockSize);

// Writes Data into Folder (created when missing) under the safe form of ClientFileName. The
// file is created exclusively; when the name is taken, " (1)", " (2)" ... is added before the
// extension. With limits, the files below Folder and Data together must stay within them, else
// EUploadFolderFull. The files already there are counted once, at the first store into the
// folder, and again only when the folder was replaced or its entries were changed by someone
// else; otherwise the process keeps the count up to date with each store. Stores of the process take turns, so two at once do not both pass the
// limits. Returns the path written. Throws EUploadError for a refused name or a failure.
std::filesystem::path StoreUploadedFile(const std::filesystem::path& Folder, std::string_view ClientFileName,
                                        std::string_view Data, const TUploadFolderLimits& Limits = {});

} // namespace ombrel
