/*
 * Turns late-bound calls of the host into calls of C++ virtuals and tells which interface names an
 * object accepts. Invoke wraps the raw parameters and hands them to the most derived InvokeMember,
 * whose switch checks the argument count, reads arguments by position, calls the virtual and
 * writes its answer. An id that a switch does not list climbs to the parent class, up to a root
 * that knows only the interface question. Failures pass through these layers as exceptions until
 * Invoke turns them into HRESULTs. AcceptsInterfaceName climbs the same chain, so an object also
 * answers to its ancestors' names.
 */
#include "qzw/AbstractClasses.h"

#include <exception>

#include <supplier/AsciiText.h>
#include <supplier/DispIds.h>
#include <supplier/DispWrappers.h>
#include <supplier/OleErrors.h>

namespace qzw {

using namespace supplier;

// Lets plug-in code compare names without including supplier/AsciiText.h itself.
bool SameText(std::u16string_view a, std::u16string_view b) { return SameTextAscii(a, b); }

namespace {

// Passes the text of an exception to the caller, reading the message as UTF-8.
void FillException(EXCEPINFO* excepInfo, const char* message) {
    // A caller that wants no details may pass null; it then has only the HRESULT of Invoke.
    if (excepInfo == nullptr)
        return;
    *excepInfo = EXCEPINFO{};
    // The string belongs to the caller once Invoke returns, as IDispatch prescribes, so it is not
    // freed here. The reset before it matters as well: the caller also looks at the source and
    // help file pointers, which must be null and not leftovers.
    excepInfo->bstrDescription = ole::AllocBstrUtf8(message);
    // IDispatch wants either wCode or scode filled, not both; wCode stays 0 from the reset.
    excepInfo->scode = DISP_E_EXCEPTION;
}

} // namespace

HRESULT TAbstractSupportService::GetTypeInfoCount(uint32_t*) { return E_NOTIMPL; }
HRESULT TAbstractSupportService::GetTypeInfo(uint32_t, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT TAbstractSupportService::GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) { return E_NOTIMPL; }

// The interface id, the locale and the flags are ignored. Getters and setters have DISPIDs of
// their own, so the id alone decides what runs. The argument error position is not written either,
// so a type mismatch does not tell the caller which argument was wrong.
HRESULT TAbstractSupportService::Invoke(DISPID member, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT* result,
                                        EXCEPINFO* excepInfo, uint32_t*) {
    // A C++ exception must not cross the COM boundary. The two wrappers are built inside the block
    // so that a failure while building them is answered like any other.
    try {
        TInvokeArgs args(params);
        TInvokeResult answer(result);
        // False means that no class in the chain knows the id. A member that fails does not return
        // false, it raises.
        return InvokeMember(member, args, answer) ? S_OK : E_NOTIMPL;
    } catch (const EOleSysError& e) {
        // These two codes concern the arguments of the call, and IDispatch callers expect them as
        // the direct result, without EXCEPINFO. A member that raises one of them itself is
        // answered in the same way.
        if (e.ErrorCode() == DISP_E_BADPARAMCOUNT || e.ErrorCode() == DISP_E_TYPEMISMATCH)
            return e.ErrorCode();
        // The original error code is not passed on: scode becomes DISP_E_EXCEPTION, so only the
        // message tells one failure from another.
        FillException(excepInfo, e.what());
        return DISP_E_EXCEPTION;
    } catch (const std::exception& e) {
        FillException(excepInfo, e.what());
        return DISP_E_EXCEPTION;
    } catch (...) {
        // An object thrown from outside the std::exception family has no text that could be read,
        // hence the fixed one.
        FillException(excepInfo, "Unknown error");
        return DISP_E_EXCEPTION;
    }
}

// A null name is compared as an empty text, because building a string_view from a null pointer is
// undefined behaviour.
HRESULT TAbstractSupportService::SupportsInterface(const char16_t* name, uint8_t* result) {
    if (result == nullptr)
        return E_POINTER;
    *result = AcceptsInterfaceName(name != nullptr ? std::u16string_view(name) : std::u16string_view()) ? 1 : 0;
    // A refused name is still a successful call. The answer is in *result; the HRESULT reports
    // only whether there was a place to write it.
    return S_OK;
}

// The end of the chain, reached only by ids that no derived switch has taken. A derived class that
// used DISPID_SupportsInterface for a member of its own would hide this one.
bool TAbstractSupportService::InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) {
    if (id != DISPID_SupportsInterface)
        return false;
    args.Expect(1);
    // The call is virtual, so the most derived class answers even though this code sits in the
    // root.
    result.Boolean(AcceptsInterfaceName(args.Text(0)));
    return true;
}

// Ends the climb. The overrides below ask their parent first and then compare their own name, so
// the root has no name to add.
bool TAbstractSupportService::AcceptsInterfaceName(std::u16string_view) const { return false; }

// Shows the pattern of all the switches here. Expect comes first, so that a call with the wrong
// number of arguments is refused before the member has any effect. A member without a return value
// leaves r alone and still returns true, because true means that the id was known.
bool TAbstractInterfaceList::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_List_Get:
        a.Expect(1);
        r.Object(Get(a.Integer(0)));
        return true;
    case DISPID_List_GetCapacity:
        a.Expect(0);
        r.Integer(GetCapacity());
        return true;
    case DISPID_List_GetCount:
        a.Expect(0);
        r.Integer(GetCount());
        return true;
    case DISPID_List_Put:
        a.Expect(2);
        // Argument positions follow the order of the C++ parameters: 0 is the index, 1 the item.
        Put(a.Integer(0), a.Unknown(1));
        return true;
    case DISPID_List_SetCapacity:
        a.Expect(1);
        SetCapacity(a.Integer(0));
        return true;
    case DISPID_List_SetCount:
        a.Expect(1);
        SetCount(a.Integer(0));
        return true;
    case DISPID_List_Clear:
        a.Expect(0);
        Clear();
        return true;
    case DISPID_List_Delete:
        a.Expect(1);
        Delete(a.Integer(0));
        return true;
    case DISPID_List_Exchange:
        a.Expect(2);
        Exchange(a.Integer(0), a.Integer(1));
        return true;
    case DISPID_List_First:
        a.Expect(0);
        r.Object(First());
        return true;
    case DISPID_List_IndexOf:
        a.Expect(1);
        // Items are read as IUnknown, the interface by which COM defines whether two pointers mean
        // the same object.
        r.Integer(IndexOf(a.Unknown(0)));
        return true;
    case DISPID_List_Add:
        a.Expect(1);
        r.Integer(Add(a.Unknown(0)));
        return true;
    case DISPID_List_Insert:
        a.Expect(2);
        Insert(a.Integer(0), a.Unknown(1));
        return true;
    case DISPID_List_Last:
        a.Expect(0);
        r.Object(Last());
        return true;
    case DISPID_List_Remove:
        a.Expect(1);
        r.Integer(Remove(a.Unknown(0)));
        return true;
    case DISPID_List_Lock:
        a.Expect(0);
        // The lock outlives this Invoke and lasts until DISPID_List_Unlock arrives. With
        // TSDKInterfaceList the call blocks here while another thread holds the list.
        Lock();
        return true;
    case DISPID_List_Unlock:
        a.Expect(0);
        Unlock();
        return true;
    default:
        // Passing the id on keeps SupportsInterface working; returning false here would cut it off
        // for lists.
        return TAbstractSupportService::InvokeMember(id, a, r);
    }
}

bool TAbstractInterfaceList::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSupportService::AcceptsInterfaceName(name) || SameText(name, u"InterfaceList");
}

// Lists getters only, so a caller cannot change a parameter through dispatch.
bool TAbstractItemParameter::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Parameter_GetState_Name:
        a.Expect(0);
        r.Text(GetState_Name());
        return true;
    case DISPID_Parameter_GetState_Value:
        a.Expect(0);
        r.Text(GetState_Value());
        return true;
    case DISPID_Parameter_GetState_Unit:
        a.Expect(0);
        r.Text(GetState_Unit());
        return true;
    default:
        return TAbstractSupportService::InvokeMember(id, a, r);
    }
}

bool TAbstractItemParameter::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSupportService::AcceptsInterfaceName(name) || SameText(name, u"ItemParameter");
}

// The supplier item reaches this switch through its default branch. The ids of the two switches
// must therefore stay distinct: a shared id would be taken by the derived one and never get here.
bool TAbstractSourceRelationship::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Item_GetState_SupplierName:
        a.Expect(0);
        r.Text(GetState_SupplierName());
        return true;
    case DISPID_Item_GetState_SupplierPartNumber:
        a.Expect(0);
        r.Text(GetState_SupplierPartNumber());
        return true;
    case DISPID_Item_GetState_ManufacturerName:
        a.Expect(0);
        r.Text(GetState_ManufacturerName());
        return true;
    case DISPID_Item_GetState_ManufacturerPartNumber:
        a.Expect(0);
        r.Text(GetState_ManufacturerPartNumber());
        return true;
    case DISPID_Item_GetState_RoHS:
        a.Expect(0);
        r.Text(GetState_RoHS());
        return true;
    case DISPID_Item_GetState_SupportingDocumentsIdsCount:
        a.Expect(0);
        r.Integer(GetState_SupportingDocumentsIdsCount());
        return true;
    case DISPID_Item_GetState_SupportingDocumentIdAt:
        a.Expect(1);
        // The index goes on as the caller sent it; checking it is up to the concrete item.
        r.Text(GetState_SupportingDocumentIdAt(a.Integer(0)));
        return true;
    case DISPID_Item_GetState_SupplierSource:
        a.Expect(0);
        r.Text(GetState_SupplierSource());
        return true;
    default:
        return TAbstractSupportService::InvokeMember(id, a, r);
    }
}

bool TAbstractSourceRelationship::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSupportService::AcceptsInterfaceName(name) || SameText(name, u"SourceRelationship");
}

// Handles what the supplier item adds and leaves the names, part numbers and documents to the
// parent's switch.
bool TAbstractSupplierSourceRelationship::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Item_GetState_Description:
        a.Expect(0);
        r.Text(GetState_Description());
        return true;
    case DISPID_Item_GetState_Category:
        a.Expect(0);
        r.Text(GetState_Category());
        return true;
    case DISPID_Item_GetState_UnitPriceCount:
        a.Expect(0);
        r.Integer(GetState_UnitPriceCount());
        return true;
    case DISPID_Item_GetState_UnitPrice:
        a.Expect(1);
        r.Text(GetState_UnitPrice(a.Integer(0)));
        return true;
    case DISPID_Item_GetState_BreakQuantity:
        a.Expect(1);
        r.Integer(GetState_BreakQuantity(a.Integer(0)));
        return true;
    case DISPID_Item_GetState_UnitPriceForQuantity:
        a.Expect(1);
        // The argument is an order quantity, while the two cases above take the index of a price
        // break.
        r.Text(GetState_UnitPriceForQuantity(a.Integer(0)));
        return true;
    case DISPID_Item_GetState_QuantityInStock:
        a.Expect(0);
        r.Integer(GetState_QuantityInStock());
        return true;
    case DISPID_Item_GetState_ParametersCount:
        a.Expect(0);
        r.Integer(GetState_ParametersCount());
        return true;
    case DISPID_Item_GetState_ParameterAt:
        a.Expect(1);
        r.Object(GetState_ParameterAt(a.Integer(0)));
        return true;
    case DISPID_Item_GetState_ParameterByName:
        a.Expect(1);
        // Looks a parameter up by its name, where the case above takes a position. Both hand back
        // an object, not a text.
        r.Object(GetState_ParameterByName(a.Text(0)));
        return true;
    case DISPID_Item_GetState_ProductPhotoURL:
        a.Expect(0);
        r.Text(GetState_ProductPhotoURL());
        return true;
    case DISPID_Item_GetState_Currency:
        a.Expect(0);
        r.Text(GetState_Currency());
        return true;
    case DISPID_Item_GetState_AvailabilityCount:
        a.Expect(0);
        r.Integer(GetState_AvailabilityCount());
        return true;
    case DISPID_Item_GetState_AvailabilityQuantity:
        a.Expect(1);
        r.Integer(GetState_AvailabilityQuantity(a.Integer(0)));
        return true;
    case DISPID_Item_GetState_AvailabilityLeadTime:
        a.Expect(1);
        r.Text(GetState_AvailabilityLeadTime(a.Integer(0)));
        return true;
    default:
        // Goes to the direct parent, not to the root. Calling TAbstractSupportService here would
        // make the supplier name, the part numbers and the documents unknown ids.
        return TAbstractSourceRelationship::InvokeMember(id, a, r);
    }
}

// For "sourcerelationship" the parent already says true, as case is ignored. For
// "SupplierSourceRelationship" the parent says false and the comparison here matches. "Supplier"
// fails both, since whole names are compared.
bool TAbstractSupplierSourceRelationship::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSourceRelationship::AcceptsInterfaceName(name) || SameText(name, u"SupplierSourceRelationship");
}

// SupplierName has an id of its own here, apart from those of items and statistics, so a caller
// must use the id that belongs to the kind of object it holds.
bool TAbstractSupplierSearchError::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Error_ErrorMessage:
        a.Expect(0);
        r.Text(ErrorMessage());
        return true;
    case DISPID_Error_SupplierName:
        a.Expect(0);
        r.Text(SupplierName());
        return true;
    default:
        return TAbstractSupportService::InvokeMember(id, a, r);
    }
}

bool TAbstractSupplierSearchError::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSupportService::AcceptsInterfaceName(name) || SameText(name, u"SupplierSearchError");
}

bool TAbstractSupplierSearchStatistics::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Statistics_GetState_RecordCount:
        a.Expect(0);
        r.Integer(GetState_RecordCount());
        return true;
    case DISPID_Statistics_GetState_SearchResultCount:
        a.Expect(0);
        r.Integer(GetState_SearchResultCount());
        return true;
    case DISPID_Statistics_GetState_SupplierName:
        a.Expect(0);
        r.Text(GetState_SupplierName());
        return true;
    case DISPID_Statistics_AddCategory:
        a.Expect(1);
        // A category is read as IDispatch, the type that AddCategory takes, whereas list items are
        // read as IUnknown.
        AddCategory(a.Object(0));
        return true;
    case DISPID_Statistics_GetState_CategoryCount:
        a.Expect(0);
        r.Integer(GetState_CategoryCount());
        return true;
    case DISPID_Statistics_GetState_CategoryAt:
        a.Expect(1);
        r.Object(GetState_CategoryAt(a.Integer(0)));
        return true;
    case DISPID_Statistics_GetState_CategoryByName:
        a.Expect(1);
        r.Object(GetState_CategoryByName(a.Text(0)));
        return true;
    case DISPID_Statistics_GetState_ElapsedTime:
        a.Expect(0);
        r.Integer(GetState_ElapsedTime());
        return true;
    case DISPID_Statistics_SetState_ElapsedTime:
        a.Expect(1);
        // The setters of the statistics answer nothing; a caller that wants to confirm a value has
        // to read it back through the getter's id.
        SetState_ElapsedTime(a.Integer(0));
        return true;
    case DISPID_Statistics_SetState_RecordCount:
        a.Expect(1);
        SetState_RecordCount(a.Integer(0));
        return true;
    case DISPID_Statistics_SetState_SearchResultCount:
        a.Expect(1);
        SetState_SearchResultCount(a.Integer(0));
        return true;
    default:
        return TAbstractSupportService::InvokeMember(id, a, r);
    }
}

bool TAbstractSupplierSearchStatistics::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSupportService::AcceptsInterfaceName(name) || SameText(name, u"SupplierSearchStatistics");
}

// The switch for the supplier itself. Its background cases give no result to the caller, so what
// they find has to reach the host through the window handle they pass on.
bool TAbstractSupplier::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Supplier_GetState_Enabled:
        a.Expect(0);
        r.Boolean(GetState_Enabled());
        return true;
    case DISPID_Supplier_SetState_Enabled:
        a.Expect(1);
        SetState_Enabled(a.Boolean(0));
        return true;
    case DISPID_Supplier_GetState_Cart:
        a.Expect(0);
        r.Object(GetState_Cart());
        return true;
    case DISPID_Supplier_GetState_OptionsPage:
        a.Expect(0);
        r.Object(GetState_OptionsPage());
        return true;
    // The braces are needed because the case declares a variable: without them the later labels
    // would jump past its initialisation, which C++ does not allow.
    case DISPID_Supplier_GetState_FlagSet: {
        a.Expect(0);
        uint8_t flags = GetState_FlagSet();
        // The set is passed by address with a length of 1 byte, hence the local variable. Attach
        // takes over the returned reference; adding another would keep the object alive for good.
        r.Unknown(ole::ComPtr<IUnknown>::Attach(TransportSetAsInterface(&flags, 1, true)));
        return true;
    }
    case DISPID_Supplier_BackgroundSearchByKeyword:
        a.Expect(7);
        // Positions 0 to 5 match the direct SearchByKeyword and position 6 is the window handle,
        // which is why this case expects 7 arguments and the direct one 6. C++ leaves open in
        // which order the arguments are read; reading by position makes that order irrelevant.
        BackgroundSearchByKeyword(a.Text(0), a.Integer(1), a.Integer(2), a.ByteSet(3), a.Object(4), a.Object(5),
                                  a.Handle(6));
        return true;
    case DISPID_Supplier_BackgroundSearchBySupplierPartNumber:
        a.Expect(3);
        BackgroundSearchBySupplierPartNumber(a.Text(0), a.ByteSet(1), a.Handle(2));
        return true;
    case DISPID_Supplier_BackgroundSearchByManufacturerPartNumber:
        a.Expect(2);
        BackgroundSearchByManufacturerPartNumber(a.Text(0), a.Handle(1));
        return true;
    case DISPID_Supplier_BackgroundGetCategoryParameters:
        a.Expect(2);
        BackgroundGetCategoryParameters(a.Object(0), a.Handle(1));
        return true;
    case DISPID_Supplier_SearchBySupplierPartNumber:
        a.Expect(2);
        // The found object is the return value, so the caller waits inside Invoke until the member
        // has finished.
        r.Object(SearchBySupplierPartNumber(a.Text(0), a.ByteSet(1)));
        return true;
    case DISPID_Supplier_SearchByManufacturerPartNumber:
        a.Expect(1);
        r.Object(SearchByManufacturerPartNumber(a.Text(0)));
        return true;
    case DISPID_Supplier_SearchByKeyword:
        a.Expect(6);
        // The filter byte is read as a set, while category and parametric filters are objects that
        // are handed on without a look at what they are.
        r.Object(SearchByKeyword(a.Text(0), a.Integer(1), a.Integer(2), a.ByteSet(3), a.Object(4), a.Object(5)));
        return true;
    case DISPID_Supplier_GetCategoryParameters:
        a.Expect(1);
        r.Object(GetCategoryParameters(a.Object(0)));
        return true;
    case DISPID_Supplier_GetState_OrderPosition:
        a.Expect(0);
        r.Integer(GetState_OrderPosition());
        return true;
    case DISPID_Supplier_SetState_OrderPosition:
        a.Expect(1);
        SetState_OrderPosition(a.Integer(0));
        return true;
    case DISPID_Supplier_GetState_IsReadOnly:
        a.Expect(0);
        r.Boolean(GetState_IsReadOnly());
        return true;
    case DISPID_Supplier_SetState_IsReadOnly:
        a.Expect(1);
        SetState_IsReadOnly(a.Boolean(0));
        return true;
    case DISPID_Supplier_GetState_Options:
        a.Expect(0);
        r.Text(GetState_Options());
        return true;
    case DISPID_Supplier_SetState_Options:
        a.Expect(1);
        // The text is passed on as received; whether it counts as new is decided in the supplier's
        // SetState_Options.
        SetState_Options(a.Text(0));
        return true;
    case DISPID_Supplier_GetState_SourceName:
        a.Expect(0);
        r.Text(GetState_SourceName());
        return true;
    case DISPID_Supplier_GetSearchUrl:
        a.Expect(1);
        r.Text(GetSearchUrl(a.Text(0)));
        return true;
    default:
        return TAbstractSupportService::InvokeMember(id, a, r);
    }
}

// The whole name has to match, so a supplier does not accept "SupplierSearchError" although that
// begins with its own name.
bool TAbstractSupplier::AcceptsInterfaceName(std::u16string_view name) const {
    return TAbstractSupportService::AcceptsInterfaceName(name) || SameText(name, u"Supplier");
}

} // namespace qzw
