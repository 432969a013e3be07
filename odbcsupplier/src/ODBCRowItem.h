// What one result item holds when filled from a row of a table query: the table's mapped columns
// and one manufacturer column pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ODBCPreferences.h"

namespace quillon {

class OdbcQuery;

struct ODBCItemData {
    struct PriceBreak {
        std::string price;
        int32_t quantity = 0;
    };
    struct Availability {
        std::string leadTime;
        int32_t quantity = 0;
    };
    std::string SupplierName;
    std::string SupplierPartNumber;
    std::string ManufacturerName;
    std::string ManufacturerPartNumber;
    std::string Description;
    std::string ProductPhotoURL = "about:blank";
    std::string Currency;
    int32_t QuantityOnHand = 0;
    std::vector<PriceBreak> Pricing;
    std::vector<std::string> Parameters; // name "=" value, "Source Table" first
    std::vector<Availability> Availability;
};

// The item of the query's current row for one manufacturer pair, or nothing when the row gives no
// manufacturer name or part number. A mapped column the row lacks raises OdbcError.
std::optional<ODBCItemData> ItemFromRow(const TODBCTable& table, const OdbcQuery& row, const std::string& manNameField,
                                        const std::string& manPartField);

} // namespace quillon
