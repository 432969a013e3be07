// Checks of the URL parameters a document takes.
#include "DocumentParameters.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/server/ServiceConnector.h>

#include <algorithm>
#include <limits>

namespace ombrel {

namespace {

// Turns URL texts and catalogue data into values a document can work with. For a filter, the data
// source's fields are sorted into rules that CheckSqlFilter applies together with the connector's
// quotes. Page numbers fall back to a default when the text is no number, and page arithmetic runs
// in 64 bits and is narrowed at the end. Nothing is kept between calls.
constexpr std::int64_t cMaxInt32 = std::numeric_limits<std::int32_t>::max();

// Only a one-character quote is taken; an empty or longer one yields '\0'.
char QuoteChar(const std::string& Quote) { return Quote.size() == 1 ? Quote[0] : '\0'; }

// Which fields of a data source DocumentFields names.
enum class TFieldsWanted { All, Text, DateTime };

bool HoldsWanted(TGenericDBDataType Type, TFieldsWanted Wanted) {
    switch (Wanted) {
    case TFieldsWanted::All:
        return true;
    case TFieldsWanted::Text:
        return Type == gdtText || Type == gdtMemo || Type == gdtHyperLink || Type == gdtAutoNumberGUIDString;
    case TFieldsWanted::DateTime:
        return Type == gdtDate || Type == gdtTimeStamp || Type == gdtTime;
    }
    return false;
}

// The names of the data source's fields that hold what is wanted.
std::vector<std::string> DocumentFields(std::string_view DataSource, TFieldsWanted Wanted) {
    std::vector<std::string> Columns;
    // Queries are looked up first, so a query hides a table of the same name.
    const TTableData* Table = Catalog().GetProperty_QueryData(DataSource);
    if (!Table)
        Table = Catalog().GetProperty_TableData(DataSource);
    if (Table)
        for (const auto& Field : Table->Fields)
            if (HoldsWanted(Field->DataType, Wanted))
                Columns.push_back(Field->SysName);
    return Columns;
}

} // namespace

std::vector<std::string> DocumentFilterColumns(std::string_view DataSource) {
    return DocumentFields(DataSource, TFieldsWanted::All);
}

TSqlFilterCheck CheckDocumentFilter(std::string_view Filter, std::string_view DataSource,
                                    const TDatabaseServiceConnector* Connector) {
    TSqlFilterRules Rules;
    Rules.Columns = DocumentFilterColumns(DataSource);
    // Text and date columns are listed a second time by kind; each is in Columns as well.
    Rules.TextColumns = DocumentFields(DataSource, TFieldsWanted::Text);
    Rules.DateTimeColumns = DocumentFields(DataSource, TFieldsWanted::DateTime);
    Rules.AllowOrderBy = false;
    if (Connector) {
        Rules.IdentifierLeftQuote = QuoteChar(Connector->DBIdentifierLeftQuote);
        Rules.IdentifierRightQuote = QuoteChar(Connector->DBIdentifierRightQuote);
    }
    return CheckSqlFilter(Filter, Rules);
}

std::int32_t StartingOffsetValue(std::string_view Text) {
    std::int32_t Value = 0;
    if (!TryStrToInt_(Text, Value))
        return 0;
    // "40" stays 40 and "-5" becomes 0, while "-1000" passes through for the generator to replace
    // once the record count is known.
    return Value < 0 && Value != cLastPageOffset ? 0 : Value;
}

std::int32_t PageSizeValue(std::string_view Text) {
    std::int32_t Value = 0;
    if (!TryStrToInt_(Text, Value))
        return -1;
    // "-7" becomes -1, but "0" stays 0 and is not read as all records.
    return std::max(Value, -1);
}

std::int32_t LastPageStart(std::int32_t RecordCount, std::int32_t PageSize) {
    if (RecordCount <= 0 || PageSize <= 0)
        return 0;
    // Rounds up: 25 records at 10 a page give 34 / 10 = 3 pages and offset 20; 20 records give 29
    // / 10 = 2 pages and offset 10.
    const std::int64_t Pages = (static_cast<std::int64_t>(RecordCount) + PageSize - 1) / PageSize;
    return static_cast<std::int32_t>((Pages - 1) * PageSize);
}

std::int32_t PageEnd(std::int32_t Offset, std::int32_t PageSize, std::int32_t Extra) {
    // Negative operands count as 0, so offset 40, page size -1 and extra 1 give 41. The first
    // operand is 64 bits wide, which carries the whole sum.
    const std::int64_t End =
        static_cast<std::int64_t>(std::max(Offset, 0)) + std::max(PageSize, 0) + std::max(Extra, 0);
    return static_cast<std::int32_t>(std::min(End, cMaxInt32));
}

std::string InstanceNameValue(std::string_view Ins, std::string_view DocumentName) {
    // Plain ASCII ranges keep the test independent of the locale; "a-b" fails it and gives
    // DocumentName.
    const bool Plain = !Ins.empty() && std::all_of(Ins.begin(), Ins.end(), [](char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
    });
    return std::string(Plain ? Ins : DocumentName);
}

std::string ThemeNameValue(std::string_view Thm) {
    if (!Thm.empty() && Catalog().GetProperty_Theme(Thm))
        return std::string(Thm);
    return Catalog().DefaultTheme;
}

} // namespace ombrel
