// The catalogue's merges by natural key, its finders and their helpers.

#include <ombrel/catalogue/_CatalogueDatabase.h>

#include <cmath>

#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/catalogue/_CAT_RecordListUnit.h>
#include <ombrel/api/NaturalKeys.h>
#include <ombrel/api/_JRV_EditResultListUnit.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_TransactionScope.h>
#include <ombrel/api/_jrv_Utilities.h>
#include <odbcsupplier/OdbcQuery.h>

#include "_CatalogueDatabaseDialect.h"
#include "_UtilsCore.h"

namespace ombrel {

namespace {

// A JSON record without a key holds the nil string there: it counts as blank.
bool IsBlank(std::string_view Value) { return Value.empty() || Value == NilString; }

// Fails Result with Message when Value is blank.
bool Missing(std::string_view Value, std::string_view Message, JRV_EditResultList& Result) {
    if (!IsBlank(Value))
        return false;
    Result.Success = false;
    Result.Message = std::string(Message);
    return true;
}

// One page of the rows of Class matching Filter into Rows; whether the get succeeded.
bool GetRows(TActionRequest& Request, TClass Class, std::string_view Filter, _CAT_RecordList& Rows) {
    JRV_GetResult Get;
    GetImplementation(Class, Request, "", Get, Rows, Filter);
    // The get's message is dropped; FindImplementation runs the get itself so that it can report
    // it.
    return Get.Success;
}

// UpdateImplementation takes a list, so Row is wrapped in a list of one; the outcome lands in
// Result.
void UpdateRow(TActionRequest& Request, CAT_Record& Row, JRV_EditResultList& Result) {
    TListView<_CAT_RecordList> One(Row.ClassType());
    One.Add(Row);
    UpdateImplementation(Row.ClassType(), Request, One, Result);
}

// Merges Item onto Row (whose GUID it takes): nothing written when they are equal.
void MergeOnto(TActionRequest& Request, CAT_Record& Item, CAT_Record& Row, bool UpdateIfExists,
               JRV_EditResultList& Result) {
    // Taken before the comparison, so the caller learns the stored GUID even when nothing is
    // written, and CopyTo below cannot give Row another one.
    Item.GUID = Row.GUID;
    // An equal row counts as success, and so does a differing one that the caller does not want
    // changed.
    if (Item.EqualTo(&Row) || !UpdateIfExists) {
        Result.Success = true;
        return;
    }
    Item.CopyTo(&Row);
    UpdateRow(Request, Row, Result);
}

// A nil key part (a JSON record without it) is stored as NULL but looked up as text: it is made
// empty, so the stored key and the lookup are the same text.
void NilKeyToEmpty(std::string& Value) {
    if (Value == NilString)
        Value.clear();
}

// Fails Result when the reference GUID of Field (not blank) names no stored row of Class.
bool Orphan(TActionRequest& Request, std::string_view GUID, TClass Class, std::string_view Field,
            JRV_EditResultList& Result) {
    // A blank reference passes: callers that require one test it with Missing first, and an
    // optional one, such as the parent in UpsertMCategory, may stay empty.
    if (IsBlank(GUID))
        return false;
    _CAT_RecordList Rows(Class);
    // A read that fails is refused like a missing row, so nothing is written on an unconfirmed
    // reference.
    if (GetRows(Request, Class, "GUID = " + QuotedStr(GUID), Rows) && Rows.Count() == 1)
        return false;
    Result.Success = false;
    Result.Message = std::string(Field) + " refers to no stored " + std::string(Class->Name);
    return true;
}

// Runs Merge on the single row of Item's class matching Filter, or adds Item when there is none.
// An add that fails because a concurrent add of the same key won runs Merge on the winner's row.
template <class TMerge>
void MergeOrAdd(TActionRequest& Request, CAT_Record& Item, std::string_view Filter, JRV_EditResultList& Result,
                TMerge Merge) {
    _CAT_RecordList Rows(Item.ClassType());
    // Exactly one match is merged. No match, several matches and a failed read all go on to the
    // add.
    if (GetRows(Request, Item.ClassType(), Filter, Rows) && Rows.Count() == 1) {
        Merge(*Rows.GetItems(0));
        return;
    }
    AddGUIDBasedItem(Request, Item, Result);
    if (Result.Success)
        return;
    // The add may have lost a race, so the same filter is read again. If it still yields no single
    // row, the add's error stays in Result for the caller.
    Rows.Clear();
    if (GetRows(Request, Item.ClassType(), Filter, Rows) && Rows.Count() == 1) {
        // Drops the add's error, so that Result reports only the merge.
        Result.Clear();
        Merge(*Rows.GetItems(0));
    }
}

// A prepared statement on the request's connection with each (name, value) bound as a string.
std::unique_ptr<TAnyDBRecordset>
OpenQuery(TActionRequest& Request, const std::string& SQL,
          std::initializer_list<std::pair<std::string_view, std::string_view>> Params) {
    std::unique_ptr<TAnyDBRecordset> Query = SQLConnection(Request.Connection()).CreateRecordSet(SQL, false);
    Query->Prepare();
    // Bound by name, so the order of Params is free. The values must be in place before Open runs
    // the statement, and they never become part of the SQL text.
    for (const auto& [Name, Value] : Params)
        BindText(Query->ParamByName(Name), Value);
    Query->Open();
    return Query;
}

// The first row's GUID column into GUID; false when there is no row.
bool FirstGUID(TAnyDBRecordset& Query, std::string& GUID) {
    if (Query.EOF_())
        return false;
    GUID = Query.FieldByName("GUID").GetProperty_AsString();
    return true;
}

// Runs Body; on an exception logs SQL at debug level and raises it again.
template <class Body>
auto LoggingSQL(const std::string& SQL, Body&& Run) {
    try {
        return Run();
    } catch (...) {
        // The logged text holds the placeholders, such as :PartNo, not the values bound to them.
        Logger().Debug(SQL);
        throw;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Merges

bool RefusedKey(std::string& Value, std::string_view Field, JRV_EditResultList& Result) {
    // Value may be rewritten here, so callers run this before they test the key for blank or build
    // a filter: the tested, searched and stored key are then one text.
    const TKeyFault Fault = NormalizeNaturalKey(Value);
    if (Fault == TKeyFault::None)
        return false;
    Result.Success = false;
    Result.Message = KeyFaultMessage(Field, Fault);
    return true;
}

// Expects a Filter that names at most one row. With UpdateIfExists false a stored row stays as it
// is, and Item only takes its GUID.
void UpsertGUIDBasedItem(TActionRequest& Request, CAT_Record& Item, std::string_view Filter, bool UpdateIfExists,
                         JRV_EditResultList& Result) {
    MergeOrAdd(Request, Item, Filter, Result,
               [&](CAT_Record& Row) { MergeOnto(Request, Item, Row, UpdateIfExists, Result); });
}

void AddGUIDBasedItem(TActionRequest& Request, CAT_Record& Item, JRV_EditResultList& Result) {
    TListView<_CAT_RecordList> One(Item.ClassType());
    One.Add(Item);
    AddImplementation(Item.ClassType(), Request, One, Result);
    // The add can assign the GUID itself, so it is handed back in Item; UpsertSupplier, for one,
    // returns it to its caller.
    if (Result.Success && Result.Results->Count() > 0)
        Item.GUID = Result.Results->GetItems(0)->GUID;
}

// The key is HRID within an organisation. The tests stop at the first failure and the cheap ones
// come first, so Orphan reads the database only when the key itself is in order.
void UpsertSItemCategory(TActionRequest& Request, CAT_SItemCategory& Item, JRV_EditResultList& Result) {
    Result.Success = false;
    if (RefusedKey(Item.HRID, "SItemCategory.HRID", Result) ||
        Missing(Item.HRID, "SItemCategory.HRID can not be blank", Result) ||
        Missing(Item.SOrganizationGUID, "SItemCategory.SOrganizationGUID can not be blank", Result) ||
        Orphan(Request, Item.SOrganizationGUID, CAT_SOrganization::StaticClass(), "SItemCategory.SOrganizationGUID",
               Result))
        return;
    UpsertGUIDBasedItem(
        Request, Item, "HRID=" + QuotedStr(Item.HRID) + " AND SOrganizationGUID = " + QuotedStr(Item.SOrganizationGUID),
        true, Result);
}

// For callers that know the category but not its organisation: the category row supplies it. A
// category that is not found ends the call with nothing written.
void UpsertCATSItem(TActionRequest& Request, CAT_SItem& Item, JRV_EditResultList& Result) {
    Result.Success = false;
    CAT_SItemCategory Category;
    if (FindImplementation(Request, Item.SItemCategoryGUID, Category, Result))
        UpsertSItemInCategory(Request, Item, Category.SOrganizationGUID, Result);
}

namespace {

// Fails Result when a part of the supplier item's key is missing or bad, or names no stored row;
// the category is not looked up again when the caller has just read it.
bool BadSItemKey(TActionRequest& Request, CAT_SItem& Item, std::string_view SOrganizationGUID, bool CategoryRead,
                 JRV_EditResultList& Result) {
    // Nil is emptied first, so that a record without a SKU is stored with the same empty text
    // SItemKeyFilter searches for.
    NilKeyToEmpty(Item.SKU);
    if (RefusedKey(Item.SKU, "SItem.SKU", Result))
        return true;
    const bool NoSKU = IsBlank(Item.SKU);
    // A SKU may be blank, an organisation may not. The two tests of SOrganizationGUID differ only
    // in their message, which depends on whether the SKU is blank as well.
    if (NoSKU && Missing(SOrganizationGUID, "SItem.SKU and SOrg.GUID can not both be blank", Result))
        return true;
    return Missing(Item.SItemCategoryGUID, "SItem.SItemCategoryGUID can not be blank", Result) ||
           (!NoSKU && Missing(SOrganizationGUID, "SOrganizationGUID can not be blank", Result)) ||
           Missing(Item.MItemGUID, "SItem.MItemGUID can not be blank", Result) ||
           (!CategoryRead && Orphan(Request, Item.SItemCategoryGUID, CAT_SItemCategory::StaticClass(),
                                    "SItem.SItemCategoryGUID", Result)) ||
           Orphan(Request, Item.MItemGUID, CAT_MItem::StaticClass(), "SItem.MItemGUID", Result);
}

// The supplier item's key: category, SKU (empty when blank) and manufactured item.
std::string SItemKeyFilter(const CAT_SItem& Item) {
    // For category c1, a blank SKU and item m1 this gives SItemCategoryGUID = 'c1' AND SKU = ''
    // AND MItemGUID = 'm1'.
    return "SItemCategoryGUID = " + QuotedStr(Item.SItemCategoryGUID) +
           " AND SKU = " + QuotedStr(IsBlank(Item.SKU) ? std::string_view() : Item.SKU) +
           " AND MItemGUID = " + QuotedStr(Item.MItemGUID);
}

} // namespace

// Searches twice: the join in the finder also demands that the category belongs to
// SOrganizationGUID, and its hit is merged by GUID. Without a hit the key alone decides between
// merging and adding.
void UpsertSItem(TActionRequest& Request, CAT_SItem& Item, std::string_view SOrganizationGUID,
                 JRV_EditResultList& Result) {
    Result.Success = false;
    if (BadSItemKey(Request, Item, SOrganizationGUID, false, Result))
        return;
    std::string Found;
    if (FindSItem_By_SKUAndSOrgAndMItem(Request, Item.MItemGUID, IsBlank(Item.SKU) ? std::string_view() : Item.SKU,
                                        Found, Item.SItemCategoryGUID, SOrganizationGUID))
        UpsertGUIDBasedItem(Request, Item, "GUID=" + QuotedStr(Found), true, Result);
    else
        UpsertGUIDBasedItem(Request, Item, SItemKeyFilter(Item), true, Result);
}

// The caller must have read the category and must pass its organisation, as UpsertCATSItem does;
// that is why BadSItemKey gets true and skips the category lookup.
void UpsertSItemInCategory(TActionRequest& Request, CAT_SItem& Item, std::string_view SOrganizationGUID,
                           JRV_EditResultList& Result) {
    Result.Success = false;
    if (BadSItemKey(Request, Item, SOrganizationGUID, true, Result))
        return;
    // The key is unique, and the category is the organisation's: the row of the key is the one
    // the search by SKU, organisation and item would find.
    UpsertGUIDBasedItem(Request, Item, SItemKeyFilter(Item), true, Result);
}

// Snapshots are added, never merged onto a stored one. A blank SItemGUID returns at once with
// Result untouched.
void UpsertSItemHistory(TActionRequest& Request, CAT_SItemHistory& Item, JRV_EditResultList& Result) {
    if (IsBlank(Item.SItemGUID))
        return;
    // The snapshot and its optimisation row become visible together, so a concurrent clean-up
    // never takes the newest snapshot for an old one. A deadlock with a clean-up outside any
    // transaction of the caller is tried again, as the generic writes do.
    TDataConnection_Abstract& Connection = Request.Connection();
    // With cMaxRequestRetries at 3, attempts 0, 1 and 2 may be repeated and attempt 3 is the last,
    // so there are four tries at most; the waits get 1, 2 and 3.
    for (std::int32_t Attempt = 0;; ++Attempt) {
        const bool MayRetry = Attempt < cMaxRequestRetries;
        try {
            // Opened inside the try, so that this scope has ended before the catch block waits and
            // the next attempt starts.
            TTransactionScope Transaction(Connection);
            AddGUIDBasedItem(Request, Item, Result);
            if (!Result.Success) {
                // The generic add can report a failure in Result instead of throwing, so a
                // deadlock may show up here as well as in the catch block. Rolling back first
                // keeps this attempt's locks from outlasting the wait.
                Transaction.Rollback();
                // The retry test reads the message: that of the record when there is one, else the
                // general one.
                const std::string& Message =
                    Result.Results->Count() > 0 ? Result.Results->GetItems(0)->Message : Result.Message;
                if (MayRetry && CanRetryRequest(&Connection, Message)) {
                    WaitBeforeRetry(Attempt + 1);
                    continue;
                }
                return;
            }
            // Follows the add, which has put the snapshot's GUID in Item. If this throws, the
            // commit is not reached and the snapshot is not kept alone.
            UpsertSItemHistoryOptimization(Connection, Item);
            Transaction.Commit();
            return;
        } catch (const std::exception& E) {
            // Other exceptions, and a deadlock on the last attempt, go to the caller.
            if (!MayRetry || !IsRetryableDeadlock(Connection, E))
                throw;
            WaitBeforeRetry(Attempt + 1);
        }
    }
}

// The key is the snapshot plus BreakQuantity, so each quantity break of a snapshot has its own
// price. A blank SItemHistoryGUID returns with Result untouched.
void UpsertSItemPricing(TActionRequest& Request, CAT_SItemPricing& Item, JRV_EditResultList& Result) {
    if (IsBlank(Item.SItemHistoryGUID) || Orphan(Request, Item.SItemHistoryGUID, CAT_SItemHistory::StaticClass(),
                                                 "SItemPricing.SItemHistoryGUID", Result))
        return;
    MergeOrAdd(Request, Item,
               "SItemHistoryGUID = " + QuotedStr(Item.SItemHistoryGUID) +
                   " AND  BreakQuantity = " + std::to_string(Item.BreakQuantity),
               Result, [&](CAT_Record& Stored) {
                   // MergeOrAdd reads rows of Item's own class, which makes this cast valid.
                   auto& Row = static_cast<CAT_SItemPricing&>(Stored);
                   Item.GUID = Row.GUID;
                   // The incoming price replaces the stored one.
                   Row.Price = Item.Price;
                   // Unlike MergeOnto, this writes even when the price is unchanged, and the other
                   // fields of the stored row keep their values.
                   UpdateRow(Request, Row, Result);
               });
}

void UpsertSOrganization(TActionRequest& Request, CAT_SOrganization& Item, JRV_EditResultList& Result,
                         bool UpdateIfExists) {
    Result.Success = false;
    if (RefusedKey(Item.HRID, "SupplierOrganisation.HRID", Result) ||
        Missing(Item.HRID, "SupplierOrganisation.HRID can not be blank", Result))
        return;
    UpsertGUIDBasedItem(Request, Item, "HRID = " + QuotedStr(Item.HRID), UpdateIfExists, Result);
}

void UpsertMCategory(TActionRequest& Request, CAT_MItemCategory& Item, JRV_EditResultList& Result) {
    Result.Success = false;
    // HRID and parent may both be empty, and the filter compares them as text: a category without
    // a parent is found by ParentMItemCategoryGUID = '', which a nil left in place would miss.
    NilKeyToEmpty(Item.HRID);
    NilKeyToEmpty(Item.ParentMItemCategoryGUID);
    if (Missing(Item.OrganizationGUID, "ManufactureCategory.OrganizationGUID can not be blank", Result) ||
        RefusedKey(Item.HRID, "ManufactureCategory.HRID", Result) ||
        Orphan(Request, Item.OrganizationGUID, CAT_MOrganization::StaticClass(), "ManufactureCategory.OrganizationGUID",
               Result) ||
        Orphan(Request, Item.ParentMItemCategoryGUID, CAT_MItemCategory::StaticClass(),
               "ManufactureCategory.ParentMItemCategoryGUID", Result))
        return;
    UpsertGUIDBasedItem(Request, Item,
                        "HRID = " + QuotedStr(Item.HRID) +
                            " AND OrganizationGUID = " + QuotedStr(Item.OrganizationGUID) +
                            " AND ParentMItemCategoryGUID = " + QuotedStr(Item.ParentMItemCategoryGUID),
                        true, Result);
}

// An item is matched by GUID when it carries one, otherwise by category and SKU. The category is
// therefore required only without a GUID, the SKU in both cases.
void UpsertMItem(TActionRequest& Request, CAT_MItem& Item, std::string_view /*ManufacturerGUID*/,
                 JRV_EditResultList& Result) {
    Result.Success = false;
    if (RefusedKey(Item.SKU, "ManufactureItem.SKU", Result) ||
        (IsBlank(Item.GUID) &&
         Missing(Item.MItemCategoryGUID, "ManufactureItem.MItemCategoryGUID can not be blank", Result)) ||
        Missing(Item.SKU, "ManufactureItem.SKU can not be blank", Result) ||
        Orphan(Request, Item.MItemCategoryGUID, CAT_MItemCategory::StaticClass(), "ManufactureItem.MItemCategoryGUID",
               Result))
        return;
    // A GUID that names no stored row leads to an add, just as an unknown category and SKU do.
    if (!IsBlank(Item.GUID))
        UpsertGUIDBasedItem(Request, Item, "GUID = " + QuotedStr(Item.GUID), true, Result);
    else
        // The SKU is unique within a category: a second add of it merges onto the stored item.
        UpsertGUIDBasedItem(Request, Item,
                            "MItemCategoryGUID = " + QuotedStr(Item.MItemCategoryGUID) +
                                " AND SKU = " + QuotedStr(Item.SKU),
                            true, Result);
}

// Name is not part of the key, yet it must be given, on a merge as on an add.
void UpsertMOrganization(TActionRequest& Request, CAT_MOrganization& Item, JRV_EditResultList& Result) {
    Result.Success = false;
    if (RefusedKey(Item.HRID, "ManufactureOrganisation.HRID", Result) ||
        Missing(Item.HRID, "ManufactureOrganisation.HRID can not be blank", Result) ||
        Missing(Item.Name, "ManufactureOrganisation.Name can not be blank", Result))
        return;
    UpsertGUIDBasedItem(Request, Item, "HRID = " + QuotedStr(Item.HRID), true, Result);
}

// Works like MergeOrAdd but accepts several matches: the ORDER BY inside the filter puts the
// oldest first, and row 0 is merged. MergeOrAdd would treat two rows like none and try an add.
void UpsertCATMItemUpdateHistroy(TActionRequest& Request, CAT_MItemUpdateHistory& Item, JRV_EditResultList& Result) {
    Result.Success = false;
    if (Missing(Item.SupplierGUID, "MItemUpdateHistory.SupplierGUID can not be blank", Result) ||
        Missing(Item.MItemGUID, "MItemUpdateHistory.MItemGUID can not be blank", Result))
        return;
    // The pair is unique in the table; a database made before that key may hold more than one
    // row of a pair, of which the oldest is kept up to date.
    const std::string Filter = "SupplierGUID = " + QuotedStr(Item.SupplierGUID) +
                               " AND MItemGUID = " + QuotedStr(Item.MItemGUID) + " ORDER BY CreatedAt, GUID";
    const TClass Class = CAT_MItemUpdateHistory::StaticClass();
    _CAT_RecordList Rows(Class);
    // Kept for later: after a failed read the add is still tried, but its failure is then not
    // taken for a lost race.
    const bool Read = GetRows(Request, Class, Filter, Rows);
    if (Read && Rows.Count() > 0) {
        MergeOnto(Request, Item, *Rows.GetItems(0), true, Result);
        return;
    }
    AddGUIDBasedItem(Request, Item, Result);
    if (Result.Success || !Read)
        return;
    // A concurrent add of the same pair won the key: merge onto its row.
    Rows.Clear();
    if (GetRows(Request, Class, Filter, Rows) && Rows.Count() > 0) {
        Result.Clear();
        MergeOnto(Request, Item, *Rows.GetItems(0), true, Result);
    }
}

// Finds or creates a supplier by name and returns its GUID, or an empty string when the name is
// unusable or the call fails; the reason is not passed on.
std::string UpsertSupplier(TActionRequest& Request, std::string_view SupplierName) {
    std::string Key(SupplierName);
    if (NormalizeNaturalKey(Key) != TKeyFault::None || Key.empty() || Key == NilString)
        return {};
    CAT_Supplier Supplier;
    Supplier.HRID = Key;
    Supplier.Name = Key;
    Supplier.IsActive = true;
    JRV_EditResultList Result;
    // UpdateIfExists is false, so Name and IsActive above count only for a new supplier: one
    // stored as inactive stays inactive.
    UpsertGUIDBasedItem(Request, Supplier, "HRID = " + QuotedStr(Key), false, Result);
    return Result.Success ? Supplier.GUID : std::string();
}

namespace {

// Merges onto the options row of Item's supplier source through Change, or adds Item when the
// source has none.
template <class TChange>
void MergeOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result, TChange Change) {
    // The source is the key, whatever GUID Item carries. When there is no row, Item is added as
    // given, including an Interval of 0.
    MergeOrAdd(Request, Item, "SupplierGUID = " + QuotedStr(Item.SupplierGUID), Result, [&](CAT_Record& Stored) {
        auto& Row = static_cast<CAT_SupplierOptions&>(Stored);
        Item.GUID = Row.GUID;
        Change(Row);
        // Zero means no change: with 3600 stored, an Item of 0 keeps 3600 and one of 600 stores
        // 600.
        if (Item.Interval != 0)
            Row.Interval = Item.Interval;
        UpdateRow(Request, Row, Result);
    });
}

} // namespace

void UpsertSupplierOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result) {
    // The texts go as a pair: a file name alone also empties the stored Data. When both are empty
    // the stored ones stay, so clearing them takes ClearSupplierOptions.
    const bool NewTexts = !Item.FileName.empty() || !Item.Data.empty();
    MergeOptions(Request, Item, Result, [&](CAT_SupplierOptions& Row) {
        if (NewTexts) {
            Row.FileName = Item.FileName;
            Row.Data = Item.Data;
        }
    });
}

// False is returned only when filling in the mask would send a stored password to a changed
// connection; Item then keeps its masked text. Data without a mask passes without a read.
bool RestoreMaskedSecrets(TActionRequest& Request, CAT_SupplierOptions& Item) {
    if (Item.Data.find(quillon::kSecretMask) == std::string::npos)
        return true;
    // An update may name the row by its GUID or only by its source; the GUID wins when both are
    // given.
    const std::string Filter =
        Item.GUID.empty() ? "SupplierGUID = " + QuotedStr(Item.SupplierGUID) : "GUID = " + QuotedStr(Item.GUID);
    CAT_SupplierOptions Stored;
    // Without a single stored row there is nothing to fill in, so the mask stays in Data.
    if (!FindImplementationByFilter(Request, Filter, Stored))
        return true;
    std::string Restored = quillon::UnmaskSecrets(Item.Data, Stored.Data);
    // Nothing was replaced, so no password moves and the connections need not be compared.
    if (Restored == Item.Data)
        return true;
    // A stored password goes only where it went before.
    if (!SameConnectionButPasswords(Restored, Stored.Data))
        return false;
    Item.Data = std::move(Restored);
    return true;
}

void ClearSupplierOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result) {
    // Added without texts when the source has no options row.
    Item.FileName.clear();
    Item.Data.clear();
    // Clears the stored texts outright, where UpsertSupplierOptions would read empty texts as no
    // change; Interval still follows the rule of MergeOptions.
    MergeOptions(Request, Item, Result, [](CAT_SupplierOptions& Row) {
        Row.FileName.clear();
        Row.Data.clear();
    });
}

// ---------------------------------------------------------------------------------------------
// Finders

bool FindImplementation(TActionRequest& Request, std::string_view GUID, CAT_Record& Item, JRV_EditResultList& Result) {
    _CAT_RecordList Rows(Item.ClassType());
    JRV_GetResult Get;
    GetImplementation(Item.ClassType(), Request, "", Get, Rows, "GUID = " + QuotedStr(GUID));
    if (!Get.Success) {
        // Only a failed get leaves a message; a GUID that names no row just returns false, with
        // Result as it was.
        Result.AddError(Get.Message, GUID);
        return false;
    }
    if (Rows.Count() != 1)
        return false;
    // Copied out, since the row belongs to Rows and goes with it.
    Rows.GetItems(0)->CopyTo(&Item);
    Result.Success = true;
    return true;
}

// Several matches count as not found, as does a failed read, and Item is then left unchanged.
bool FindImplementationByFilter(TActionRequest& Request, std::string_view Filter, CAT_Record& Item) {
    _CAT_RecordList Rows(Item.ClassType());
    if (!GetRows(Request, Item.ClassType(), Filter, Rows) || Rows.Count() != 1)
        return false;
    Rows.GetItems(0)->CopyTo(&Item);
    return true;
}

// The inner joins make all four values count: an item whose category lies in another organisation
// is not found, even if the other three match.
bool FindSItem_By_SKUAndSOrgAndMItem(TActionRequest& Request, std::string_view MItemGUID, std::string_view SKU,
                                     std::string& SItemGUID, std::string_view SItemCategoryGUID,
                                     std::string_view SOrgGUID) {
    static const std::string SQL =
        "SELECT CAT_SItem.GUID FROM CAT_SItem   INNER JOIN CAT_MItem     ON CAT_MItem.GUID = CAT_SItem.MItemGUID   "
        "INNER JOIN CAT_SItemCategory     ON CAT_SItemCategory.GUID = CAT_SItem.SItemCategoryGUID   INNER JOIN "
        "CAT_SOrganization     ON CAT_SOrganization.GUID = CAT_SItemCategory.SOrganizationGUID WHERE CAT_MItem.GUID = "
        ":MItemGUID     AND CAT_SItem.SKU = :SItemSKU     AND CAT_SOrganization.GUID = :SOrgGUID    AND "
        "CAT_SItem.SItemCategoryGUID = :SItemCategoryGUID ";
    return LoggingSQL(SQL, [&] {
        auto Query = OpenQuery(Request, SQL,
                               {{"SItemSKU", SKU},
                                {"MItemGUID", MItemGUID},
                                {"SOrgGUID", SOrgGUID},
                                {"SItemCategoryGUID", SItemCategoryGUID}});
        return FirstGUID(*Query, SItemGUID);
    });
}

bool FindMOrganization_By_Synonym(TActionRequest& Request, std::string_view Name, std::string& MOrganizationGUID) {
    // Escaping makes LIKE take the name literally: the % in 50% matches a percent sign, not any
    // text. The appended clause tells the database which escape character is in use.
    auto Query = OpenQuery(Request,
                           "SELECT MOrganizationGUID FROM CAT_MOrganizationSynonym WHERE (Name LIKE :Name" +
                               std::string(cLikeEscapeClause) + ")",
                           {{"Name", EscapeLikePattern(Name)}});
    bool Found = false;
    // Each row overwrites the output, so with several matches the last one read remains.
    for (; !Query->EOF_(); Query->Next()) {
        MOrganizationGUID = Query->FieldByName("MOrganizationGUID").GetProperty_AsString();
        Found = true;
    }
    return Found;
}

bool FindMItem_By_SKU(TActionRequest& Request, std::string_view SKU, std::string& MItemGUID) {
    // A SKU is unique only within a category, so several items can match; the one created first is
    // taken.
    auto Query = OpenQuery(Request, "SELECT GUID FROM CAT_MItem WHERE (SKU = :PartNo) ORDER BY CreatedAt ASC",
                           {{"PartNo", SKU}});
    return FirstGUID(*Query, MItemGUID);
}

// Narrows the search to one organisation, yet a SKU can recur in several of its categories: here
// too the oldest item wins.
bool FindMItem_By_SKUAndOrganization(TActionRequest& Request, std::string_view SKU, std::string_view OrgGUID,
                                     std::string& MItemGUID) {
    static const std::string SQL =
        "SELECT CAT_MItem.GUID FROM CAT_MItemCategory INNER JOIN CAT_MItem ON CAT_MItemCategory.GUID = "
        "CAT_MItem.MItemCategoryGUID WHERE (CAT_MItem.SKU = :PartNo) AND (CAT_MItemCategory.organizationGUID = "
        ":OrgGUID) ORDER BY CAT_MItem.CreatedAt ASC";
    return LoggingSQL(SQL, [&] {
        auto Query = OpenQuery(Request, SQL, {{"PartNo", SKU}, {"OrgGUID", OrgGUID}});
        return FirstGUID(*Query, MItemGUID);
    });
}

// The counts come from two separate statements, so a write between them can make them belong to
// different moments.
bool GetCatalogStatistics(TActionRequest& Request, std::int32_t& CountMItems, std::int32_t& CountSItems) {
    CountMItems = QueryResultAsInteger(Request, "SELECT COUNT(*) AS CountMItems FROM CAT_MItem", "CountMItems");
    CountSItems = QueryResultAsInteger(Request, "SELECT COUNT(*) AS CountSItems FROM CAT_SItem", "CountSItems");
    return true;
}

bool GetSupplierInfo(TActionRequest& Request, std::string_view SupplierGUID, std::int32_t& Interval,
                     std::string& Options, bool& OptionsStored) {
    // Set before the first lookup, so the outputs are defined on each return. A missing or
    // inactive supplier gives false; an active one without an options row gives true with 86400,
    // empty Options and OptionsStored false.
    Interval = 86400;
    Options.clear();
    OptionsStored = false;
    CAT_Supplier Supplier;
    if (!FindImplementationByFilter(Request, "GUID=" + QuotedStr(SupplierGUID), Supplier) || !Supplier.IsActive)
        return false;
    CAT_SupplierOptions Stored;
    if (FindImplementationByFilter(Request, "SupplierGUID=" + QuotedStr(SupplierGUID), Stored)) {
        Interval = Stored.Interval;
        Options = Stored.Data;
        OptionsStored = true;
        // A side effect of the read: the supplier cache is given the options row just fetched.
        SupplierCache().UpSertOptions(Stored);
    }
    return true;
}

bool GetSupplierInfo(TActionRequest& Request, std::string_view SupplierGUID, std::int32_t& Interval,
                     std::string& Options) {
    bool OptionsStored = false;
    return GetSupplierInfo(Request, SupplierGUID, Interval, Options, OptionsStored);
}

// ---------------------------------------------------------------------------------------------
// Helpers

void ExecuteSQL(TDataConnection_Abstract& Connection, std::string_view SQL) {
    // No parameters are bound here, so values must already be quoted in SQL.
    SQLConnection(Connection).CreateRecordSet(SQL, true)->Execute();
}

std::int32_t QueryResultAsInteger(TActionRequest& Request, std::string_view SQL, std::string_view FieldName) {
    auto Query = OpenQuery(Request, std::string(SQL), {});
    // No row reads as 0, the same as a stored zero.
    return Query->EOF_() ? 0 : Query->FieldByName(FieldName).GetProperty_AsInteger();
}

std::string JoinAndQuote(const std::vector<std::string>& Items) {
    std::string Result;
    for (const std::string& Item : Items) {
        // A quoted item is never empty, so this test holds from the second item on: a and b give
        // 'a','b'. An empty list gives an empty string.
        if (!Result.empty())
            Result += ',';
        Result += QuotedStr(Item);
    }
    return Result;
}

// Compares to the fifth decimal place: 1.000001 and 1.000004 both round to 100000 and match, while
// 1.000004 and 1.000006 give 100000 and 100001 and differ.
bool MoneyEqual(double A, double B) {
    // Rounded in floating point (to nearest, halves to even), so no price overflows an integer.
    return std::nearbyint(A * 100000.0) == std::nearbyint(B * 100000.0);
}

} // namespace ombrel
