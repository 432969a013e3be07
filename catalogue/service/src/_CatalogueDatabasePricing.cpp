/*
 * Answers which prices, supplier items and item details belong to a list of manufacturer item
 * GUIDs. Pricing has two sources: the latest snapshots stored in the database, for suppliers
 * refreshed on an interval, and a live search, for suppliers marked with the live interval;
 * GetSuppliers splits the active suppliers between them. Stored rows enter the result first, live
 * rows after them. The queries share one path: numbered placeholders are written into the text,
 * RunQuery binds and reads, and most readers drop rows whose GUID differs in letter case from the
 * one requested.
 */
#include <ombrel/catalogue/_CatalogueDatabasePricing.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FormatSettings.h>
#include <ombrel/runtime/Log.h>
#include "SupplierItemSearch.h"
#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/catalogue/_RT_Supplier_Procs.h>
#include <ombrel/catalogue/_SupplierCache.h>

#include "_CatalogueDatabaseDialect.h"

namespace ombrel {

namespace {

// The text ends inside an open "IN (", which the caller fills and closes. Prices are reached only
// through CAT_SItemHistoryOptimization, so older snapshots don't appear. The snapshot's two time
// columns are the time of the query, not stored dates. The column aliases are the names LoadFromDB
// reads by, so a renamed alias has to change there too.
constexpr std::string_view cStoredPricingSelect =
    "SELECT M.GUID AS MItem_GUID, M.Name AS MItem_Name, M.SKU AS MItem_SKU, M.Description AS MItem_Description, "
    "CAT_MOrganization.GUID AS MOrganization_GUID, CAT_MOrganization.Name AS MOrganization_Name, "
    "CAT_MItemCategory.GUID AS MItemCategory_GUID, CAT_MItemCategory.Name AS MItemCategory_Name, "
    "CAT_MItemCategory.Description AS MItemCategory_Description, S.GUID AS SItem_GUID, S.SKU AS SItem_SKU, "
    "S.Description AS SItem_Description, S.URL AS SItem_URL, S.PricingLastCheckedAt AS SItem_PricingLastCheckedAt, "
    "CAT_SItemCategory.GUID AS SItemCategory_GUID, CAT_SItemCategory.Name AS SItemCategory_Name, "
    "CAT_SItemCategory.Description AS SItemCategory_Description, CAT_SOrganization.GUID AS SOrganization_GUID, "
    "CAT_SOrganization.Name AS SOrganization_Name, HO.HistoryGUID AS SItemHistory_GUID, "
    "CURRENT_TIMESTAMP AS SItemHistory_CreatedAt, CURRENT_TIMESTAMP AS SItemHistory_LastModifiedAt, "
    "HO.AvailableQuantity AS SItemHistory_AvailableQuantity, HO.Currency AS SItemHistory_Currency, "
    "CAT_SItemPricing.GUID AS SItemPricing_GUID, CAT_SItemPricing.BreakQuantity AS SItemPricing_BreakQuantity, "
    "CAT_SItemPricing.Price AS SItemPricing_Price, CAT_Supplier.GUID AS SItemSupplierGUID, "
    "CAT_Supplier.Name AS SItemSupplierName "
    "FROM CAT_MItem M LEFT JOIN CAT_SItem S ON S.MItemGUID = M.GUID "
    "LEFT JOIN CAT_SItemHistoryOptimization HO ON HO.SItemGUID = S.GUID "
    "LEFT JOIN CAT_SItemPricing ON CAT_SItemPricing.SItemHistoryGUID = HO.HistoryGUID "
    "LEFT JOIN CAT_SItemCategory ON CAT_SItemCategory.GUID = S.SItemCategoryGUID "
    "LEFT JOIN CAT_SOrganization ON CAT_SOrganization.GUID = CAT_SItemCategory.SOrganizationGUID "
    "LEFT JOIN CAT_MItemCategory ON M.MItemCategoryGUID = CAT_MItemCategory.GUID "
    "LEFT JOIN CAT_MOrganization ON CAT_MOrganization.GUID = CAT_MItemCategory.OrganizationGUID "
    "LEFT JOIN CAT_Supplier ON CAT_SOrganization.SupplierGUID = CAT_Supplier.GUID "
    "WHERE M.GUID IN (";

// The inner joins make a row depend on each table: an item without a supplier item, or with a
// category missing on either side, is absent from the result. An item with three supplier items
// gives three rows.
constexpr std::string_view cSItemDetailSelect =
    "SELECT\n\rCAT_MItem.GUID AS MItem_GUID, CAT_MItem.Name AS MItem_Name, CAT_MItem.SKU AS MItem_SKU, "
    "CAT_MItem.Description AS MItem_Description, CAT_MItemCategory.GUID AS MItemCategory_GUID, "
    "CAT_MItemCategory.Name AS MItemCategory_Name, CAT_MItemCategory.Description AS MItemCategory_Description, "
    "CAT_MOrganization.GUID AS MOrganization_GUID, CAT_MOrganization.Name AS MOrganization_Name, "
    "CAT_SItem.GUID AS SItem_GUID, CAT_SItem.SKU AS SItem_SKU, CAT_SItem.Description AS SItem_Description, "
    "CAT_SItemCategory.GUID AS SItemCategory_GUID, CAT_SItemCategory.Name AS SItemCategory_Name, "
    "CAT_SItemCategory.Description AS SItemCategory_Description, CAT_SOrganization.GUID AS SOrganization_GUID, "
    "CAT_SOrganization.Name AS SOrganization_Name "
    "FROM CAT_MItem INNER JOIN CAT_SItem ON CAT_MItem.GUID = CAT_SItem.MItemGUID "
    "INNER JOIN CAT_SItemCategory ON CAT_SItemCategory.GUID = CAT_SItem.SItemCategoryGUID "
    "INNER JOIN CAT_SOrganization ON CAT_SOrganization.GUID = CAT_SItemCategory.SOrganizationGUID "
    "INNER JOIN CAT_MItemCategory ON CAT_MItem.MItemCategoryGUID = CAT_MItemCategory.GUID "
    "INNER JOIN CAT_MOrganization ON CAT_MOrganization.GUID = CAT_MItemCategory.OrganizationGUID "
    "WHERE CAT_MItem.GUID IN (";

// An item without a category, or whose category has no organization, gives no row, and so is left
// out of the live search as well.
constexpr std::string_view cMItemDetailSelect =
    "SELECT\n\rCAT_MItem.GUID AS MItem_GUID, CAT_MItem.Name AS MItem_Name, CAT_MItem.SKU AS MItem_SKU, "
    "CAT_MItem.Description AS MItem_Description, CAT_MItemCategory.GUID AS MItemCategory_GUID, "
    "CAT_MItemCategory.Name AS MItemCategory_Name, CAT_MItemCategory.Description AS MItemCategory_Description, "
    "CAT_MOrganization.GUID AS MOrganization_GUID, CAT_MOrganization.Name AS MOrganization_Name "
    "FROM CAT_MItem INNER JOIN CAT_MItemCategory ON CAT_MItem.MItemCategoryGUID = CAT_MItemCategory.GUID "
    "INNER JOIN CAT_MOrganization ON CAT_MOrganization.GUID = CAT_MItemCategory.OrganizationGUID "
    "WHERE CAT_MItem.GUID IN (";

// The LEFT JOIN keeps suppliers that have no options row; their SO columns are NULL. GetSuppliers
// appends a further AND condition, so the text has to end within the WHERE clause.
constexpr std::string_view cSuppliersSelect =
    "SELECT S.GUID AS SupplierGUID FROM CAT_Supplier S LEFT JOIN CAT_SupplierOptions SO ON S.GUID = SO.SupplierGUID "
    "WHERE S.IsActive = 1";

// The placeholders of a list of Count values named Prefix0, Prefix1, ...: ":G0, :G1, ...".
std::string Placeholders(std::string_view Prefix, std::size_t Count) {
    // A Count of 0 gives an empty text, and "IN ()" isn't valid SQL, so callers return early on an
    // empty list.
    std::string Text;
    for (std::size_t i = 0; i < Count; ++i) {
        if (i)
            Text += ", ";
        Text += ":";
        Text += Prefix;
        Text += std::to_string(i);
    }
    return Text;
}

void CheckGUIDCount(std::size_t Count) {
    // Each GUID becomes a parameter of its own, so the limit bounds the size of the statement. The
    // public functions check it before any SQL is built.
    if (Count > cMaxQueryGUIDs)
        RaiseError(cTooManyGUIDsMessage);
}

template <class List>
void BindList(TAnyDBRecordset& RecordSet, std::string_view Prefix, const List& Values) {
    // The names have to match those Placeholders writes, apart from the colon: the value at index
    // 0 with prefix "G" goes to ":G0". Both must be given the same prefix and count.
    for (std::size_t i = 0; i < Values.size(); ++i)
        RecordSet.ParamByName(std::string(Prefix) + std::to_string(i)).SetProperty_AsString(Values[i]);
}

// The requested GUIDs, bound in order. Databases whose collation ignores letter case answer
// rows of other GUIDs too; only rows of a requested GUID, letter case counting, are kept.
struct TGUIDList {
    explicit TGUIDList(const _StringList& GUIDs) {
        Values.reserve(static_cast<std::size_t>(GUIDs.Count()));
        for (std::int32_t i = 0; i < GUIDs.Count(); ++i)
            Values.push_back(GUIDs.GetItems(i));
        // Duplicates stay in Values, where each has its own placeholder, and fall together in the
        // set.
        Requested.insert(Values.begin(), Values.end());
    }
    // Compares exactly: if "ab12" was requested and the database also answers a row of "AB12",
    // that row is refused.
    bool Has(const std::string& GUID) const { return Requested.count(GUID) != 0; }

    // The index in this list is the number of the placeholder, so it must not be reordered between
    // building the text and binding.
    std::vector<std::string> Values;
    std::unordered_set<std::string> Requested;
};

// Runs SQL, binding values through Bind, and hands each row to Read; on a database error the
// statement is logged at debug level and the error raised again.
template <class Binder, class Reader>
void RunQuery(TDataConnection_AbstractDB& Connection, const std::string& SQL, Binder&& Bind, Reader&& Read) {
    try {
        std::unique_ptr<TAnyDBRecordset> RecordSet = Connection.GetRecordSet(SQL);
        // Parameters are reached after Prepare and need their values before Open, so Bind runs
        // between the two.
        RecordSet->Prepare();
        Bind(*RecordSet);
        RecordSet->Open();
        while (!RecordSet->EOF_()) {
            // Read sees the current row only and must not move the record set; the loop does that.
            Read(*RecordSet);
            RecordSet->Next();
        }
    } catch (...) {
        // Errors thrown by Bind or Read pass through here as well. Only the statement text is
        // logged, without the bound values, and the bare throw keeps the exception's original
        // type.
        Logger().Debug(SQL);
        throw;
    }
}

std::string Text(const TAnyDBRecordset& R, std::string_view Name) { return R.FieldByName(Name).GetProperty_AsString(); }

// Fills the part that item and supplier item details have in common; both detail selects therefore
// need these aliases.
void ReadMItemFields(const TAnyDBRecordset& R, CAT_MItemDetail& D) {
    D.MItem_GUID = Text(R, "MItem_GUID");
    D.MItem_Name = Text(R, "MItem_Name");
    D.MItem_SKU = Text(R, "MItem_SKU");
    D.MItem_Description = Text(R, "MItem_Description");
    D.MItemCategory_GUID = Text(R, "MItemCategory_GUID");
    D.MItemCategory_Name = Text(R, "MItemCategory_Name");
    D.MOrganization_GUID = Text(R, "MOrganization_GUID");
    D.MOrganization_Name = Text(R, "MOrganization_Name");
}

// One detail record per row of Select over the requested items: the item's fields, then
// ReadMore's.
template <class Detail, class List, class Reader>
void FindDetails(TDataConnection_AbstractDB& Connection, std::string_view Select, const _StringList& MItemGUIDs,
                 List& Details, Reader&& ReadMore) {
    // The count is checked before any work, so a list that is too long raises instead of being
    // cut.
    CheckGUIDCount(static_cast<std::size_t>(MItemGUIDs.Count()));
    if (MItemGUIDs.Count() == 0)
        return;
    const TGUIDList GUIDs(MItemGUIDs);
    // The closing parenthesis here ends the "IN (" that Select leaves open.
    RunQuery(
        Connection, std::string(Select) + Placeholders("G", GUIDs.Values.size()) + ")",
        [&](TAnyDBRecordset& R) { BindList(R, "G", GUIDs.Values); },
        [&](const TAnyDBRecordset& R) {
            // The check comes before the record is created, so a row that matched only through the
            // collation costs no allocation.
            if (!GUIDs.Has(Text(R, "MItem_GUID")))
                return;
            TOwned<Detail> D = New<Detail>();
            ReadMItemFields(R, *D);
            ReadMore(R, *D);
            // Ownership passes to the list. Records are appended, so whatever Details held before
            // stays.
            Details.Add(std::move(D));
        });
}

// A stored pricing row's place when the rows are ordered after reading: its supplier's name,
// its supplier SKU and its break quantity, as the statement's ORDER BY orders them on Firebird.
struct TPricingRowKey {
    // An empty optional stands for SQL NULL, which has to stay apart from an empty text or a
    // quantity of 0 because it sorts before them.
    std::optional<std::string> SupplierName, SKU;
    std::optional<std::int32_t> BreakQuantity;
};

std::optional<std::string> OptionalText(const TAnyDBRecordset& R, std::string_view Name) {
    const TAnyDBField& Field = R.FieldByName(Name);
    // The null check needs the field itself; the plain text getter alone wouldn't tell the caller
    // that the value was NULL.
    if (Field.GetProperty_IsNull())
        return std::nullopt;
    return Field.GetProperty_AsString();
}

// Firebird's default UTF8 collation: by the bytes, which is by code point, the shorter text
// padded with blanks.
int ComparePadded(std::string_view A, std::string_view B) {
    // Runs to the longer length, with blanks standing in for the missing end: "AB" equals "AB ",
    // and "AB" comes before "AB-1" because a blank (32) is less than "-" (45).
    for (std::size_t i = 0; i < std::max(A.size(), B.size()); ++i) {
        // char may be signed, and then the bytes of non-ASCII letters, 128 and up, would be
        // negative and sort before plain letters.
        const auto CA = static_cast<unsigned char>(i < A.size() ? A[i] : ' ');
        const auto CB = static_cast<unsigned char>(i < B.size() ? B[i] : ' ');
        if (CA != CB)
            return CA < CB ? -1 : 1;
    }
    return 0;
}

// Null before any value.
template <class T, class Compare>
int CompareNullFirst(const std::optional<T>& A, const std::optional<T>& B, Compare&& CompareValues) {
    // With at least one side null the presence decides: null against a value gives 0 - 1 = -1, the
    // reverse gives 1, and two nulls give 0.
    if (!A || !B)
        return (A ? 1 : 0) - (B ? 1 : 0);
    return CompareValues(*A, *B);
}

bool Before(const TPricingRowKey& A, const TPricingRowKey& B) {
    // A nonzero result decides at once; 0 moves on to the next column. Equal keys must give false
    // in both directions, as the sort requires a strict ordering.
    if (const int C = CompareNullFirst(A.SupplierName, B.SupplierName, ComparePadded))
        return C < 0;
    if (const int C = CompareNullFirst(A.SKU, B.SKU, ComparePadded))
        return C < 0;
    // The difference of two comparisons gives -1, 0 or 1 and can't overflow as X - Y could. For 10
    // against 100 it is 0 - 1 = -1, so the smaller break comes first.
    return CompareNullFirst(A.BreakQuantity, B.BreakQuantity,
                            [](std::int32_t X, std::int32_t Y) { return (X > Y) - (X < Y); }) < 0;
}

void LoadFromDB(TDataConnection_AbstractDB& Connection, const TGUIDList& MItemGUIDs,
                _CAT_PricingDetailList& PricingDetails) {
    std::vector<std::string> Suppliers;
    // False asks for the suppliers that aren't in live mode. With none, the function returns
    // before it would build an empty "IN ()".
    GetSuppliers(Connection, false, Suppliers);
    if (Suppliers.empty())
        return;
    // A supplier's rows together, each supplier item's breaks by quantity.
    const bool OrderHere = CatalogueDialect(Connection.DatabaseKind()).OrdersPricingRowsAfterReading();
    // The two lists have prefixes of their own so that their names can't clash. Two items and one
    // supplier give "M.GUID IN (:G0, :G1) AND CAT_SOrganization.SupplierGUID IN (:S0)". The
    // supplier condition also removes items without a supplier item, which the LEFT JOINs alone
    // would keep.
    const std::string SQL = std::string(cStoredPricingSelect) + Placeholders("G", MItemGUIDs.Values.size()) +
                            ") AND CAT_SOrganization.SupplierGUID IN (" + Placeholders("S", Suppliers.size()) + ")" +
                            (OrderHere ? "" : " ORDER BY CAT_Supplier.Name, S.SKU, CAT_SItemPricing.BreakQuantity");
    // Rows are collected with their sort keys first and reach the caller's list only after the
    // whole query succeeded, so an error on the way leaves PricingDetails untouched.
    std::vector<std::pair<TPricingRowKey, TOwned<CAT_PricingDetail>>> Rows;
    RunQuery(
        Connection, SQL,
        [&](TAnyDBRecordset& R) {
            BindList(R, "G", MItemGUIDs.Values);
            BindList(R, "S", Suppliers);
        },
        [&](const TAnyDBRecordset& R) {
            if (!MItemGUIDs.Has(Text(R, "MItem_GUID")))
                return;
            // A supplier item without a snapshot, or a snapshot without breaks, still gives one
            // record, with the joined columns null in the database.
            TOwned<CAT_PricingDetail> D = New<CAT_PricingDetail>();
            D->MItem_GUID = Text(R, "MItem_GUID");
            D->MItem_Name = Text(R, "MItem_Name");
            D->MItem_SKU = Text(R, "MItem_SKU");
            D->MItem_Description = Text(R, "MItem_Description");
            D->MOrganization_GUID = Text(R, "MOrganization_GUID");
            D->MOrganization_Name = Text(R, "MOrganization_Name");
            D->MItemCategory_GUID = Text(R, "MItemCategory_GUID");
            D->MItemCategory_Name = Text(R, "MItemCategory_Name");
            D->SItem_GUID = Text(R, "SItem_GUID");
            D->SItem_SKU = Text(R, "SItem_SKU");
            D->SItem_Description = Text(R, "SItem_Description");
            D->SItem_URL = Text(R, "SItem_URL");
            D->SItem_PricingLastCheckedAt = R.FieldByName("SItem_PricingLastCheckedAt").GetProperty_AsDateTime();
            D->SItemCategory_GUID = Text(R, "SItemCategory_GUID");
            D->SItemCategory_Name = Text(R, "SItemCategory_Name");
            D->SItemCategory_Description = Text(R, "SItemCategory_Description");
            D->SOrganization_GUID = Text(R, "SOrganization_GUID");
            D->SOrganization_Name = Text(R, "SOrganization_Name");
            D->SItemHistory_GUID = Text(R, "SItemHistory_GUID");
            D->SItemHistory_CreatedAt = R.FieldByName("SItemHistory_CreatedAt").GetProperty_AsDateTime();
            D->SItemHistory_LastModifiedAt = R.FieldByName("SItemHistory_LastModifiedAt").GetProperty_AsDateTime();
            D->SItemHistory_AvailableQuantity = R.FieldByName("SItemHistory_AvailableQuantity").GetProperty_AsInteger();
            D->SItemHistory_Currency = Text(R, "SItemHistory_Currency");
            D->SItemPricing_GUID = Text(R, "SItemPricing_GUID");
            D->SItemPricing_BreakQuantity = R.FieldByName("SItemPricing_BreakQuantity").GetProperty_AsInteger();
            D->SItemPricing_Price = R.FieldByName("SItemPricing_Price").GetProperty_AsDouble();
            D->SItemSupplierGUID = Text(R, "SItemSupplierGUID");
            D->SItemSupplierName = Text(R, "SItemSupplierName");
            // The key stays empty when the statement has already ordered the rows; it is then not
            // looked at.
            TPricingRowKey Key;
            if (OrderHere) {
                Key.SupplierName = OptionalText(R, "SItemSupplierName");
                Key.SKU = OptionalText(R, "SItem_SKU");
                // The record's plain integer can't show a NULL, so the field is asked again: a row
                // without a break has to sort before the real quantities.
                if (!R.FieldByName("SItemPricing_BreakQuantity").GetProperty_IsNull())
                    Key.BreakQuantity = D->SItemPricing_BreakQuantity;
            }
            Rows.emplace_back(std::move(Key), std::move(D));
        });
    // The sort covers just the rows read here, not what PricingDetails already held. It is stable,
    // so rows with equal keys keep the order the database gave them.
    if (OrderHere)
        std::stable_sort(Rows.begin(), Rows.end(),
                         [](const auto& A, const auto& B) { return Before(A.first, B.first); });
    for (auto& Row : Rows)
        PricingDetails.Add(std::move(Row.second));
}

// One row per price break of a live result (breaks without a price or with price 0 left out).
void AddLiveRows(const CAT_MItemDetail& Item, const TSupplierSourceClass& Result, std::string_view SupplierGUID,
                 _CAT_PricingDetailList& PricingDetails) {
    // One GUID is generated per result and shared by its breaks, so the rows of one live supplier
    // item can be recognised as belonging together. It is new on each search and not stored here,
    // so it can't be looked up later.
    const std::string SItemGUID = GUIDToString(GenerateGUID());
    // The stated count may exceed the list of price texts, and the smaller one keeps the index in
    // range: a count of 5 with 3 texts gives 3 breaks.
    const std::int32_t Breaks = std::min(Result.UnitPriceCount, Result.Pricing.Count());
    for (std::int32_t i = 0; i < Breaks; ++i) {
        const std::string& PriceText = Result.Pricing.Strings(i);
        if (PriceText.empty())
            continue;
        // Text that can't be read as a number comes back as 0 and is dropped by the next check,
        // just like a real price of 0.
        const double Price = StrToFloatExt(PriceText);
        if (Price == 0)
            continue;
        TOwned<CAT_PricingDetail> D = New<CAT_PricingDetail>();
        D->MItem_GUID = Item.MItem_GUID;
        D->MItemCategory_GUID = Item.MItemCategory_GUID;
        D->MItemCategory_Name = Item.MItemCategory_Name;
        D->MOrganization_GUID = Item.MOrganization_GUID;
        D->MItem_Name = Result.ManufacturerName;
        D->MOrganization_Name = Result.ManufacturerName;
        D->MItem_SKU = Result.ManufacturerPartNumber;
        D->MItem_Description = Result.Description;
        D->SItem_Description = Result.Description;
        D->SItemCategory_Description = Result.Description;
        D->SItem_GUID = SItemGUID;
        D->SItem_SKU = Result.SupplierPartNumber;
        D->SItem_URL = Result.ProductPhotoURL;
        D->SItem_PricingLastCheckedAt = Now();
        D->SItemCategory_Name = Result.Category;
        // The supplier's own GUID and name fill the organization fields as well as the supplier
        // fields.
        D->SOrganization_GUID = std::string(SupplierGUID);
        D->SItemSupplierGUID = std::string(SupplierGUID);
        D->SOrganization_Name = Result.SupplierName;
        D->SItemSupplierName = Result.SupplierName;
        // A break without its own availability entry takes the stock of the whole result.
        D->SItemHistory_AvailableQuantity = i < Result.AvailabilityQuantity.Count()
                                                ? Result.AvailabilityQuantity.GetItems(i)->Value
                                                : Result.QuantityInStock;
        D->SItemHistory_Currency = Result.Currency;
        // Quantities are matched to prices by index. A price without a quantity entry gets 0, not
        // the quantity of its neighbour.
        D->SItemPricing_BreakQuantity = i < Result.BreakQuantity.Count() ? Result.BreakQuantity.GetItems(i)->Value : 0;
        D->SItemPricing_Price = Price;
        PricingDetails.Add(std::move(D));
    }
}

void LoadFromLiveModeSupplier(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                              _CAT_PricingDetailList& PricingDetails) {
    std::vector<std::string> Suppliers;
    GetSuppliers(Connection, true, Suppliers);
    // Without live suppliers the item details aren't read at all.
    if (Suppliers.empty())
        return;
    // Items and SKUs run in parallel: the SKU at index i belongs to the item at index i, and both
    // are shared by the suppliers in the loop.
    _CAT_MItemDetailList Items{CAT_MItemDetail::StaticClass()};
    std::vector<std::string> SKUs;
    bool ItemsRead = false;
    for (const std::string& SupplierGUID : Suppliers) {
        // An empty name, an empty path or missing options skips this supplier only; the others are
        // still searched.
        const std::string Name = FindSupplierNameByGuid(Connection, SupplierGUID);
        if (Name.empty())
            continue;
        const std::string Path = SupplierCache().GetPathBySupplierGUID(SupplierGUID);
        if (Path.empty())
            continue;
        const TOwned<CAT_SupplierOptions> Options = SupplierCache().GetOptionsBySupplierGUID(SupplierGUID);
        if (!Options)
            continue;
        // The details are read once, for the first supplier that passes the checks above. The flag
        // is used rather than an empty list because the query may have found no item, and it
        // shouldn't run again for each supplier.
        if (!ItemsRead) {
            FindMItemDetails_For_MItemGUIDs(Connection, MItemGUIDs, Items);
            for (std::int32_t i = 0; i < Items.Count(); ++i)
                SKUs.push_back(Items.GetItems(i)->MItem_SKU);
            ItemsRead = true;
        }
        const std::shared_ptr<TLiveResults> Found =
            SearchSupplierItems({SupplierGUID, Name, Path, Options->Data}, SKUs);
        // No result object means nothing to add for this supplier, and the loop goes on with the
        // next.
        if (!Found)
            continue;
        // The outer index of the results is the index of the SKU searched for, and through it that
        // of the item. Sorting or filtering SKUs or Items separately would attach prices to the
        // wrong item.
        for (std::size_t i = 0; i < Found->size(); ++i)
            for (const TOwned<TSupplierSourceClass>& Result : (*Found)[i])
                AddLiveRows(*Items.GetItems(static_cast<std::int32_t>(i)), *Result, SupplierGUID, PricingDetails);
    }
}

} // namespace

void GetSuppliers(TDataConnection_AbstractDB& Connection, bool LiveMode, std::vector<std::string>& SupplierGUIDs) {
    // The two conditions split the active suppliers by their options. "SO.Interval <> :Interval"
    // isn't true for NULL in SQL, so the IS NULL part is what keeps suppliers without an options
    // row or interval among the stored ones.
    const std::string SQL =
        std::string(cSuppliersSelect) +
        (LiveMode ? " AND SO.Interval = :Interval" : " AND (SO.Interval <> :Interval OR SO.Interval IS NULL)");
    RunQuery(
        Connection, SQL, [](TAnyDBRecordset& R) { R.ParamByName("Interval").SetProperty_AsInteger(cLiveModeInterval); },
        [&](const TAnyDBRecordset& R) { SupplierGUIDs.push_back(Text(R, "SupplierGUID")); });
}

std::string FindSupplierNameByGuid(TDataConnection_AbstractDB& Connection, std::string_view SupplierGUID) {
    std::string Name;
    // Counts only the rows whose GUID matches exactly, to tell one hit from several.
    std::int32_t Rows = 0;
    RunQuery(
        Connection,
        "SELECT S.GUID AS SupplierGUID, S.Name AS SupplierName FROM CAT_Supplier S WHERE S.GUID = :SupplierGUID",
        [&](TAnyDBRecordset& R) { R.ParamByName("SupplierGUID").SetProperty_AsString(SupplierGUID); },
        [&](const TAnyDBRecordset& R) {
            if (Text(R, "SupplierGUID") != SupplierGUID)
                return;
            if (++Rows == 1)
                Name = Text(R, "SupplierName");
        });
    // The name is returned only when exactly one row matched. No match and an ambiguous one both
    // give an empty name, which makes the live search skip the supplier.
    return Rows == 1 ? Name : std::string();
}

void FindPricingDetails_For_MItemGUIDs(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                                       _CAT_PricingDetailList& PricingDetails) {
    // The limit is checked here for both sources, since LoadFromDB builds its statement without
    // checking again.
    CheckGUIDCount(static_cast<std::size_t>(MItemGUIDs.Count()));
    if (MItemGUIDs.Count() == 0)
        return;
    LoadFromDB(Connection, TGUIDList(MItemGUIDs), PricingDetails);
    // Runs after the stored rows are added, so an error in the live part leaves those rows in
    // PricingDetails.
    LoadFromLiveModeSupplier(Connection, MItemGUIDs, PricingDetails);
}

void FindSItemDetails_For_MItemGUIDs(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                                     _CAT_SItemDetailList& SItemDetails) {
    // The lambda adds the supplier side to the item fields FindDetails has already filled, so each
    // record is complete when it enters the list.
    FindDetails<CAT_SItemDetail>(Connection, cSItemDetailSelect, MItemGUIDs, SItemDetails,
                                 [](const TAnyDBRecordset& R, CAT_SItemDetail& D) {
                                     D.SItem_GUID = Text(R, "SItem_GUID");
                                     D.SItem_SKU = Text(R, "SItem_SKU");
                                     D.SItem_Description = Text(R, "SItem_Description");
                                     D.SItemCategory_GUID = Text(R, "SItemCategory_GUID");
                                     D.SItemCategory_Name = Text(R, "SItemCategory_Name");
                                     D.SItemCategory_Description = Text(R, "SItemCategory_Description");
                                     D.SOrganization_GUID = Text(R, "SOrganization_GUID");
                                     D.SOrganization_Name = Text(R, "SOrganization_Name");
                                 });
}

void FindMItemDetails_For_MItemGUIDs(TDataConnection_AbstractDB& Connection, const _StringList& MItemGUIDs,
                                     _CAT_MItemDetailList& MItemDetails) {
    // The item fields are the whole record here, so the second reader has nothing to do.
    FindDetails<CAT_MItemDetail>(Connection, cMItemDetailSelect, MItemGUIDs, MItemDetails,
                                 [](const TAnyDBRecordset&, CAT_MItemDetail&) {});
}

double StrToFloatExt(std::string_view PriceText, std::string_view SupplierName) {
    // The input is a view of the caller's text, so the changes are made on a copy.
    std::string Text(PriceText);
    // Removes the first dollar sign only, wherever it stands.
    if (const std::size_t Dollar = Text.find('$'); Dollar != std::string::npos)
        Text.erase(Dollar, 1);
    // A point or a comma is turned into the separator that FormatSettings holds, as TryStrToFloat
    // reads by it: with a comma set there, "$12.50" becomes "12,50" and gives 12.5. Each
    // replacement touches the first occurrence only.
    if (const std::size_t Point = Text.find('.'); Point != std::string::npos)
        Text[Point] = FormatSettings.DecimalSeparator;
    if (const std::size_t Comma = Text.find(','); Comma != std::string::npos)
        Text[Comma] = FormatSettings.DecimalSeparator;
    double Value = 0;
    if (TryStrToFloat(Text, Value))
        return Value;
    // The message shows the text after these changes, which may differ from what the supplier
    // sent.
    const std::string Error = "'" + Text + "' is not a valid floating point value";
    if (SupplierName.empty())
        Logger().Debug(Error);
    else
        Logger().Debug(std::string(SupplierName) + " -> " + Error);
    // A failure raises no exception, so the caller can't tell it from a price of 0; AddLiveRows
    // leaves out both.
    return 0;
}

} // namespace ombrel
