// JSON lines for the records of Tessaly.so: one object per supplier or result record.
#pragma once

#include <string>
#include <string_view>

#include "Tessaly.h"

namespace tessaly_cli {

// A JSON string literal of UTF-16 text (NULs and other control characters escaped).
std::string JsonString(std::u16string_view text);
// A BSTR as a JSON string; null is the empty string.
std::string JsonBstr(const char16_t* text);

std::string SupplierInfoJson(const TSupplierInfo& info);
// search: "mpn", "spn" or "keyword".
std::string SourceRecordJson(std::string_view search, const TSupplierSourceRecord& record);

} // namespace tessaly_cli
