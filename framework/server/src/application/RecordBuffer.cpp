/*
 * Reads and writes the basic values of archive records: integers of four bytes, lowest byte first,
 * with texts and lists led by their length or count. Readers check the bytes left before they
 * touch the data, throw EArchiveFormatError if it ends too early, and otherwise move the cursor
 * past the value.
 */
#include <ombrel/server/RecordBuffer.h>

#include <limits>

namespace ombrel {

namespace {

[[noreturn]] void RaiseOverrun(const char* What) {
    throw EArchiveFormatError(std::string("record ends inside ") + What);
}

} // namespace

int32_t ReadIntFromBuf(TRecordCursor& Cursor) {
    if (Cursor.Remaining() < 4)
        RaiseOverrun("an integer");
    // Works on unsigned values so that shifting into the top bit is well defined; bytes FE FF FF
    // FF end up as -2.
    uint32_t Value = uint32_t(Cursor.Pos[0]) | uint32_t(Cursor.Pos[1]) << 8 | uint32_t(Cursor.Pos[2]) << 16 |
                     uint32_t(Cursor.Pos[3]) << 24;
    Cursor.Pos += 4;
    return static_cast<int32_t>(Value);
}

bool ReadBoolFromBuf(TRecordCursor& Cursor) { return ReadIntFromBuf(Cursor) != 0; }

std::string ReadStringFromBuf(TRecordCursor& Cursor) {
    int32_t Length = ReadIntFromBuf(Cursor);
    // Catches negative lengths before the cast below would turn them into huge sizes.
    if (Length <= 0)
        return {};
    if (Cursor.Remaining() < static_cast<std::size_t>(Length))
        RaiseOverrun("a text");
    std::string Value(reinterpret_cast<const char*>(Cursor.Pos), static_cast<std::size_t>(Length));
    Cursor.Pos += Length;
    return Value;
}

std::size_t ReadCountFromBuf(TRecordCursor& Cursor) {
    int32_t Count = ReadIntFromBuf(Cursor);
    if (Count <= 0)
        return 0;
    // Every item takes at least four bytes, so 40 remaining bytes can hold ten at most. Checking
    // first keeps a damaged count from causing a huge allocation.
    if (static_cast<std::size_t>(Count) > Cursor.Remaining() / 4)
        RaiseOverrun("a list");
    return static_cast<std::size_t>(Count);
}

std::vector<std::string> ReadStringsFromBuf(TRecordCursor& Cursor) {
    std::vector<std::string> Values(ReadCountFromBuf(Cursor));
    for (auto& Value : Values)
        Value = ReadStringFromBuf(Cursor);
    return Values;
}

void TRecordWriter::WriteInt(int32_t Value) {
    auto U = static_cast<uint32_t>(Value);
    for (int Shift = 0; Shift < 32; Shift += 8)
        FBytes.push_back(static_cast<char>((U >> Shift) & 0xFF));
}

void TRecordWriter::WriteString(std::string_view Value) {
    // The length is stored as a signed 32-bit integer; a longer text would read back as negative
    // or cut short.
    if (Value.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw EArchiveFormatError("text too long for an archive record");
    WriteInt(static_cast<int32_t>(Value.size()));
    FBytes.append(Value);
}

void TRecordWriter::WriteStrings(const std::vector<std::string>& Values) {
    WriteInt(static_cast<int32_t>(Values.size()));
    for (const auto& Value : Values)
        WriteString(Value);
}

} // namespace ombrel
