// The lookup of a combo box: the texts and keys of a catalogue table or query read through the
// catalogue's connector model. The SQL is built from the template's names quoted as
// identifiers; values of the request reach a parametric data set only as bound parameters. A
// TLookupItems belongs to the control (one request thread) that asked for it; the connection
// and record set live only while the lookup runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ombrel {

class TDatabaseServiceConnector;
class TTableData;
class TURLParameter;

// Display texts, each with the index of its key in Values (kept when the texts are sorted).
struct TLookupItems {
    std::vector<std::string> Items;
    std::vector<std::int32_t> ValueIndexes;
    std::vector<std::string> Values;

    void Clear();
    void Add(std::string Text, std::string Value);
    // Orders the texts without regard to case; equal texts keep the order they were read in.
    void Sort();
    // The key of item Index: the value at its index when that lies within Values, else the text.
    const std::string& ValueOf(std::size_t Index) const;
};

struct TLookupSource {
    std::string DataSource, DataField, TextField;
    std::int32_t MaxRecords = 50; // negative: no limit
    bool Sorted = false;
    std::string DBCharSet; // the control's database character set
    // The current request's URL parameters (null without a request).
    const std::vector<std::unique_ptr<TURLParameter>>* URLParameters = nullptr;
};

// The SELECT of a lookup: a query's system SQL, else the key column, the text column when its
// name differs, and the table, each quoted by the connector.
std::string LookupSQL(const TDatabaseServiceConnector& Connector, const TTableData& Dataset,
                      const TLookupSource& Source);

// Reads the lookup into Result (cleared first). Nothing is read without a data source and a
// field name, for a data set the catalogue does not know or whose connector has no record sets.
// Rows stop at MaxRecords; a failure while reading keeps the rows read before it.
void LoadLookupItems(const TLookupSource& Source, TLookupItems& Result);

} // namespace ombrel
