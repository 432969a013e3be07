/*
 * Turns the data layer's lookups into reads of the current catalogue, fetched anew on each call
 * through one shared instance that adds no fields of its own.
 */
#include <ombrel/server/Catalog.h>

#include "DataCatalog.h"

namespace ombrel {

namespace {

// The data layer's questions, answered by the catalogue of the moment.
class TCatalogForData final : public TDataCatalog {
public:
    std::optional<std::string> QuerySystemSQL(std::string_view Name) const override {
        // A missing query gives nullopt, which callers can tell apart from a query whose SQL text
        // is empty.
        if (const TQueryData* Query = Catalog().GetProperty_QueryData(Name))
            return Query->SystemSQL;
        return std::nullopt;
    }
    std::string TableKeyField(std::string_view Table) const override {
        std::string KeyName;
        // The loop does not stop at the first key field, so the last one marked wins; no table or
        // no key gives "".
        if (const TTableData* Data = Catalog().GetProperty_TableData(Table))
            for (const auto& Field : Data->Fields)
                if (Field->IsKeyField)
                    KeyName = Field->SysName;
        return KeyName;
    }
    std::string MIMEType(std::string_view Extension) const override { return Catalog().GetMIMEType(Extension); }
    std::string URLRoot() const override { return Catalog().URLRoot; }
    std::string BrowserCharSet() const override { return Catalog().XAppBrowserCharSet; }
};

} // namespace

const TDataCatalog& CatalogForData() {
    static const TCatalogForData Answers;
    return Answers;
}

} // namespace ombrel
