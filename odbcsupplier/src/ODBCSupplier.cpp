/*
 * Gives each search a handler with its own snapshot of the configuration, so options applied while
 * a search runs take effect from the next one.
 */
#include "ODBCSupplier.h"

#include <qzw/PluginExports.h>

#include "ODBCSearchHandler.h"

namespace quillon {

TODBCSupplier::TODBCSupplier(int32_t brandIndex) : qzw::TSupplier(brandIndex) { FSourceName = u"ODBC"; }

std::unique_ptr<qzw::TSupplierSearchHandler> TODBCSupplier::CreateSearchHandler() {
    return std::make_unique<TODBCSearchHandlerCatalog>(false, FSourceName, fPrefs.Snapshot());
}

void TODBCSupplier::ApplyOptions(const std::u16string& options) { fPrefs.LoadPreferences(ole::Utf16ToUtf8(options)); }

} // namespace quillon
