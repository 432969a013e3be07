// The file container kept in a blob column: the file's name, extension, dates and attributes,
// and either its bytes (columns that embed files) or the name of a file kept in the column's
// blob folder below the application root. The byte format is the stored data's, so it is fixed.
#pragma once

#include <ombrel/server/DBFieldInfo.h>
#include <ombrel/runtime/FacadeTypes.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ombrel {

enum : uint8_t {
    cFBContent_Description = 1,
    cFBContent_LinkedFileName = 2,
    cFBContent_Extension = 3,
    cFBContent_LastModified = 4,
    cFBContent_CreationDate = 5,
    cFBContent_Attributes = 6,
    cFBContent_Data = 7,
    cFBContent_EndOfBlob = 255
};

class TDBFileBlob {
public:
    // BlobStream holds the column's bytes (read when Load is set, written by SaveToDBField);
    // both it and FieldInfo belong to the caller.
    TDBFileBlob(std::string& BlobStream, const TDBFieldInfo& FieldInfo, bool Load, bool LoadHeaderOnly);

    std::string GetMimeContentType() const;
    bool IsEmpty() const;
    // The column's blob folder (with a trailing delimiter); empty for a column embedding its files.
    std::string LinkedFileNamePath() const;
    // The linked file in that folder; empty for an embedding column and for a linked name that
    // would lead out of the folder.
    std::string LinkedfileNameFullPath() const;
    // Against Other (null: always): names, extension, dates or attributes differ; bytes are not compared.
    bool IsModified(const TDBFileBlob* Other) const;
    // With DelFile the linked file of a non-empty on-disk container is deleted first; raises
    // "Cannot delete file: <path>." when that fails.
    void Clear(bool DelFile);
    // Takes the file's name, extension and bytes (Contents, or the file when Contents is null);
    // a failure clears the container.
    void LoadFromFile(std::string_view FileName, const std::string* Contents);
    // Reads BlobStream; a stream that cannot be read keeps what was read so far.
    void LoadFromDBField(bool LoadHeaderOnly);
    // Writes the container into BlobStream when it changed against Previous (and, for an
    // on-disk column, its bytes into a free file name of the blob folder). False when unchanged
    // or on any failure; never raises.
    bool SaveToDBField(const TDBFileBlob* Previous);

    std::string Description, LinkedFileName, Extension;
    TDateTime LastModified = 0, CreationDate = 0;
    std::array<int32_t, 16> Attributes{};
    std::string Data;
    const TDBFieldInfo& DBFieldInfo;
    std::string& BlobStream;

private:
    bool Embedded() const { return DBFieldInfo.BlobIsEmbedded; }
    void WriteLinkedFile(const std::string& Folder, const TDBFileBlob* Previous);
};

// The file-container column types.
bool IsFileContainerType(TGenericDBDataType DataType);

// The folder an on-disk column keeps its files in, resolved; empty for an embedding column and
// for a blob path naming the root itself, where nothing uploaded is written or served as a page.
std::filesystem::path ColumnBlobFolder(const TDBFieldInfo& Column);
// Raises "The column <name> has no blob folder below the root directory" for an on-disk column
// whose ColumnBlobFolder is empty.
void CheckColumnBlobFolder(const TDBFieldInfo& Column);

} // namespace ombrel
