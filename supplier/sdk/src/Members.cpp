/*
 * Turns dispatch calls on supplier objects into calls on their typed interfaces, and member names
 * into DISPIDs. LookUpNames searches tables chosen by the IID. InvokeTyped wraps the arguments and
 * the result, then asks the object for one typed interface after another; the matching Invoke
 * function maps the DISPID to a method, reads the arguments by position and stores the outcome. An
 * Invoke function returns false for a DISPID it does not know, which sends the search on to the
 * next interface, and failures travel as exceptions until InvokeTyped turns them into an HRESULT.
 */
#include "Members.h"

#include <exception>
#include <string_view>

#include <supplier/AsciiText.h>
#include <supplier/DispIds.h>
#include <supplier/DispWrappers.h>
#include <supplier/InvokeArgs.h>
#include <supplier/OleErrors.h>
#include <supplier/PlatformInterfaces.h>
#include <supplier/SupplierInterfaces.h>

namespace kvnsdk {

using namespace supplier;

namespace {

// A row of a name table. Name lookup uses the tables and execution uses the switch statements
// below, with nothing tying the two together, so a new member needs both a row and a case.
struct TMember {
    // Views a string literal, which lives as long as the program, so no copy is needed.
    std::u16string_view name;
    DISPID id;
};

// Also searched for the search results interface, whose members are these plus ResultsMembers.
constexpr TMember ListMembers[] = {
    {u"Get", DISPID_List_Get},
    {u"GetCapacity", DISPID_List_GetCapacity},
    {u"GetCount", DISPID_List_GetCount},
    {u"Put", DISPID_List_Put},
    {u"SetCapacity", DISPID_List_SetCapacity},
    {u"SetCount", DISPID_List_SetCount},
    {u"Clear", DISPID_List_Clear},
    {u"Delete", DISPID_List_Delete},
    {u"Exchange", DISPID_List_Exchange},
    {u"First", DISPID_List_First},
    {u"IndexOf", DISPID_List_IndexOf},
    {u"Add", DISPID_List_Add},
    {u"Insert", DISPID_List_Insert},
    {u"Last", DISPID_List_Last},
    {u"Remove", DISPID_List_Remove},
    {u"Lock", DISPID_List_Lock},
    {u"Unlock", DISPID_List_Unlock},
};

constexpr TMember ResultsMembers[] = {
    {u"GetSourceRelationship", DISPID_Results_GetSourceRelationship},
    {u"GetSearchError", DISPID_Results_GetSearchError},
    {u"GetSearchStatistics", DISPID_Results_GetSearchStatistics},
    {u"SetSearchError", DISPID_Results_SetSearchError},
    {u"SetSearchStatistics", DISPID_Results_SetSearchStatistics},
};

constexpr TMember ParameterMembers[] = {
    {u"GetState_Name", DISPID_Parameter_GetState_Name},
    {u"GetState_Value", DISPID_Parameter_GetState_Value},
    {u"GetState_Unit", DISPID_Parameter_GetState_Unit},
};

constexpr TMember ItemMembers[] = {
    {u"GetState_SupplierName", DISPID_Item_GetState_SupplierName},
    {u"GetState_SupplierPartNumber", DISPID_Item_GetState_SupplierPartNumber},
    {u"GetState_ManufacturerName", DISPID_Item_GetState_ManufacturerName},
    {u"GetState_ManufacturerPartNumber", DISPID_Item_GetState_ManufacturerPartNumber},
    {u"GetState_RoHS", DISPID_Item_GetState_RoHS},
    {u"GetState_SupportingDocumentsIdsCount", DISPID_Item_GetState_SupportingDocumentsIdsCount},
    {u"GetState_SupportingDocumentIdAt", DISPID_Item_GetState_SupportingDocumentIdAt},
    {u"GetState_SupplierSource", DISPID_Item_GetState_SupplierSource},
    {u"GetState_Description", DISPID_Item_GetState_Description},
    {u"GetState_Category", DISPID_Item_GetState_Category},
    {u"GetState_UnitPriceCount", DISPID_Item_GetState_UnitPriceCount},
    {u"GetState_UnitPrice", DISPID_Item_GetState_UnitPrice},
    {u"GetState_BreakQuantity", DISPID_Item_GetState_BreakQuantity},
    {u"GetState_UnitPriceForQuantity", DISPID_Item_GetState_UnitPriceForQuantity},
    {u"GetState_QuantityInStock", DISPID_Item_GetState_QuantityInStock},
    {u"GetState_ParametersCount", DISPID_Item_GetState_ParametersCount},
    {u"GetState_ParameterAt", DISPID_Item_GetState_ParameterAt},
    {u"GetState_ParameterByName", DISPID_Item_GetState_ParameterByName},
    {u"GetState_ProductPhotoURL", DISPID_Item_GetState_ProductPhotoURL},
    {u"GetState_Currency", DISPID_Item_GetState_Currency},
    {u"GetState_AvailabilityCount", DISPID_Item_GetState_AvailabilityCount},
    {u"GetState_AvailabilityQuantity", DISPID_Item_GetState_AvailabilityQuantity},
    {u"GetState_AvailabilityLeadTime", DISPID_Item_GetState_AvailabilityLeadTime},
};

constexpr TMember SupplierMembers[] = {
    {u"GetState_Enabled", DISPID_Supplier_GetState_Enabled},
    {u"SetState_Enabled", DISPID_Supplier_SetState_Enabled},
    {u"GetState_Cart", DISPID_Supplier_GetState_Cart},
    {u"GetState_OptionsPage", DISPID_Supplier_GetState_OptionsPage},
    {u"GetState_FlagSet", DISPID_Supplier_GetState_FlagSet},
    {u"BackgroundSearchByKeyword", DISPID_Supplier_BackgroundSearchByKeyword},
    {u"BackgroundSearchBySupplierPartNumber", DISPID_Supplier_BackgroundSearchBySupplierPartNumber},
    {u"BackgroundSearchByManufacturerPartNumber", DISPID_Supplier_BackgroundSearchByManufacturerPartNumber},
    {u"BackgroundGetCategoryParameters", DISPID_Supplier_BackgroundGetCategoryParameters},
    {u"SearchBySupplierPartNumber", DISPID_Supplier_SearchBySupplierPartNumber},
    {u"SearchByManufacturerPartNumber", DISPID_Supplier_SearchByManufacturerPartNumber},
    {u"SearchByKeyword", DISPID_Supplier_SearchByKeyword},
    {u"GetCategoryParameters", DISPID_Supplier_GetCategoryParameters},
    {u"GetState_OrderPosition", DISPID_Supplier_GetState_OrderPosition},
    {u"SetState_OrderPosition", DISPID_Supplier_SetState_OrderPosition},
    {u"GetState_IsReadOnly", DISPID_Supplier_GetState_IsReadOnly},
    {u"SetState_IsReadOnly", DISPID_Supplier_SetState_IsReadOnly},
    {u"GetState_Options", DISPID_Supplier_GetState_Options},
    {u"SetState_Options", DISPID_Supplier_SetState_Options},
    {u"GetState_SourceName", DISPID_Supplier_GetState_SourceName},
    {u"GetSearchUrl", DISPID_Supplier_GetSearchUrl},
};

bool InRange(TDispIdRange range, DISPID id) {
    // The two ranges meet at the limit without overlapping: with the limit at 500000, id 499999
    // belongs to the platform library and 500000 is the first of the plug-in library.
    return range == TDispIdRange::Platform ? id < PlatformDispIdLimit : id >= PlatformDispIdLimit;
}

// b must be a non-null, zero-terminated string, because the view finds its length by scanning for
// the terminator; LookUpNames tests for null before it gets here.
bool SameName(std::u16string_view a, const char16_t* b) { return SameTextAscii(a, std::u16string_view(b)); }

// Linear search in which the first matching row wins. On false, id keeps the value the caller gave
// it. Taking the table by array reference lets the compiler supply its length, so a table can grow
// without a count to update.
template <size_t N>
bool Find(const TMember (&table)[N], const char16_t* name, DISPID& id) {
    for (const TMember& m : table)
        if (SameName(m.name, name)) {
            id = m.id;
            return true;
        }
    return false;
}

// Picks the table by interface. The supplier interfaces return straight from their own tables, so
// a name missing there is not looked for among the platform members.
bool FindMember(const IID& iid, const char16_t* name, DISPID& id) {
    if (iid == IID_ISupplier)
        return Find(SupplierMembers, name, id);
    if (iid == IID_ISupplierSourceRelationship)
        return Find(ItemMembers, name, id);
    if (iid == IID_IItemParameter)
        return Find(ParameterMembers, name, id);
    if (iid == IID_IInterfaceList)
        return Find(ListMembers, name, id);
    // Both tables are tried because a results object is also a list: "Add" is found in
    // ListMembers, while "GetSearchError" fails there and is found in ResultsMembers.
    if (iid == IID_ISupplierSearchResults)
        return Find(ListMembers, name, id) || Find(ResultsMembers, name, id);
    // The remaining interfaces share one table in which a row carries its own IID, so the same
    // member name can stand for different ids on different interfaces.
    for (const TPlatformMember& m : PlatformMembers())
        if (*m.iid == iid && SameName(m.name, name)) {
            id = m.id;
            return true;
        }
    return false;
}

// A BSTR out value turned into a text result. The out variable is read only here, after the call
// that filled it has run.
void TextResult(TInvokeResult& r, HRESULT hr, BSTR* text) {
    // Ownership is taken before the status is checked, so a string that a failing call left behind
    // is still freed when OleCheck throws.
    ole::Bstr owned = ole::Bstr::Attach(*text);
    OleCheck(hr);
    r.Text(owned.View());
}

// Stores an interface pointer as the result and takes over the reference the call returned. It
// gets the address of the variable rather than its value because C++ does not fix the order in
// which arguments are evaluated, and a value could be read before the call had filled it.
template <class T>
void ObjectResult(TInvokeResult& r, HRESULT hr, T** object) {
    ole::ComPtr<IUnknown> owned = ole::ComPtr<IUnknown>::Attach(*object);
    OleCheck(hr);
    ole::ComPtr<IDispatch> dispatch;
    // IDispatch is preferred so that a caller working only through dispatch can go on calling the
    // object. An object without it goes out as a plain IUnknown, and so does a null pointer.
    if (owned && SUCCEEDED(owned.As(dispatch)))
        r.Object(dispatch);
    else
        r.Unknown(owned);
}

// Shows the pattern of the Invoke functions: state the argument count, make the call, store the
// result, return true. False means only that the id is unknown here; a member that fails leaves by
// exception, so the caller does not go on to try other interfaces.
bool InvokeParameter(IItemParameter* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    BSTR text = nullptr;
    switch (id) {
    case DISPID_Parameter_GetState_Name:
        a.Expect(0);
        TextResult(r, p->GetName(&text), &text);
        return true;
    case DISPID_Parameter_GetState_Value:
        a.Expect(0);
        TextResult(r, p->GetValue(&text), &text);
        return true;
    case DISPID_Parameter_GetState_Unit:
        a.Expect(0);
        TextResult(r, p->GetUnit(&text), &text);
        return true;
    default:
        return false;
    }
}

// Apart from the two members that return objects, the getters have one of four shapes, and a
// lambda per shape does the work when given a pointer to the method. The lambdas share the out
// variables, which works because one call performs one member.
bool InvokeItem(ISupplierSourceRelationship* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    BSTR text = nullptr;
    int32_t n = 0;
    IItemParameter* parameter = nullptr;
    // A text getter without arguments. The lambda returns true so that a case can return it
    // directly as the sign of a handled member.
    auto text0 = [&](HRESULT (ISupplierSourceRelationship::*get)(BSTR*)) {
        a.Expect(0);
        TextResult(r, (p->*get)(&text), &text);
        return true;
    };
    auto count0 = [&](HRESULT (ISupplierSourceRelationship::*get)(int32_t*)) {
        a.Expect(0);
        // The status is checked before n is stored, so a failed getter puts no number in the
        // result.
        OleCheck((p->*get)(&n));
        r.Integer(n);
        return true;
    };
    // The integer is an index for most users of this shape but a quantity for
    // GetUnitPriceForQuantity. It is passed on as it came, so judging its range is left to the
    // object.
    auto textAt = [&](HRESULT (ISupplierSourceRelationship::*get)(int32_t, BSTR*)) {
        a.Expect(1);
        TextResult(r, (p->*get)(a.Integer(0), &text), &text);
        return true;
    };
    // Example: GetState_BreakQuantity with argument 2 calls GetBreakQuantity(2, &n) and gives back
    // n as an integer.
    auto countAt = [&](HRESULT (ISupplierSourceRelationship::*get)(int32_t, int32_t*)) {
        a.Expect(1);
        OleCheck((p->*get)(a.Integer(0), &n));
        r.Integer(n);
        return true;
    };
    using I = ISupplierSourceRelationship;
    switch (id) {
    case DISPID_Item_GetState_SupplierName:
        return text0(&I::GetSupplierName);
    case DISPID_Item_GetState_SupplierSource:
        return text0(&I::GetSupplierSource);
    case DISPID_Item_GetState_SupplierPartNumber:
        return text0(&I::GetSupplierPartNumber);
    case DISPID_Item_GetState_ManufacturerName:
        return text0(&I::GetManufacturerName);
    case DISPID_Item_GetState_ManufacturerPartNumber:
        return text0(&I::GetManufacturerPartNumber);
    case DISPID_Item_GetState_RoHS:
        return text0(&I::GetRoHS);
    case DISPID_Item_GetState_SupportingDocumentsIdsCount:
        return count0(&I::GetSupportingDocumentsIdsCount);
    case DISPID_Item_GetState_SupportingDocumentIdAt:
        return textAt(&I::GetSupportingDocumentIdAt);
    case DISPID_Item_GetState_Description:
        return text0(&I::GetDescription);
    case DISPID_Item_GetState_Category:
        return text0(&I::GetCategory);
    case DISPID_Item_GetState_UnitPriceCount:
        return count0(&I::GetUnitPriceCount);
    case DISPID_Item_GetState_UnitPrice:
        return textAt(&I::GetUnitPrice);
    case DISPID_Item_GetState_BreakQuantity:
        return countAt(&I::GetBreakQuantity);
    case DISPID_Item_GetState_UnitPriceForQuantity:
        return textAt(&I::GetUnitPriceForQuantity);
    case DISPID_Item_GetState_QuantityInStock:
        return count0(&I::GetQuantityInStock);
    case DISPID_Item_GetState_ParametersCount:
        return count0(&I::GetParametersCount);
    case DISPID_Item_GetState_ParameterAt:
        a.Expect(1);
        // Goes through ObjectResult, so a parameter that answers IDispatch can be read by further
        // dispatch calls.
        ObjectResult(r, p->GetParameterAt(a.Integer(0), &parameter), &parameter);
        return true;
    case DISPID_Item_GetState_ParameterByName:
        a.Expect(1);
        // The pointer from c_str() is used only inside this full expression, to the end of which a
        // temporary string lives. Keeping the pointer in a variable for a later statement could
        // leave it dangling.
        ObjectResult(r, p->GetParameterByName(a.Text(0).c_str(), &parameter), &parameter);
        return true;
    case DISPID_Item_GetState_ProductPhotoURL:
        return text0(&I::GetProductPhotoURL);
    case DISPID_Item_GetState_Currency:
        return text0(&I::GetCurrency);
    case DISPID_Item_GetState_AvailabilityCount:
        return count0(&I::GetAvailabilityCount);
    case DISPID_Item_GetState_AvailabilityQuantity:
        return countAt(&I::GetAvailabilityQuantity);
    case DISPID_Item_GetState_AvailabilityLeadTime:
        return textAt(&I::GetAvailabilityLeadTime);
    default:
        return false;
    }
}

// Serves plain lists and, as the fallback of InvokeResults, the list members of search results. A
// member uses at most one of the two out variables.
bool InvokeList(IInterfaceList* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    int32_t n = 0;
    IUnknown* item = nullptr;
    switch (id) {
    case DISPID_List_Get:
        a.Expect(1);
        ObjectResult(r, p->Get(a.Integer(0), &item), &item);
        return true;
    case DISPID_List_GetCapacity:
        a.Expect(0);
        OleCheck(p->GetCapacity(&n));
        r.Integer(n);
        return true;
    case DISPID_List_GetCount:
        a.Expect(0);
        OleCheck(p->GetCount(&n));
        r.Integer(n);
        return true;
    case DISPID_List_Put:
        a.Expect(2);
        // Arguments are numbered in the order of the typed method's parameters, so 0 is the index
        // and 1 the item. The holder returned by Unknown lasts until the call ends, which is long
        // enough for the borrowed raw pointer.
        OleCheck(p->Put(a.Integer(0), a.Unknown(1).Get()));
        return true;
    case DISPID_List_SetCapacity:
        a.Expect(1);
        // Like the other members that only change the list, this one stores nothing in r.
        OleCheck(p->SetCapacity(a.Integer(0)));
        return true;
    case DISPID_List_SetCount:
        a.Expect(1);
        OleCheck(p->SetCount(a.Integer(0)));
        return true;
    case DISPID_List_Clear:
        a.Expect(0);
        OleCheck(p->Clear());
        return true;
    case DISPID_List_Delete:
        a.Expect(1);
        OleCheck(p->Delete(a.Integer(0)));
        return true;
    case DISPID_List_Exchange:
        a.Expect(2);
        OleCheck(p->Exchange(a.Integer(0), a.Integer(1)));
        return true;
    case DISPID_List_First:
        a.Expect(0);
        ObjectResult(r, p->First(&item), &item);
        return true;
    case DISPID_List_IndexOf:
        a.Expect(1);
        // The HRESULT tells only whether the call worked; the number the list reports comes back
        // through n and becomes the dispatch result. Add and Remove work the same way.
        OleCheck(p->IndexOf(a.Unknown(0).Get(), &n));
        r.Integer(n);
        return true;
    case DISPID_List_Add:
        a.Expect(1);
        OleCheck(p->Add(a.Unknown(0).Get(), &n));
        r.Integer(n);
        return true;
    case DISPID_List_Insert:
        a.Expect(2);
        OleCheck(p->Insert(a.Integer(0), a.Unknown(1).Get()));
        return true;
    case DISPID_List_Last:
        a.Expect(0);
        ObjectResult(r, p->Last(&item), &item);
        return true;
    case DISPID_List_Remove:
        a.Expect(1);
        OleCheck(p->Remove(a.Unknown(0).Get(), &n));
        r.Integer(n);
        return true;
    // Nothing here pairs Lock with Unlock: a caller that locks the list has to make the second
    // call itself, even after a failure in between.
    case DISPID_List_Lock:
        a.Expect(0);
        OleCheck(p->Lock());
        return true;
    case DISPID_List_Unlock:
        a.Expect(0);
        OleCheck(p->Unlock());
        return true;
    default:
        return false;
    }
}

bool InvokeResults(ISupplierSearchResults* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    ISupplierSourceRelationship* item = nullptr;
    IDispatch* object = nullptr;
    switch (id) {
    case DISPID_Results_GetSourceRelationship:
        a.Expect(1);
        ObjectResult(r, p->GetSourceRelationship(a.Integer(0), &item), &item);
        return true;
    // The search error and the statistics are exchanged as bare dispatch objects in both
    // directions, so their content is not interpreted here.
    case DISPID_Results_GetSearchError:
        a.Expect(0);
        ObjectResult(r, p->GetSearchError(&object), &object);
        return true;
    case DISPID_Results_GetSearchStatistics:
        a.Expect(0);
        ObjectResult(r, p->GetSearchStatistics(&object), &object);
        return true;
    case DISPID_Results_SetSearchError:
        a.Expect(1);
        OleCheck(p->SetSearchError(a.Object(0).Get()));
        return true;
    case DISPID_Results_SetSearchStatistics:
        a.Expect(1);
        OleCheck(p->SetSearchStatistics(a.Object(0).Get()));
        return true;
    default:
        // An id that is not one of the cases above may still be a list member. p converts to
        // IInterfaceList because the results interface derives from it, so no further
        // QueryInterface is needed.
        return InvokeList(p, id, a, r);
    }
}

// The out variables stand before the switch and are shared by the cases; a member fills at most
// one of them, and the others keep their null or zero start values.
bool InvokeSupplier(ISupplier* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    BSTR text = nullptr;
    bool flag = false;
    int32_t n = 0;
    IDispatch* object = nullptr;
    ISupplierSourceRelationship* item = nullptr;
    ISupplierSearchResults* results = nullptr;
    switch (id) {
    case DISPID_Supplier_GetState_SourceName:
        a.Expect(0);
        TextResult(r, p->GetSourceName(&text), &text);
        return true;
    case DISPID_Supplier_GetState_Enabled:
        a.Expect(0);
        OleCheck(p->GetEnabled(&flag));
        r.Boolean(flag);
        return true;
    case DISPID_Supplier_SetState_Enabled:
        a.Expect(1);
        OleCheck(p->SetEnabled(a.Boolean(0)));
        return true;
    case DISPID_Supplier_GetState_Options:
        a.Expect(0);
        TextResult(r, p->GetOptions(&text), &text);
        return true;
    case DISPID_Supplier_SetState_Options:
        a.Expect(1);
        OleCheck(p->SetOptions(a.Text(0).c_str()));
        return true;
    case DISPID_Supplier_GetState_IsReadOnly:
        a.Expect(0);
        OleCheck(p->GetIsReadOnly(&flag));
        r.Boolean(flag);
        return true;
    case DISPID_Supplier_SetState_IsReadOnly:
        a.Expect(1);
        OleCheck(p->SetIsReadOnly(a.Boolean(0)));
        return true;
    case DISPID_Supplier_GetState_OrderPosition:
        a.Expect(0);
        OleCheck(p->GetOrderPosition(&n));
        r.Integer(n);
        return true;
    case DISPID_Supplier_SetState_OrderPosition:
        a.Expect(1);
        OleCheck(p->SetOrderPosition(a.Integer(0)));
        return true;
    case DISPID_Supplier_GetState_Cart:
        a.Expect(0);
        ObjectResult(r, p->GetCart(&object), &object);
        return true;
    case DISPID_Supplier_GetState_OptionsPage:
        a.Expect(0);
        ObjectResult(r, p->GetOptionsPage(&object), &object);
        return true;
    // The braces give flags a scope of its own: C++ does not allow a jump to a later case label
    // past an initialised variable in the same scope.
    case DISPID_Supplier_GetState_FlagSet: {
        a.Expect(0);
        uint8_t flags = 0;
        OleCheck(p->GetFlagSet(&flags));
        // The set is not sent as a number but wrapped in an object of one byte, whose new
        // reference Attach takes over. TSupplierProxy::GetFlagSet unpacks it on the calling side.
        r.Unknown(ole::ComPtr<IUnknown>::Attach(TransportSetAsInterface(&flags, 1, true)));
        return true;
    }
    case DISPID_Supplier_BackgroundSearchByKeyword:
        // Seven arguments by position: keywords, record count, start record, filter set, category,
        // parametric filters and window handle. TSupplierProxy sends them in the same order, so
        // the two must change together.
        a.Expect(7);
        OleCheck(p->BackgroundSearchByKeyword(a.Text(0).c_str(), a.Integer(1), a.Integer(2), a.ByteSet(3),
                                              a.Object(4).Get(), a.Object(5).Get(), a.Handle(6)));
        return true;
    case DISPID_Supplier_BackgroundSearchBySupplierPartNumber:
        // The skip options arrive as a set in position 1, and the handle comes last, as in the
        // other background members.
        a.Expect(3);
        OleCheck(p->BackgroundSearchBySupplierPartNumber(a.Text(0).c_str(), a.ByteSet(1), a.Handle(2)));
        return true;
    case DISPID_Supplier_BackgroundSearchByManufacturerPartNumber:
        a.Expect(2);
        // Only a status comes back from a background member; nothing found by the search is stored
        // in r.
        OleCheck(p->BackgroundSearchByManufacturerPartNumber(a.Text(0).c_str(), a.Handle(1)));
        return true;
    case DISPID_Supplier_BackgroundGetCategoryParameters:
        a.Expect(2);
        OleCheck(p->BackgroundGetCategoryParameters(a.Object(0).Get(), a.Handle(1)));
        return true;
    // This direct search yields a single item, whereas the ones by manufacturer part number and by
    // keyword yield a results object.
    case DISPID_Supplier_SearchBySupplierPartNumber:
        a.Expect(2);
        ObjectResult(r, p->SearchBySupplierPartNumber(a.Text(0).c_str(), a.ByteSet(1), &item), &item);
        return true;
    case DISPID_Supplier_SearchByManufacturerPartNumber:
        a.Expect(1);
        ObjectResult(r, p->SearchByManufacturerPartNumber(a.Text(0).c_str(), &results), &results);
        return true;
    case DISPID_Supplier_SearchByKeyword:
        // The first six arguments of the background form without the handle, because the results
        // come back through this call.
        a.Expect(6);
        ObjectResult(r,
                     p->SearchByKeyword(a.Text(0).c_str(), a.Integer(1), a.Integer(2), a.ByteSet(3), a.Object(4).Get(),
                                        a.Object(5).Get(), &results),
                     &results);
        return true;
    case DISPID_Supplier_GetCategoryParameters:
        a.Expect(1);
        ObjectResult(r, p->GetCategoryParameters(a.Object(0).Get(), &object), &object);
        return true;
    case DISPID_Supplier_GetSearchUrl:
        a.Expect(1);
        TextResult(r, p->GetSearchUrl(a.Text(0).c_str(), &text), &text);
        return true;
    default:
        return false;
    }
}

// The point members by the platform's numbers; the rectangle's follow from 37 in slot order.
enum : DISPID {
    // Only the first value is given and the rest count up from it: GetX 33, SetX 34, GetY 35, SetY
    // 36.
    DISPID_Point_GetX = 33,
    DISPID_Point_SetX,
    DISPID_Point_GetY,
    DISPID_Point_SetY,
    // The count goes on at 37, so the rectangle runs from GetLeft 37 and SetLeft 38 to
    // SetBottomRight 48. An entry added or moved in the middle renumbers everything after it and
    // breaks callers that use the old numbers.
    DISPID_Rect_GetLeft,
    DISPID_Rect_SetLeft,
    DISPID_Rect_GetTop,
    DISPID_Rect_SetTop,
    DISPID_Rect_GetRight,
    DISPID_Rect_SetRight,
    DISPID_Rect_GetBottom,
    DISPID_Rect_SetBottom,
    DISPID_Rect_GetTopLeft,
    DISPID_Rect_SetTopLeft,
    DISPID_Rect_GetBottomRight,
    DISPID_Rect_SetBottomRight,
};

template <class I>
bool Coordinate(I* p, const TInvokeArgs& a, TInvokeResult& r, HRESULT (I::*get)(int32_t*)) {
    a.Expect(0);
    int32_t n = 0;
    OleCheck((p->*get)(&n));
    r.Integer(n);
    return true;
}

// The counterpart for setters; it takes no TInvokeResult because there is no value to give back.
template <class I>
bool SetCoordinate(I* p, const TInvokeArgs& a, HRESULT (I::*set)(int32_t)) {
    a.Expect(1);
    OleCheck((p->*set)(a.Integer(0)));
    return true;
}

// Reading and writing a coordinate have separate ids, so the two are told apart by dispId and not
// by invoke flags.
bool InvokePoint(IDispTPoint* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Point_GetX:
        return Coordinate(p, a, r, &IDispTPoint::GetX);
    case DISPID_Point_SetX:
        return SetCoordinate(p, a, &IDispTPoint::SetX);
    case DISPID_Point_GetY:
        return Coordinate(p, a, r, &IDispTPoint::GetY);
    case DISPID_Point_SetY:
        return SetCoordinate(p, a, &IDispTPoint::SetY);
    default:
        return false;
    }
}

// Edges travel as integers, while the two corners travel as point objects and so need cases of
// their own.
bool InvokeRect(IDispTRect* p, DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    IDispTPoint* point = nullptr;
    switch (id) {
    case DISPID_Rect_GetLeft:
        return Coordinate(p, a, r, &IDispTRect::GetLeft);
    case DISPID_Rect_SetLeft:
        return SetCoordinate(p, a, &IDispTRect::SetLeft);
    case DISPID_Rect_GetTop:
        return Coordinate(p, a, r, &IDispTRect::GetTop);
    case DISPID_Rect_SetTop:
        return SetCoordinate(p, a, &IDispTRect::SetTop);
    case DISPID_Rect_GetRight:
        return Coordinate(p, a, r, &IDispTRect::GetRight);
    case DISPID_Rect_SetRight:
        return SetCoordinate(p, a, &IDispTRect::SetRight);
    case DISPID_Rect_GetBottom:
        return Coordinate(p, a, r, &IDispTRect::GetBottom);
    case DISPID_Rect_SetBottom:
        return SetCoordinate(p, a, &IDispTRect::SetBottom);
    case DISPID_Rect_GetTopLeft:
        a.Expect(0);
        ObjectResult(r, p->GetTopLeft(&point), &point);
        return true;
    case DISPID_Rect_GetBottomRight:
        a.Expect(0);
        ObjectResult(r, p->GetBottomRight(&point), &point);
        return true;
    // The corner setters take an IDispatch, not an IDispTPoint, so the caller's point need not
    // offer the typed interface at this boundary.
    case DISPID_Rect_SetTopLeft:
        a.Expect(1);
        OleCheck(p->SetTopLeft(a.Object(0).Get()));
        return true;
    case DISPID_Rect_SetBottomRight:
        a.Expect(1);
        OleCheck(p->SetBottomRight(a.Object(0).Get()));
        return true;
    default:
        return false;
    }
}

template <class I>
bool WithTyped(IUnknown* instance, auto&& body) {
    ole::ComPtr<I> typed;
    if (FAILED(instance->QueryInterface(I::iid, reinterpret_cast<void**>(typed.Put()))))
        return false;
    return body(typed.Get());
}

} // namespace

// Fills ids in the order of names and stops at the first name that fails, so ids may be used only
// on S_OK. A count of 0 succeeds without writing anything.
HRESULT LookUpNames(TDispIdRange range, const IID& iid, char16_t** names, uint32_t count, DISPID* ids) {
    if (names == nullptr || ids == nullptr)
        return E_POINTER;
    for (uint32_t i = 0; i < count; ++i) {
        DISPID id = DISPID_UNKNOWN;
        // The order of the tests matters: null must be ruled out before the name is compared, and
        // id means something to InRange only after FindMember has succeeded. A member that belongs
        // to the other library's range counts as unknown.
        if (names[i] == nullptr || !FindMember(iid, names[i], id) || !InRange(range, id))
            return DISP_E_UNKNOWNNAME;
        ids[i] = id;
    }
    return S_OK;
}

HRESULT InvokeTyped(TDispIdRange range, IUnknown* instance, DISPID dispId, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo) {
    if (instance == nullptr)
        return E_POINTER;
    // Tested before the object is touched. Both libraries use this same function and the same
    // switch statements, so this test alone keeps each to its own part of an interface.
    if (!InRange(range, dispId))
        return DISP_E_MEMBERNOTFOUND;
    try {
        // Built inside the try block so that an error raised while the arguments or the result are
        // set up also becomes an HRESULT.
        TInvokeArgs a(params);
        TInvokeResult r(result);
        // The chain stops at the first interface that handles the id, so a member is performed at
        // most once, and an object with several interfaces is served by the earliest one listed
        // that knows the id. Example: Clear on a results object is handled by InvokeResults
        // through its fallback to InvokeList, and the later entries are not asked.
        bool done =
            WithTyped<ISupplierSearchResults>(instance, [&](auto* p) { return InvokeResults(p, dispId, a, r); }) ||
            WithTyped<IInterfaceList>(instance, [&](auto* p) { return InvokeList(p, dispId, a, r); }) ||
            WithTyped<ISupplierSourceRelationship>(instance, [&](auto* p) { return InvokeItem(p, dispId, a, r); }) ||
            WithTyped<IItemParameter>(instance, [&](auto* p) { return InvokeParameter(p, dispId, a, r); }) ||
            WithTyped<ISupplier>(instance, [&](auto* p) { return InvokeSupplier(p, dispId, a, r); }) ||
            WithTyped<IDispTRect>(instance, [&](auto* p) { return InvokeRect(p, dispId, a, r); }) ||
            WithTyped<IDispTPoint>(instance, [&](auto* p) { return InvokePoint(p, dispId, a, r); });
        // False means that no interface the object answers has this member; a member that ran and
        // failed has already thrown.
        return done ? S_OK : DISP_E_MEMBERNOTFOUND;
    } catch (const EOleSysError& e) {
        // These two codes say that the call itself was malformed, so they are returned directly
        // instead of being reported as an exception raised by the member.
        if (e.ErrorCode() == DISP_E_BADPARAMCOUNT || e.ErrorCode() == DISP_E_TYPEMISMATCH)
            return e.ErrorCode();
        // The caller may pass no excepInfo and then gets only the return code. Otherwise the
        // structure is cleared first, so that fields not set below hold no old data.
        if (excepInfo != nullptr) {
            *excepInfo = EXCEPINFO{};
            // The return value is only DISP_E_EXCEPTION, so the details go here. Example: a member
            // failing with E_FAIL gives scode E_FAIL and its message as a new BSTR, which the
            // caller has to free.
            excepInfo->bstrDescription = ole::AllocBstrUtf8(e.what());
            excepInfo->scode = e.ErrorCode();
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        // Other exceptions carry no HRESULT to report, so excepInfo is left untouched.
        return E_UNEXPECTED;
    }
}

} // namespace kvnsdk
