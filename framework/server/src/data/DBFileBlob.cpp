#include <ombrel/DBFileBlob.h>

#include <ombrel/Catalog.h>
#include <ombrel/Facade.h>
#include <ombrel/SystemExt.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ombrel {

namespace {

constexpr int MaxNameTries = 10000;

std::string CorrectFileSeparator(std::string Path) {
    for (char& c : Path)
        if (c == '\\')
            c = '/';
    return Path;
}

// A linked name stays inside its folder: relative, without ".." steps.
bool StaysInFolder(std::string_view LinkedName) {
    std::string Name = CorrectFileSeparator(std::string(LinkedName));
    if (Name.empty() || Name.front() == '/')
        return false;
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

class TBlobReader {
public:
    explicit TBlobReader(std::string_view Bytes) : FBytes(Bytes) {}
    bool EOS() const { return FPos >= FBytes.size(); }
    uint8_t ReadByte() { return EOS() ? 0 : static_cast<uint8_t>(FBytes[FPos++]); }
    int32_t ReadInteger() {
        uint32_t Value = 0;
        for (int i = 0; i < 4; ++i)
            Value |= static_cast<uint32_t>(ReadByte()) << (8 * i);
        return static_cast<int32_t>(Value);
    }
    double ReadDateTime() {
        if (FBytes.size() - std::min(FPos, FBytes.size()) < 8) {
            FPos = FBytes.size();
            return Now();
        }
        double Value;
        std::memcpy(&Value, FBytes.data() + FPos, 8);
        FPos += 8;
        return Value;
    }
    std::string ReadBytes(int32_t Length) {
        if (Length <= 0 || EOS())
            return {};
        std::size_t n = std::min<std::size_t>(static_cast<uint32_t>(Length), FBytes.size() - FPos);
        std::string Result(FBytes.substr(FPos, n));
        FPos += n;
        return Result;
    }
    std::string ReadString() { return EOS() ? std::string() : ReadBytes(ReadInteger()); }
    void Skip(int32_t Length) {
        if (Length > 0)
            FPos += std::min<std::size_t>(static_cast<uint32_t>(Length), FBytes.size() - std::min(FPos, FBytes.size()));
    }

private:
    std::string_view FBytes;
    std::size_t FPos = 0;
};

void WriteInteger(std::string& Out, int32_t Value) {
    for (int i = 0; i < 4; ++i)
        Out += static_cast<char>((static_cast<uint32_t>(Value) >> (8 * i)) & 0xFF);
}

void WriteString(std::string& Out, uint8_t Code, std::string_view Text) {
    Out += static_cast<char>(Code);
    WriteInteger(Out, static_cast<int32_t>(Text.size()));
    Out += Text;
}

void WriteDateTime(std::string& Out, uint8_t Code, double Value) {
    Out += static_cast<char>(Code);
    WriteInteger(Out, 8);
    char Bytes[8];
    std::memcpy(Bytes, &Value, 8);
    Out.append(Bytes, 8);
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

TDBFileBlob::TDBFileBlob(std::string& ABlobStream, const TDBFieldInfo& FieldInfo, bool Load, bool LoadHeaderOnly)
    : LastModified(Now()), CreationDate(LastModified), DBFieldInfo(FieldInfo), BlobStream(ABlobStream) {
    if (Load)
        LoadFromDBField(LoadHeaderOnly);
}

std::string TDBFileBlob::GetMimeContentType() const { return Catalog().GetMIMEType(Extension); }

bool TDBFileBlob::IsEmpty() const { return Embedded() ? Data.empty() : LinkedFileName.empty(); }

std::string TDBFileBlob::LinkedFileNamePath() const {
    if (Embedded())
        return {};
    return CorrectFileSeparator(IncludeTrailingPathDelimiter(Catalog().URLRoot) +
                                IncludeTrailingPathDelimiter(DBFieldInfo.BlobPath));
}

std::string TDBFileBlob::LinkedfileNameFullPath() const {
    if (Embedded() || !StaysInFolder(LinkedFileName))
        return {};
    return CorrectFileSeparator(LinkedFileNamePath() + LinkedFileName);
}

bool TDBFileBlob::IsModified(const TDBFileBlob* Other) const {
    return !Other || Other->Description != Description || Other->LinkedFileName != LinkedFileName ||
           Other->Extension != Extension || Other->LastModified != LastModified ||
           Other->CreationDate != CreationDate || Other->Attributes != Attributes;
}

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
        LinkedFileName = PathIsRelative(Name) ? Name : ExtractRelativePath(LinkedFileNamePath(), Name);
        std::string Ext = ExtractFileExt(Name);
        Extension = Ext.empty() ? Ext : Ext.substr(1);
        LastModified = CreationDate = Now();
        Attributes.fill(0);
        Data = std::move(Bytes);
    } catch (const std::exception&) {
        Clear(false);
    }
}

void TDBFileBlob::LoadFromDBField(bool LoadHeaderOnly) {
    TBlobReader Reader(BlobStream);
    try {
        while (!Reader.EOS()) {
            uint8_t Code = Reader.ReadByte();
            switch (Code) {
            case cFBContent_Description:
                Description = Reader.ReadString();
                break;
            case cFBContent_LinkedFileName:
                LinkedFileName = Reader.ReadString();
                break;
            case cFBContent_Extension:
                Extension = Reader.ReadString();
                if (!Extension.empty() && Extension.front() == '.')
                    Extension.erase(0, 1);
                break;
            case cFBContent_LastModified:
                Reader.ReadInteger();
                LastModified = Reader.ReadDateTime();
                break;
            case cFBContent_CreationDate:
                Reader.ReadInteger();
                CreationDate = Reader.ReadDateTime();
                break;
            case cFBContent_Attributes:
                Reader.ReadInteger();
                for (auto& Attribute : Attributes)
                    Attribute = Reader.ReadInteger();
                break;
            case cFBContent_Data:
                if (LoadHeaderOnly)
                    Reader.Skip(Reader.ReadInteger());
                else
                    Data = Reader.ReadString();
                break;
            case cFBContent_EndOfBlob:
                if (!LoadHeaderOnly && !Embedded()) {
                    std::string Path = LinkedfileNameFullPath();
                    if (Path.empty() || !ReadWholeFile(Path, Data))
                        Data.clear();
                }
                return;
            default:
                Reader.Skip(Reader.ReadInteger());
                break;
            }
        }
    } catch (const std::exception&) {
        // What was read so far stays.
    }
}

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
            Rest.remove_prefix(static_cast<std::size_t>(Written));
        }
        if (::close(Fd) != 0)
            throw Exception("Cannot write " + Path);
        LinkedFileName = (Dir.empty() || Dir == "." ? std::string() : IncludeTrailingPathDelimiter(Dir)) + Base + Ext;
        return;
    }
    throw Exception("No free file name for " + LinkedFileName);
}

bool TDBFileBlob::SaveToDBField(const TDBFileBlob* Previous) {
    if (!IsModified(Previous))
        return false;
    if (IsEmpty())
        return true;
    try {
        if (!Embedded()) {
            std::string Path = LinkedfileNameFullPath();
            if (Path.empty())
                throw Exception("The linked file " + LinkedFileName + " lies outside the blob folder");
            std::string Folder = ExtractFileDir(Path);
            if (!FolderExists(Folder) && !ForceDirectories(Folder))
                throw Exception("Cannot create directory: " + Folder);
            WriteLinkedFile(Folder, Previous);
        }
        std::string Out;
        WriteString(Out, cFBContent_Description, Description);
        WriteString(Out, cFBContent_Extension, Extension);
        WriteDateTime(Out, cFBContent_LastModified, LastModified);
        WriteDateTime(Out, cFBContent_CreationDate, CreationDate);
        Out += static_cast<char>(cFBContent_Attributes);
        WriteInteger(Out, 64);
        for (int32_t Attribute : Attributes)
            WriteInteger(Out, Attribute);
        if (Embedded())
            WriteString(Out, cFBContent_Data, Data);
        else
            WriteString(Out, cFBContent_LinkedFileName, LinkedFileName);
        Out += static_cast<char>(cFBContent_EndOfBlob);
        BlobStream = std::move(Out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ombrel
