// What a document takes from its request's URL, checked before it reaches SQL or HTML: the
// filter ("SQLFilter", a plain condition over the columns the band SQL selects from), the page
// ("StartingOffset", "PageSize", with arithmetic that cannot overflow), the instance name
// ("ins", the prefix of every identifier the document writes) and the theme ("thm").
//
// Free functions; the catalogue lookups read the catalogue, which is only read after its start,
// so any request thread may call them.
#pragma once

#include <ombrel/server/SqlFilter.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TDatabaseServiceConnector;

// The offset that stands for the last page.
inline constexpr std::int32_t cLastPageOffset = -1000;

// The columns a filter over the data source may name: the system names of the fields of the
// catalogue query or table DataSource names; none when it names neither.
std::vector<std::string> DocumentFilterColumns(std::string_view DataSource);

// Checks a filter from the URL: its condition part only (no ORDER BY, no parameters) over
// DocumentFilterColumns(DataSource), bare or between the connector's identifier quotes.
TSqlFilterCheck CheckDocumentFilter(std::string_view Filter, std::string_view DataSource,
                                    const TDatabaseServiceConnector* Connector);

// "StartingOffset": 0 for a non-number or a negative value other than cLastPageOffset.
std::int32_t StartingOffsetValue(std::string_view Text);
// "PageSize": -1 (all records) for a non-number or a value below -1.
std::int32_t PageSizeValue(std::string_view Text);
// The offset of the last page of RecordCount records: (ceil(count / size) - 1) * size; 0 without
// records or a positive page size.
std::int32_t LastPageStart(std::int32_t RecordCount, std::int32_t PageSize);
// Offset + PageSize + Extra for non-negative operands, held at the largest 32-bit value.
std::int32_t PageEnd(std::int32_t Offset, std::int32_t PageSize, std::int32_t Extra = 0);

// "ins" when it is made of letters, digits and "_" only (and not empty), else DocumentName.
std::string InstanceNameValue(std::string_view Ins, std::string_view DocumentName);
// "thm" when the catalogue has that theme, else the catalogue's default theme.
std::string ThemeNameValue(std::string_view Thm);

} // namespace ombrel
