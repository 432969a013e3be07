// What the data layer asks of the application catalogue: the system SQL of a catalogued query,
// the key column of a catalogued table, the MIME type of an extension, the root of the blob
// folders and the browser character set. The catalogue installs its answers when it is made;
// before, nothing is catalogued and the character set is "utf-8", as in a new catalogue.
// Threads: DataCatalog() and the lookups may be called from any thread; SetDataCatalog is called
// when the catalogue is made.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrel {

class TDataCatalog {
public:
    virtual ~TDataCatalog() = default;

    // The system SQL of the catalogued query Name; nullopt when there is none.
    virtual std::optional<std::string> QuerySystemSQL(std::string_view Name) const = 0;
    // The system name of the catalogued table's key column (the last one when it has several);
    // empty when the table or its key is unknown.
    virtual std::string TableKeyField(std::string_view Table) const = 0;
    // The MIME type of a file extension; empty when unknown.
    virtual std::string MIMEType(std::string_view Extension) const = 0;
    // The folder below which linked blob files are kept.
    virtual std::string URLRoot() const = 0;
    virtual std::string BrowserCharSet() const = 0;
};

// The installed catalogue, else one with nothing catalogued. The object outlives every caller.
const TDataCatalog& DataCatalog();
void SetDataCatalog(const TDataCatalog* Catalog);

} // namespace ombrel
