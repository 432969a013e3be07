// Reading and writing the fields of a catalogue record in the resource archive: 32-bit
// little-endian integers, flags (an integer, true when not 0), texts (length and bytes) and text
// lists (count and texts). Reading is bounds-checked: nothing is read past the record's end.
#pragma once

#include <ombrel/runtime/Exception.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// A record or an archive ends before a field that should be there.
class EArchiveFormatError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EArchiveFormatError"; }
};

// A read position inside one record's bytes.
struct TRecordCursor {
    const uint8_t* Pos;
    const uint8_t* End;

    TRecordCursor(const void* Data, std::size_t Size)
        : Pos(static_cast<const uint8_t*>(Data)), End(static_cast<const uint8_t*>(Data) + Size) {}
    std::size_t Remaining() const { return static_cast<std::size_t>(End - Pos); }
};

int32_t ReadIntFromBuf(TRecordCursor& Cursor);
bool ReadBoolFromBuf(TRecordCursor& Cursor);
// A length of 0 or less is the empty text (only the length is consumed).
std::string ReadStringFromBuf(TRecordCursor& Cursor);
std::vector<std::string> ReadStringsFromBuf(TRecordCursor& Cursor);
// A count of items that each take at least 4 bytes; a negative count is 0. Raises when the
// record cannot hold that many.
std::size_t ReadCountFromBuf(TRecordCursor& Cursor);

// Appends record fields in the archive's layout.
class TRecordWriter {
public:
    void WriteInt(int32_t Value);
    void WriteBool(bool Value) { WriteInt(Value ? 1 : 0); }
    void WriteString(std::string_view Value);
    void WriteStrings(const std::vector<std::string>& Values);
    const std::string& Bytes() const { return FBytes; }

private:
    std::string FBytes;
};

} // namespace ombrel
