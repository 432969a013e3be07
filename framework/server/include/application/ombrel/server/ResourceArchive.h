// The resource archive file (".Ypk"): a count of entries, each a name, an extension and data.
// Catalogue records are entries whose name begins with the byte 0x01; browser debug modules
// begin with 0x02; every other entry is a resource stored under its "\"-separated path.
#pragma once

#include <ombrel/server/RecordBuffer.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

constexpr char cCatalogRecordMark = '\x01';
constexpr char cDebugModuleMark = '\x02';

// One entry of an archive in memory; Data points into the archive's bytes.
struct TArchiveEntry {
    std::string Name;
    std::string Extension;
    const uint8_t* Data = nullptr;
    std::size_t Size = 0;
};

// Every entry of the archive bytes, in file order. Raises EArchiveFormatError (saying which
// entry and field) when a count, length or size runs past the end.
std::vector<TArchiveEntry> ReadArchiveEntries(const void* Data, std::size_t Size);

// Builds archive bytes entry by entry.
class TArchiveWriter {
public:
    void Add(std::string_view Name, std::string_view Extension, std::string_view Data);
    // The archive file's bytes.
    std::string Bytes() const;
    std::size_t Count() const { return FCount; }

private:
    std::size_t FCount = 0;
    TRecordWriter FEntries;
};

} // namespace ombrel
