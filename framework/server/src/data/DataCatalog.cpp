/*
 * Publishes the installed catalogue through one atomic pointer that is not owned, and answers from
 * a catalogue with nothing in it while that pointer is null.
 */
#include "DataCatalog.h"

#include <atomic>

namespace ombrel {

namespace {

class TNoDataCatalog final : public TDataCatalog {
public:
    std::optional<std::string> QuerySystemSQL(std::string_view) const override { return std::nullopt; }
    std::string TableKeyField(std::string_view) const override { return {}; }
    std::string MIMEType(std::string_view) const override { return {}; }
    std::string URLRoot() const override { return {}; }
    std::string BrowserCharSet() const override { return "utf-8"; }
};

std::atomic<const TDataCatalog*> gvDataCatalog{nullptr};

} // namespace

const TDataCatalog& DataCatalog() {
    if (const TDataCatalog* Catalog = gvDataCatalog.load())
        return *Catalog;
    // Made on first need, once even when several threads arrive together; installing null later
    // leads back here.
    static const TNoDataCatalog None;
    return None;
}

void SetDataCatalog(const TDataCatalog* Catalog) { gvDataCatalog = Catalog; }

} // namespace ombrel
