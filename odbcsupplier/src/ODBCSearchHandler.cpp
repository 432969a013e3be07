/*
 * Runs a search over the tables of the configuration snapshot that the handler holds from its
 * construction. Each search builds a table's statement with the functions of ODBCSql and reads it
 * through ODBCTableRead, which opens a connection per table. The keyword and manufacturer searches
 * share QueryResults, which adds items to one result set and posts them while rows are still being
 * read; the supplier part search posts a single item and stops. Errors are caught per table, so a
 * table that fails does not keep the later ones from being searched.
 */
#include "ODBCSearchHandler.h"

#include <qzw/Supplier.h>

#include "ODBCSourceRelationship.h"
#include "ODBCTableRead.h"
#include "OdbcSecrets.h"

namespace quillon {

namespace {

using qzw::MakeObject;
using qzw::TDispatchRef;

ole::ComPtr<IUnknown> AsUnknown(const TDispatchRef& object) { return ole::ComPtr<IUnknown>(object.Get()); }

} // namespace

TCustomODBCSearchHandler::TCustomODBCSearchHandler(bool createSuspended, std::u16string supplierName)
    : qzw::TSupplierSearchHandler(createSuspended, std::move(supplierName)) {}

TODBCSearchHandlerCatalog::TODBCSearchHandlerCatalog(bool createSuspended, std::u16string supplierName,
                                                     std::shared_ptr<const TODBCSettings> prefs)
    : TCustomODBCSearchHandler(createSuspended, std::move(supplierName)), fPrefs(std::move(prefs)) {}

// Without a connection string or keywords the results reference is left untouched. Otherwise it is
// set before the first query, so the caller gets a set, perhaps an empty one, even when every
// table fails.
void TODBCSearchHandlerCatalog::SearchByKeyword(const std::u16string& keywords, int32_t recordCount,
                                                int32_t startRecord, uint8_t, TDispatchRef, TDispatchRef,
                                                winmsg::HWND handle, TDispatchRef& results) {
    if (fPrefs->ConnectObject.FConnectString.empty() || keywords.empty())
        return;
    auto set = MakeObject<qzw::TSupplierSearchResults>();
    auto statistics = MakeObject<qzw::TSupplierSearchStatistics>(FSupplierName);
    set->SetSearchStatistics(statistics->AsDispatch());
    results = set->AsDispatch();
    const std::string text = ole::Utf16ToUtf8(keywords);
    for (const TODBCTable& table : fPrefs->Tables) {
        std::optional<SqlStatement> statement;
        // Only building the statement needs a handler here, for names that cannot be quoted;
        // QueryResults catches the errors of running it.
        try {
            statement = KeywordStatement(fPrefs->ConnectObject, table, text);
        } catch (const SqlNameError& e) {
            ReportTableError(table, e.what(), handle);
            continue;
        }
        // No statement means that none of the table's columns takes part in a keyword search; the
        // table is passed over without an error.
        if (statement)
            QueryResults(table, *statement, handle, *set.Get(), *statistics.Get(), recordCount, startRecord);
    }
}

void TODBCSearchHandlerCatalog::SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                                               winmsg::HWND handle, TDispatchRef& results) {
    if (fPrefs->ConnectObject.FConnectString.empty() || manufacturerPartNumber.empty()) {
        PostNothingSearched(handle);
        return;
    }
    auto set = MakeObject<qzw::TSupplierSearchResults>();
    auto statistics = MakeObject<qzw::TSupplierSearchStatistics>(FSupplierName);
    set->SetSearchStatistics(statistics->AsDispatch());
    results = set->AsDispatch();
    const std::string text = ole::Utf16ToUtf8(manufacturerPartNumber);
    for (const TODBCTable& table : fPrefs->Tables) {
        // ManufacturerStatement builds one condition per pair; without pairs its SQL would end at
        // "WHERE ".
        if (table.FieldsMapping.ManufacturerCount() == 0) {
            ReportMissingMapping("Manufacturer Part Num", handle);
            continue;
        }
        try {
            // This search has no paging arguments, so each table starts at row 1 and stops once it
            // has given 100 items or more.
            QueryResults(table, ManufacturerStatement(fPrefs->ConnectObject, table, text), handle, *set.Get(),
                         *statistics.Get(), 100, 1);
        } catch (const SqlNameError& e) {
            ReportTableError(table, e.what(), handle);
        }
    }
}

void TODBCSearchHandlerCatalog::SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t,
                                                           TDispatchRef& item, winmsg::HWND handle) {
    if (fPrefs->ConnectObject.FConnectString.empty() || supplierPartNumber.empty()) {
        PostNothingSearched(handle);
        return;
    }
    const std::string text = ole::Utf16ToUtf8(supplierPartNumber);
    for (const TODBCTable& table : fPrefs->Tables) {
        try {
            auto statement = SupplierPartStatement(fPrefs->ConnectObject, table, text);
            // An unmapped supplier part column is reported for this table, and the search goes on
            // with the next one.
            if (!statement) {
                ReportMissingMapping("Supplier Part Num", handle);
                continue;
            }
            auto data = ReadFirstItem(fPrefs->ConnectObject, table, *statement);
            if (!data)
                continue;
            // Tables are tried in the order of the configuration and the first item found ends the
            // search; a table without a match just leads to the next.
            item = MakeObject<TODBCSourceRelationship>(*data)->AsDispatch();
            PostResult(item.Get(), handle);
            return;
        } catch (const std::exception& e) {
            ReportTableError(table, e.what(), handle);
        }
    }
}

void TODBCSearchHandlerCatalog::QueryResults(const TODBCTable& table, const SqlStatement& statement,
                                             winmsg::HWND handle, qzw::TSupplierSearchResults& results,
                                             qzw::TSupplierSearchStatistics& statistics, int32_t recordCount,
                                             int32_t startRecord) {
    // Items are made per manufacturer pair, so a table without pairs can give none and is not even
    // connected to.
    if (table.FieldsMapping.ManufacturerCount() == 0)
        return;
    const uint32_t start = qzw::TickCount();
    try {
        // Items reach the set and the window from inside the read. If the read fails halfway,
        // those already handed over stay and only the statistics of this table are not posted.
        TableReadCounts counts =
            ReadTableItems(fPrefs->ConnectObject, table, statement, recordCount, startRecord, [&](ODBCItemData&& data) {
                TDispatchRef item = MakeObject<TODBCSourceRelationship>(data)->AsDispatch();
                results.Add(AsUnknown(item));
                PostResult(item.Get(), handle);
            });
        statistics.SetState_RecordCount(static_cast<int32_t>(counts.rows - counts.skipped));
        // The set is shared by the tables of one search, so this count includes the items of the
        // tables read before.
        statistics.SetState_SearchResultCount(results.GetCount());
        PostStatistics(statistics, start, handle);
    } catch (const std::exception& e) {
        ReportTableError(table, e.what(), handle);
    }
}

void TODBCSearchHandlerCatalog::ReportTableError(const TODBCTable& table, const std::string& message,
                                                 winmsg::HWND handle) {
    std::string text = "Table \"" + table.TableName + "\": " + message;
    // Driver messages can repeat parts of the connection string. The password values are passed
    // along so that one quoted without its key is masked too.
    PostSearchError(ole::Utf8ToUtf16(Scrub(text, PasswordValues(fPrefs->ConnectObject.FConnectString))), handle);
}

void TODBCSearchHandlerCatalog::ReportMissingMapping(const char* parameter, winmsg::HWND handle) {
    PostSearchError(ole::Utf8ToUtf16("Field mapping for param \"" + std::string(parameter) + "\" was not found"),
                    handle);
}

} // namespace quillon
