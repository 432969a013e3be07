// The options text of the test plug-in: one setting per line.
//   item=<manufacturer part number>|<supplier part number>|<manufacturer>|<description>|<stock>|
//        <price>@<quantity>,...|<name>=<value>;...
//   delay=<ms>   fail=1   disabled=1   crash=1 (the next search ends the process with SIGABRT)
// Each text replaces the brand's whole configuration.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace stub {

struct TStubItem {
    std::u16string ManufacturerPartNumber;
    std::u16string SupplierPartNumber;
    std::u16string Manufacturer;
    std::u16string Description;
    int32_t Stock = 0;
    std::vector<std::pair<std::u16string, int32_t>> Prices; // price text as given, break quantity
    std::vector<std::u16string> Parameters;                 // "name=value"
};

struct TStubConfig {
    std::vector<TStubItem> Items;
    uint32_t DelayMs = 0;
    bool Fail = false;
    bool Disabled = false;
    bool Crash = false;
};

TStubConfig ParseStubOptions(std::u16string_view text);

// ASCII case-insensitive tests of the stub's searches.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);
bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part);

} // namespace stub
