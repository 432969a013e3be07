// The lookup of a combo box through the connector model.

#include <ombrel/documents/ComboLookup.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/server/ServiceConnector.h>

#include <algorithm>
#include <numeric>

namespace ombrel {

// Loads the list of a combo box from a data source and keeps each shown text linked to its value.
// Texts stand in Items, and ValueIndexes holds for each text the place of its value in Values, so
// sorting moves texts and indexes and leaves Values in load order. Loading clears the old list,
// finds the dataset and its connector, runs the query, adds rows up to the limit and sorts last.
// An error on the way ends the reading and keeps the rows gathered so far.
void TLookupItems::Clear() {
    Items.clear();
    ValueIndexes.clear();
    Values.clear();
}

void TLookupItems::Add(std::string Text, std::string Value) {
    // The index is taken before the value is appended, so it is the place the value is about to
    // get.
    ValueIndexes.push_back(static_cast<std::int32_t>(Values.size()));
    Values.push_back(std::move(Value));
    Items.push_back(std::move(Text));
}

// Sorts a list of positions first and then rebuilds both lists from it. Texts "pear", "apple" with
// values "1", "2" give the order 1, 0, so ValueOf(0) is "2" for "apple". Equal texts keep their
// load order. ValueIndexes must be as long as Items, since it is read by the same positions.
void TLookupItems::Sort() {
    std::vector<std::size_t> Order(Items.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    std::stable_sort(Order.begin(), Order.end(),
                     [&](std::size_t A, std::size_t B) { return AnsiCompareText(Items[A], Items[B]) < 0; });
    std::vector<std::string> SortedItems;
    std::vector<std::int32_t> SortedIndexes;
    SortedItems.reserve(Order.size());
    SortedIndexes.reserve(Order.size());
    for (std::size_t i : Order) {
        SortedItems.push_back(std::move(Items[i]));
        SortedIndexes.push_back(ValueIndexes[i]);
    }
    Items = std::move(SortedItems);
    ValueIndexes = std::move(SortedIndexes);
}

// An item without a usable value index stands for itself and its text is returned. Index must be
// below Items.size(), because that fallback does no range check. The result refers into the lists,
// so it lasts only until they change.
const std::string& TLookupItems::ValueOf(std::size_t Index) const {
    const std::int32_t V = Index < ValueIndexes.size() ? ValueIndexes[Index] : -1;
    if (V >= 0 && static_cast<std::size_t>(V) < Values.size())
        return Values[static_cast<std::size_t>(V)];
    return Items[Index];
}

std::string LookupSQL(const TDatabaseServiceConnector& Connector, const TTableData& Dataset,
                      const TLookupSource& Source) {
    // A query brings its own SQL, so the source's field names matter only when the rows are read.
    if (const auto* Query = dynamic_cast<const TQueryData*>(&Dataset))
        return Query->SystemSQL;
    std::string SQL = "SELECT " + Connector.GetSQLID(Source.DataField);
    // A field that is both value and text is selected once; the reader then finds the same column
    // under both names.
    if (Source.DataField != Source.TextField)
        SQL += "," + Connector.GetSQLID(Source.TextField);
    return SQL + " FROM " + Connector.GetSQLID(Source.DataSource);
}

namespace {

// Request values go to the record set's parameters of the same name as text: bound, never
// part of the SQL.
void BindURLParameters(TAnyDBRecordset& Recordset, const std::vector<std::unique_ptr<TURLParameter>>& Parameters) {
    for (const auto& P : Parameters)
        if (P)
            if (TAnyDBParameter* Param = Recordset.FindParam(P->Name))
                Param->SetProperty_AsString(P->Value);
}

} // namespace

void LoadLookupItems(const TLookupSource& Source, TLookupItems& Result) {
    Result.Clear();
    if (Source.DataSource.empty() || (Source.DataField.empty() && Source.TextField.empty()))
        return;
    TTableData* Dataset = Catalog().GetProperty_DatasetData(Source.DataSource);
    if (!Dataset)
        return;
    TDatabaseServiceConnector* Connector = Dataset->GetProperty_DBServiceConnector();
    // Without record set support in the connector the list stays empty and no connection is made.
    if (!Connector || !(Connector->Capabilities() & CapabilityBit(dcSupportsRecordset)))
        return;
    const std::string BrowserCharSet = BrowserCharSetToDatabaseCharSet(Catalog().XAppBrowserCharSet);
    try {
        auto Connection = Connector->CreateConnection();
        Connection->SetProperty_Connected(true);
        auto Recordset =
            Connection->CreateDBRecordset(LookupSQL(*Connector, *Dataset, Source), Source.DataSource, false, nullptr);
        if (!Recordset)
            return;
        // Values are bound after Prepare and before Open, so that the query runs with them.
        if (Dataset->IsParametric) {
            Recordset->Prepare();
            if (Source.URLParameters)
                BindURLParameters(*Recordset, *Source.URLParameters);
        }
        Recordset->Open();
        TAnyDBField* Text = Recordset->FindField(Source.TextField);
        TAnyDBField* Data = Recordset->FindField(Source.DataField);
        // Both fields must be in the record set, otherwise no row is added.
        if (Text && Data) {
            for (Recordset->First(); !Recordset->EOF_(); Recordset->Next()) {
                // A negative MaxRecords means no limit and 0 loads nothing. The test comes before
                // the row is added, so a limit of 3 stops with exactly 3 items.
                if (Source.MaxRecords >= 0 && Result.Items.size() >= static_cast<std::size_t>(Source.MaxRecords))
                    break;
                Result.Add(ChangeEncoding(Text->GetProperty_AsString(), Source.DBCharSet, BrowserCharSet),
                           ChangeEncoding(Data->GetProperty_AsString(), Source.DBCharSet, BrowserCharSet));
            }
        }
    } catch (const std::exception&) {
        // The list shows what was read; a lookup never stops the page.
    }
    // Being after the try block, this also sorts a list cut short by an error. The limit has been
    // applied by now, so it keeps the first rows of the record set, not the first in alphabetical
    // order.
    if (Source.Sorted)
        Result.Sort();
}

} // namespace ombrel
