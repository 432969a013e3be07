// The search handler of the ODBC supplier: one SELECT per enabled table of the options, rows
// turned into result items; with a window, items, statistics and errors are posted as they come.
#pragma once

#include <qzw/SearchHandler.h>

#include <memory>
#include <string>

#include "ODBCPreferences.h"
#include "ODBCSql.h"

namespace qzw {
class TSupplierSearchResults;
class TSupplierSearchStatistics;
} // namespace qzw

namespace quillon {

// The ODBC handler base: no category parameters, and searches that find nothing.
class TCustomODBCSearchHandler : public qzw::TSupplierSearchHandler {
public:
    TCustomODBCSearchHandler(bool createSuspended, std::u16string supplierName);

    void SearchByKeyword(const std::u16string&, int32_t, int32_t, uint8_t, qzw::TDispatchRef, qzw::TDispatchRef,
                         winmsg::HWND, qzw::TDispatchRef&) override {}
    void SearchBySupplierPartNumber(const std::u16string&, uint8_t, qzw::TDispatchRef&, winmsg::HWND) override {}
    void SearchByManufacturerPartNumber(const std::u16string&, winmsg::HWND, qzw::TDispatchRef&) override {}
    void GetCategoryParameters(qzw::TDispatchRef, winmsg::HWND, qzw::TDispatchRef& categoryParameters) override {
        categoryParameters.Reset();
    }
};

class TODBCSearchHandlerCatalog : public TCustomODBCSearchHandler {
public:
    // prefs: the configuration this search reads, kept for the whole search.
    TODBCSearchHandlerCatalog(bool createSuspended, std::u16string supplierName,
                              std::shared_ptr<const TODBCSettings> prefs);

    void SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                         uint8_t searchFilters, qzw::TDispatchRef category, qzw::TDispatchRef parametricFilters,
                         winmsg::HWND handle, qzw::TDispatchRef& results) override;
    void SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                    qzw::TDispatchRef& item, winmsg::HWND handle) override;
    void SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber, winmsg::HWND handle,
                                        qzw::TDispatchRef& results) override;

private:
    // One table's query of a result search; its errors end the table and are reported.
    void QueryResults(const TODBCTable& table, const SqlStatement& statement, winmsg::HWND handle,
                      qzw::TSupplierSearchResults& results, qzw::TSupplierSearchStatistics& statistics,
                      int32_t recordCount, int32_t startRecord);
    // A search error for one table: posted to the window (the text never holds a password).
    void ReportTableError(const TODBCTable& table, const std::string& message, winmsg::HWND handle);
    void ReportMissingMapping(const char* parameter, winmsg::HWND handle);

    std::shared_ptr<const TODBCSettings> fPrefs;
};

} // namespace quillon
