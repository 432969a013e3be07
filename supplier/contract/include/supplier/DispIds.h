// Fixed dispatch identifiers of the supplier contract: every plug-in object answers Invoke by
// these numbers only. Identifiers below PlatformDispIdLimit belong to the platform SDK library.
// Threads and ownership: constants only; nothing to own or guard.
#pragma once

#include <ole/hresult.h>

namespace supplier {

// A single object can answer identifiers from both sides of this value: search results use the
// list members (1857 to 1873, below it) and their own (504183 to 504187, above it). Which library
// a call belongs to therefore has to be decided for each identifier, not once for each object.
constexpr DISPID PlatformDispIdLimit = 500000;

constexpr DISPID DISPID_SupportsInterface = 1023;

// IDispSupplier
constexpr DISPID DISPID_Supplier_GetState_Enabled = 504201;
// Reading and writing a property are two members with two numbers, not one number told apart by
// the Invoke flags: 504201 reads Enabled and 504202 writes it.
constexpr DISPID DISPID_Supplier_SetState_Enabled = 504202;
constexpr DISPID DISPID_Supplier_GetState_Cart = 504203;
constexpr DISPID DISPID_Supplier_GetState_OptionsPage = 504204;
constexpr DISPID DISPID_Supplier_GetState_FlagSet = 504205;
// The four background members hand back no result; 504210 to 504213 are their counterparts that
// do. The two runs are ordered differently: the keyword search comes first here (504206) but third
// there (504212), so no fixed offset leads from one to the other.
constexpr DISPID DISPID_Supplier_BackgroundSearchByKeyword = 504206;
constexpr DISPID DISPID_Supplier_BackgroundSearchBySupplierPartNumber = 504207;
constexpr DISPID DISPID_Supplier_BackgroundSearchByManufacturerPartNumber = 504208;
constexpr DISPID DISPID_Supplier_BackgroundGetCategoryParameters = 504209;
constexpr DISPID DISPID_Supplier_SearchBySupplierPartNumber = 504210;
constexpr DISPID DISPID_Supplier_SearchByManufacturerPartNumber = 504211;
constexpr DISPID DISPID_Supplier_SearchByKeyword = 504212;
constexpr DISPID DISPID_Supplier_GetCategoryParameters = 504213;
// The numbers jump here from 504213 to 507137, and again further down, and they do not follow the
// order of the ISupplier methods. A value worked out from its neighbour could name another member.
constexpr DISPID DISPID_Supplier_GetState_OrderPosition = 507137;
constexpr DISPID DISPID_Supplier_SetState_OrderPosition = 507138;
constexpr DISPID DISPID_Supplier_GetState_IsReadOnly = 508165;
constexpr DISPID DISPID_Supplier_SetState_IsReadOnly = 508166;
constexpr DISPID DISPID_Supplier_GetState_Options = 508175;
constexpr DISPID DISPID_Supplier_SetState_Options = 508176;
constexpr DISPID DISPID_Supplier_GetState_SourceName = 508206;
constexpr DISPID DISPID_Supplier_GetSearchUrl = 510368;

// IDispSupplierSourceRelationship
constexpr DISPID DISPID_Item_GetState_SupplierName = 501696;
constexpr DISPID DISPID_Item_GetState_SupplierPartNumber = 501697;
constexpr DISPID DISPID_Item_GetState_ManufacturerName = 501698;
constexpr DISPID DISPID_Item_GetState_ManufacturerPartNumber = 501699;
constexpr DISPID DISPID_Item_GetState_RoHS = 501700;
constexpr DISPID DISPID_Item_GetState_SupportingDocumentsIdsCount = 501701;
constexpr DISPID DISPID_Item_GetState_SupportingDocumentIdAt = 501702;
// Lies outside the run 501696 to 501702 above, although GetSupplierSource is the second method of
// the typed interface. Vtable position and identifier are independent; a method and its member are
// matched by name.
constexpr DISPID DISPID_Item_GetState_SupplierSource = 508203;
constexpr DISPID DISPID_Item_GetState_Description = 504141;
constexpr DISPID DISPID_Item_GetState_Category = 504142;
constexpr DISPID DISPID_Item_GetState_UnitPriceCount = 504143;
constexpr DISPID DISPID_Item_GetState_UnitPrice = 504144;
constexpr DISPID DISPID_Item_GetState_BreakQuantity = 504145;
// Takes a quantity where UnitPrice and BreakQuantity take an index, so the same integer argument
// differs in meaning: 100 is an amount here and entry 100 there.
constexpr DISPID DISPID_Item_GetState_UnitPriceForQuantity = 504146;
constexpr DISPID DISPID_Item_GetState_QuantityInStock = 504147;
constexpr DISPID DISPID_Item_GetState_ParametersCount = 504148;
constexpr DISPID DISPID_Item_GetState_ParameterAt = 504149;
constexpr DISPID DISPID_Item_GetState_ParameterByName = 504150;
constexpr DISPID DISPID_Item_GetState_ProductPhotoURL = 504151;
constexpr DISPID DISPID_Item_GetState_Currency = 504152;
constexpr DISPID DISPID_Item_GetState_AvailabilityCount = 504153;
constexpr DISPID DISPID_Item_GetState_AvailabilityQuantity = 504154;
constexpr DISPID DISPID_Item_GetState_AvailabilityLeadTime = 504155;

// IDispItemParameter
constexpr DISPID DISPID_Parameter_GetState_Name = 501693;
constexpr DISPID DISPID_Parameter_GetState_Value = 501694;
constexpr DISPID DISPID_Parameter_GetState_Unit = 501695;

// IDispSupplierSearchError
constexpr DISPID DISPID_Error_ErrorMessage = 504170;
// The error object travels as a plain IDispatch in ISupplierSearchResults, so its message and
// supplier name are read late bound, by 504170 and 504171.
constexpr DISPID DISPID_Error_SupplierName = 504171;

// IDispSupplierSearchStatistics
constexpr DISPID DISPID_Statistics_GetState_RecordCount = 504172;
constexpr DISPID DISPID_Statistics_GetState_SearchResultCount = 504173;
constexpr DISPID DISPID_Statistics_GetState_SupplierName = 504174;
constexpr DISPID DISPID_Statistics_AddCategory = 504175;
constexpr DISPID DISPID_Statistics_GetState_CategoryCount = 504176;
constexpr DISPID DISPID_Statistics_GetState_CategoryAt = 504177;
constexpr DISPID DISPID_Statistics_GetState_CategoryByName = 504178;
constexpr DISPID DISPID_Statistics_GetState_ElapsedTime = 504179;
// Getter and setter are not always neighbours in this group: ElapsedTime pairs 504179 with 504180,
// but RecordCount pairs 504172 with 504181.
constexpr DISPID DISPID_Statistics_SetState_ElapsedTime = 504180;
constexpr DISPID DISPID_Statistics_SetState_RecordCount = 504181;
constexpr DISPID DISPID_Statistics_SetState_SearchResultCount = 504182;

// IDispSupplierSearchResults: the interface-list members, then the result members
constexpr DISPID DISPID_List_Get = 1857;
// The list numbers run without a gap from 1857 to 1873, in the same order as the seventeen methods
// of IInterfaceList.
constexpr DISPID DISPID_List_GetCapacity = 1858;
constexpr DISPID DISPID_List_GetCount = 1859;
constexpr DISPID DISPID_List_Put = 1860;
constexpr DISPID DISPID_List_SetCapacity = 1861;
constexpr DISPID DISPID_List_SetCount = 1862;
constexpr DISPID DISPID_List_Clear = 1863;
constexpr DISPID DISPID_List_Delete = 1864;
constexpr DISPID DISPID_List_Exchange = 1865;
constexpr DISPID DISPID_List_First = 1866;
constexpr DISPID DISPID_List_IndexOf = 1867;
constexpr DISPID DISPID_List_Add = 1868;
constexpr DISPID DISPID_List_Insert = 1869;
constexpr DISPID DISPID_List_Last = 1870;
constexpr DISPID DISPID_List_Remove = 1871;
constexpr DISPID DISPID_List_Lock = 1872;
constexpr DISPID DISPID_List_Unlock = 1873;
constexpr DISPID DISPID_Results_GetSourceRelationship = 504183;
constexpr DISPID DISPID_Results_GetSearchError = 504184;
constexpr DISPID DISPID_Results_GetSearchStatistics = 504185;
constexpr DISPID DISPID_Results_SetSearchError = 504186;
constexpr DISPID DISPID_Results_SetSearchStatistics = 504187;

} // namespace supplier
