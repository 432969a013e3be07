/*
 * Keeps a file in a database column, either with its bytes inside the column's stream or as a
 * linked file on disk whose name the stream records. The stream is a run of records, each a code
 * byte, a length and a payload, closed by an end marker. LoadFromFile fills the fields in memory,
 * and SaveToDBField then writes the linked file first and the stream after it, because the file
 * may get another name on the way. LoadFromDBField reads the stream back and fetches the linked
 * file once it meets the end marker.
 */
#include <ombrel/server/DBFileBlob.h>

#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/_SystemDatabase.h>

#include "DataCatalog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ombrel {

namespace {

constexpr int MaxNameTries = 10000;

// A linked name stays inside its folder: relative, without ".." steps.
bool StaysInFolder(std::string_view LinkedName) {
    std::string Name = CorrectFileSeparator(std::string(LinkedName));
    if (Name.empty() || Name.front() == '/')
        return false;
    // Each step between slashes is compared whole, so "a/../b" is refused while "a..b/c" passes.
    std::size_t From = 0;
    while (From <= Name.size()) {
        std::size_t End = Name.find('/', From);
        if (End == std::string::npos)
            End = Name.size();
        if (Name.compare(From, End - From, "..") == 0 && End - From == 2)
            return false;
        From = End + 1;
    }
    return true;
}

void WriteRecord(std::string& Out, uint8_t Code, std::string_view Text) {
    WriteByte(Out, Code);
    WriteString(Out, Text);
}

// The size goes before the value so that a reader that does not know the code can skip the record.
void WriteDateRecord(std::string& Out, uint8_t Code, TDateTime Value) {
    WriteByte(Out, Code);
    WriteInteger(Out, sizeof Value);
    WriteDateTime(Out, Value);
}

bool ReadWholeFile(const std::string& Path, std::string& Bytes) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return false;
    std::ostringstream Buffer;
    Buffer << In.rdbuf();
    Bytes = std::move(Buffer).str();
    return true;
}

} // namespace

bool IsFileContainerType(TGenericDBDataType DataType) {
    return DataType == gdtPicture || DataType == gdtLinkedPicture || DataType == gdtMultiMedia ||
           DataType == gdtLinkedMultiMedia || DataType == gdtDocument || DataType == gdtLinkedDocument;
}

// Returns an empty path for an embedded column, when a path cannot be resolved, and when BlobPath
// leads to the root folder itself, as an empty one does.
std::filesystem::path ColumnBlobFolder(const TDBFieldInfo& Column) {
    namespace fs = std::filesystem;
    if (Column.BlobIsEmbedded)
        return {};
    std::error_code Error;
    auto Resolve = [&Error](const std::string& Path) {
        fs::path Resolved = fs::weakly_canonical(CorrectFileSeparator(Path), Error);
        // A path ending in a slash has no file name part; taking its parent drops the slash, so
        // "/data/" and "/data" compare equal.
        return Resolved.has_filename() ? Resolved : Resolved.parent_path();
    };
    // Joined as the linked files' paths are, so an absolute-looking path stays below the root.
    std::string Root = IncludeTrailingPathDelimiter(DataCatalog().URLRoot());
    fs::path RootFolder = Resolve(Root);
    // The second call would reset Error on success, so it runs only when the root was resolved.
    fs::path Folder = Error ? fs::path() : Resolve(Root + Column.BlobPath);
    if (Error || Folder == RootFolder)
        return {};
    return Folder;
}

void CheckColumnBlobFolder(const TDBFieldInfo& Column) {
    if (!Column.BlobIsEmbedded && ColumnBlobFolder(Column).empty())
        throw Exception("The column \"" + Column.Name + "\" has no blob folder below the root directory");
}

// CreationDate copies LastModified, so LastModified must be declared before it in the class.
// Loading comes last because it needs DBFieldInfo and BlobStream.
TDBFileBlob::TDBFileBlob(std::string& ABlobStream, const TDBFieldInfo& FieldInfo, bool Load, bool LoadHeaderOnly)
    : LastModified(Now()), CreationDate(LastModified), DBFieldInfo(FieldInfo), BlobStream(ABlobStream) {
    if (Load)
        LoadFromDBField(LoadHeaderOnly);
}

std::string TDBFileBlob::GetMimeContentType() const { return DataCatalog().MIMEType(Extension); }

// A linked blob counts as empty by its name alone; whether the file exists or has bytes plays no
// part.
bool TDBFileBlob::IsEmpty() const { return Embedded() ? Data.empty() : LinkedFileName.empty(); }

std::string TDBFileBlob::LinkedFileNamePath() const {
    if (Embedded())
        return {};
    return CorrectFileSeparator(IncludeTrailingPathDelimiter(DataCatalog().URLRoot()) +
                                IncludeTrailingPathDelimiter(DBFieldInfo.BlobPath));
}

// Empty for an embedded blob and for a name that StaysInFolder refuses, so callers must test the
// result before they open or delete anything.
std::string TDBFileBlob::LinkedfileNameFullPath() const {
    if (Embedded() || !StaysInFolder(LinkedFileName))
        return {};
    return CorrectFileSeparator(LinkedFileNamePath() + LinkedFileName);
}

// Without an earlier blob the answer is true. Data is not compared; LoadFromFile stamps new dates,
// which is how newly loaded content shows up here.
bool TDBFileBlob::IsModified(const TDBFileBlob* Other) const {
    return !Other || Other->Description != Description || Other->LinkedFileName != LinkedFileName ||
           Other->Extension != Extension || Other->LastModified != LastModified ||
           Other->CreationDate != CreationDate || Other->Attributes != Attributes;
}

// The file goes before the fields are emptied, since its path is built from LinkedFileName. When
// deletion fails, the exception leaves the fields as they were.
void TDBFileBlob::Clear(bool DelFile) {
    if (DelFile && !IsEmpty() && !Embedded()) {
        std::string Path = LinkedfileNameFullPath();
        if (!Path.empty() && FileExists(Path) && !DeleteFile(Path))
            throw Exception("Cannot delete file: " + Path + ".");
    }
    Description.clear();
    LinkedFileName.clear();
    Extension.clear();
    LastModified = CreationDate = Now();
    Attributes.fill(0);
    Data.clear();
}

// With Contents given, the bytes come from there and FileName serves just as a name, so no such
// file need exist. Without it, a missing file leaves the blob unchanged, while a failed read
// clears it. Nothing is written to disk until SaveToDBField.
void TDBFileBlob::LoadFromFile(std::string_view FileName, const std::string* Contents) {
    std::string Name = CorrectFileSeparator(std::string(FileName));
    if (!Contents && !FileExists(Name))
        return;
    try {
        std::string Bytes;
        if (Contents)
            Bytes = *Contents;
        else if (!ReadWholeFile(Name, Bytes))
            throw Exception("Cannot read " + Name);
        Description = ExtractFileName(Name);
        // An absolute name is made relative to the blob folder, because LinkedfileNameFullPath
        // refuses names that begin with a slash.
        LinkedFileName = PathIsRelative(Name) ? Name : ExtractRelativePath(LinkedFileNamePath(), Name);
        std::string Ext = ExtractFileExt(Name);
        // Extension is kept without its dot, as LoadFromDBField also does.
        Extension = Ext.empty() ? Ext : Ext.substr(1);
        LastModified = CreationDate = Now();
        Attributes.fill(0);
        Data = std::move(Bytes);
    } catch (const std::exception&) {
        Clear(false);
    }
}

void TDBFileBlob::LoadFromDBField(bool LoadHeaderOnly) {
    TByteReader Reader{BlobStream};
    try {
        while (!EOS(Reader)) {
            uint8_t Code = ReadByte(Reader);
            switch (Code) {
            case cFBContent_Description:
                Description = ReadString(Reader);
                break;
            case cFBContent_LinkedFileName:
                LinkedFileName = ReadString(Reader);
                break;
            case cFBContent_Extension:
                Extension = ReadString(Reader);
                if (!Extension.empty() && Extension.front() == '.')
                    Extension.erase(0, 1);
                break;
            case cFBContent_LastModified:
                // The length is read to move past it; the size of a date is fixed.
                ReadInteger(Reader);
                LastModified = ReadServerDateTime(Reader);
                break;
            case cFBContent_CreationDate:
                ReadInteger(Reader);
                CreationDate = ReadServerDateTime(Reader);
                break;
            case cFBContent_Attributes: {
                ReadInteger(Reader);
                // Filled locally first, so a read that throws halfway leaves Attributes with its
                // former values.
                std::array<int32_t, 16> Read;
                for (auto& Attribute : Read)
                    Attribute = ReadInteger(Reader);
                Attributes = Read;
                break;
            }
            case cFBContent_Data:
                if (LoadHeaderOnly)
                    SkipBytes(Reader, ReadInteger(Reader));
                else
                    Data = ReadString(Reader);
                break;
            case cFBContent_EndOfBlob:
                // The linked file is read here because LinkedFileName is known by now, wherever
                // its record stood. An unreadable file leaves Data empty and raises nothing.
                if (!LoadHeaderOnly && !Embedded()) {
                    std::string Path = LinkedfileNameFullPath();
                    if (Path.empty() || !ReadWholeFile(Path, Data))
                        Data.clear();
                }
                return;
            default:
                // Unknown records are skipped by their length, so streams with further codes still
                // load.
                SkipBytes(Reader, ReadInteger(Reader));
                break;
            }
        }
    } catch (const std::exception&) {
        // What was read so far stays.
    }
}

// Writes Data below Folder and sets LinkedFileName to the name really used. SaveToDBField has
// already refused an empty full path, so two empty paths cannot pass for the same file here.
void TDBFileBlob::WriteLinkedFile(const std::string& Folder, const TDBFileBlob* Previous) {
    std::string Dir = ExtractFileDir(LinkedFileName);
    std::string Base = ExtractFileNameWithoutExt(ExtractFileName(LinkedFileName));
    std::string Ext = ExtractFileExt(LinkedFileName);
    bool SameFile = Previous && Previous->LinkedfileNameFullPath() == LinkedfileNameFullPath();
    for (int i = 0; i < MaxNameTries; ++i) {
        if (i > 0)
            Base += "(" + std::to_string(i) + ")";
        std::string Path = IncludeTrailingPathDelimiter(Folder) + Base + Ext;
        // A free name is taken by creating the file exclusively, so two uploads never share one.
        int Flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (SameFile ? O_TRUNC : O_EXCL);
        // The previous version's own file is truncated and rewritten; for another file, O_EXCL
        // makes an existing name fail with EEXIST, which leads to the next try. O_NOFOLLOW keeps
        // the open from writing through a symbolic link at the final name.
        int Fd = ::open(Path.c_str(), Flags, 0644);
        if (Fd < 0 && errno == EEXIST)
            continue;
        if (Fd < 0)
            throw Exception("Cannot create " + Path);
        std::string_view Rest = Data;
        while (!Rest.empty()) {
            ssize_t Written = ::write(Fd, Rest.data(), Rest.size());
            if (Written < 0 && errno == EINTR)
                continue;
            if (Written <= 0) {
                ::close(Fd);
                throw Exception("Cannot write " + Path);
            }
            // write may take fewer bytes than asked, so the loop goes on with the remainder.
            Rest.remove_prefix(static_cast<std::size_t>(Written));
        }
        // Some file systems report a failed write only at close.
        if (::close(Fd) != 0)
            throw Exception("Cannot write " + Path);
        LinkedFileName = (Dir.empty() || Dir == "." ? std::string() : IncludeTrailingPathDelimiter(Dir)) + Base + Ext;
        return;
    }
    throw Exception("No free file name for " + LinkedFileName);
}

// Returns false when nothing changed and also when saving failed, since exceptions from the steps
// below are caught here.
bool TDBFileBlob::SaveToDBField(const TDBFileBlob* Previous) {
    if (!IsModified(Previous))
        return false;
    if (IsEmpty())
        return true;
    try {
        if (!Embedded()) {
            CheckColumnBlobFolder(DBFieldInfo);
            std::string Path = LinkedfileNameFullPath();
            if (Path.empty())
                throw Exception("The linked file " + LinkedFileName + " lies outside the blob folder");
            std::string Folder = ExtractFileDir(Path);
            if (!FolderExists(Folder) && !ForceDirectories(Folder))
                throw Exception("Cannot create directory: " + Folder);
            // Must come before the records are built, as it may change LinkedFileName.
            WriteLinkedFile(Folder, Previous);
        }
        std::string Out;
        WriteRecord(Out, cFBContent_Description, Description);
        WriteRecord(Out, cFBContent_Extension, Extension);
        WriteDateRecord(Out, cFBContent_LastModified, LastModified);
        WriteDateRecord(Out, cFBContent_CreationDate, CreationDate);
        WriteByte(Out, cFBContent_Attributes);
        // The length in bytes: 16 attributes of 4 bytes each.
        WriteInteger(Out, 64);
        for (int32_t Attribute : Attributes)
            WriteInteger(Out, Attribute);
        if (Embedded())
            WriteRecord(Out, cFBContent_Data, Data);
        else
            WriteRecord(Out, cFBContent_LinkedFileName, LinkedFileName);
        WriteByte(Out, cFBContent_EndOfBlob);
        // Replaced only once the whole stream is built, so a failure above leaves the old contents
        // in place.
        BlobStream = std::move(Out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ombrel
