// The ODBC supplier: the one brand "ODBC" of Supplier_ODBC.so, searching the tables of a user
// database described by its options text.
#pragma once

#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>

#include <memory>

#include "ODBCPreferences.h"

namespace quillon {

class TODBCSupplier : public qzw::TSupplier {
public:
    explicit TODBCSupplier(int32_t brandIndex);

protected:
    // A handler reading the configuration in force when the search starts.
    std::unique_ptr<qzw::TSupplierSearchHandler> CreateSearchHandler() override;
    void ApplyOptions(const std::u16string& options) override;

private:
    TODBCPreferences fPrefs;
};

} // namespace quillon
