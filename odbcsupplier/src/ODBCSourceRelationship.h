// The result item of the ODBC supplier: filled from one row of a table query and one
// manufacturer column pair; its supplier source is always "ODBC".
#pragma once

#include <qzw/Supplier.h>

#include <string>

#include "ODBCRowItem.h"

namespace quillon {

class TODBCSourceRelationship : public qzw::TSupplierSourceRelationship {
public:
    // Takes over what a row gave.
    explicit TODBCSourceRelationship(const ODBCItemData& data);

    std::u16string GetState_SupplierName() override { return FSupplierName; }
    std::u16string GetState_SupplierSource() override { return u"ODBC"; }

private:
    std::u16string FSupplierName;
};

} // namespace quillon
