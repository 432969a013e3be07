/*
 * Reads and builds an archive held in memory: a count, then for each entry a name, an extension
 * and its data, each preceded by its length. Reading checks every length against the bytes that
 * remain before it is used and throws EArchiveFormatError on a mismatch. Writing gathers the
 * entries first and puts the count in front only when the bytes are asked for.
 */
#include <ombrel/server/ResourceArchive.h>

#include <ombrel/runtime/Format.h>

namespace ombrel {

namespace {

// Raw length field of an entry: never negative, never past the end.
std::size_t ReadLength(TRecordCursor& Cursor, std::size_t Index, const char* Field) {
    if (Cursor.Remaining() < 4)
        throw EArchiveFormatError(Format("entry %d ends before its %s length", {int(Index), Field}));
    int32_t Length = ReadIntFromBuf(Cursor);
    if (Length < 0 || static_cast<std::size_t>(Length) > Cursor.Remaining())
        throw EArchiveFormatError(
            Format("entry %d: %s length %d runs past the end of the file", {int(Index), Field, Length}));
    return static_cast<std::size_t>(Length);
}

std::string ReadText(TRecordCursor& Cursor, std::size_t Index, const char* Field) {
    std::size_t Length = ReadLength(Cursor, Index, Field);
    std::string Text(reinterpret_cast<const char*>(Cursor.Pos), Length);
    Cursor.Pos += Length;
    return Text;
}

} // namespace

std::vector<TArchiveEntry> ReadArchiveEntries(const void* Data, std::size_t Size) {
    TRecordCursor Cursor(Data, Size);
    if (Cursor.Remaining() < 4)
        throw EArchiveFormatError("file too short for the entry count");
    int32_t Count = ReadIntFromBuf(Cursor);
    // Each entry takes at least its three length fields.
    if (Count < 0 || static_cast<std::size_t>(Count) > Cursor.Remaining() / 12)
        throw EArchiveFormatError(Format("entry count %d does not fit the file", {Count}));
    // The check above bounds this allocation: with 30 bytes left, 30 / 12 allows 2 entries, so a
    // count of 3 is refused before memory is taken.
    std::vector<TArchiveEntry> Entries(static_cast<std::size_t>(Count));
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        auto& Entry = Entries[i];
        Entry.Name = ReadText(Cursor, i, "name");
        Entry.Extension = ReadText(Cursor, i, "extension");
        Entry.Size = ReadLength(Cursor, i, "data");
        // Data points into the caller's buffer and is not a copy, so that buffer must outlive the
        // entries.
        Entry.Data = Cursor.Pos;
        Cursor.Pos += Entry.Size;
    }
    // Bytes left after the last entry are ignored.
    return Entries;
}

void TArchiveWriter::Add(std::string_view Name, std::string_view Extension, std::string_view Data) {
    FEntries.WriteString(Name);
    FEntries.WriteString(Extension);
    FEntries.WriteString(Data);
    ++FCount;
}

std::string TArchiveWriter::Bytes() const {
    TRecordWriter Head;
    Head.WriteInt(static_cast<int32_t>(FCount));
    return Head.Bytes() + FEntries.Bytes();
}

} // namespace ombrel
