#pragma once
// Paths and files: name parts, folders, absolute paths from configuration input, modification
// times and memory-mapped reading. The operating system's separator is "/"; "\" is accepted
// in configuration input (PathIsRelative, ConvertPathToAbsolute) and read as "/".

#include <cstddef>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

constexpr char PathDelim = '/';

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
// The folder part without its last separator; the root keeps its "/".
std::string ExtractFileDir(std::string_view FileName);
// The folder part with its last separator.
std::string ExtractFilePath(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
// The extension with its ".", or empty.
std::string ExtractFileExt(std::string_view FileName);
// Always empty: paths have no drive here.
std::string ExtractFileDrive(std::string_view FileName);
// DestName relative to the folder of BaseName ("../" for each level up).
std::string ExtractRelativePath(std::string_view BaseName, std::string_view DestName);
// The file name without the text from its last "." on.
std::string ExtractFileNameWithoutExt(std::string_view FileName);

std::string IncludeTrailingPathDelimiter(std::string_view S);
std::string ExcludeTrailingPathDelimiter(std::string_view S);
inline std::string IncludeTrailingBackslash(std::string_view S) { return IncludeTrailingPathDelimiter(S); }
inline std::string ExcludeTrailingBackslash(std::string_view S) { return ExcludeTrailingPathDelimiter(S); }

bool FileExists(std::string_view FileName); // a file, not a folder
bool FolderExists(std::string_view APath);
bool CreateFolder(std::string_view APath); // one level
bool DeleteFolder(std::string_view APath); // an empty folder
bool DeleteFile(std::string_view FileName);

// "\" read as "/"; relative unless it then begins with "/".
bool PathIsRelative(std::string_view P);
// Path read against the folder Base: "./" and "../" steps, ".." never above the root.
std::string ConvertPathToAbsolute(std::string_view Base, std::string_view Path);
// Creates Dir and any missing parent. An empty Dir raises EInOutError "Cannot create empty
// directory" (code 3); other failures give false.
bool ForceDirectories(std::string_view Dir);

// The last-write time in UTC to the millisecond; 0 for a folder or a missing file.
TDateTime GetFileModificationTimestamp(std::string_view FileName);

// Maps the whole existing file read-only. Steps are not tested: a failed step leaves
// FileHandle -1, MappedSize 0 or FileBuf null, and the caller tests FileBuf.
void MapFileIntoMemory(std::string_view FileName, int& FileHandle, std::size_t& MappedSize, const void*& FileBuf);
// Unmaps the view when FileBuf is set and closes the file when FileHandle is valid.
void UnmapFileFromMemory(int FileHandle, std::size_t MappedSize, const void* FileBuf);

} // namespace ombrel
