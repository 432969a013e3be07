/* Tessaly.so: the supplier system's exported procedures, for any caller (C or C++).
 *
 * Every procedure answers 0 on success and exactly 0x8000FFFF on any failure. Handles are
 * 32-bit integers from a process-wide table: a handle that is unknown, already finalized or of
 * another family gets 0x8000FFFF. Input strings are NUL-terminated UTF-16 (a null pointer is the
 * empty string); output strings are BSTRs (UTF-16, 32-bit byte length before the first
 * character) owned by Tessaly. A record returned by a GetNext procedure, with every string and
 * array in it, stays valid until its list is finalized.
 *
 * Counted arrays (SupportingDocuments, Pricing, BreakQuantity, Parameters, Availability,
 * AvailabilityQuantity) are null when empty; otherwise the 32 bits just before the first
 * element hold the element count and the 32 bits before those a reference count (1).
 */
#ifndef TESSALY_H
#define TESSALY_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t* BSTR;
typedef int32_t TSuppliersResult;

/* One parameter of a result row. */
typedef struct TItemParameter {
    BSTR Name;
    BSTR Value;
    BSTR ParamUnit;
} TItemParameter;

/* One supplier search result row. A count holds what the supplier reported; when it is 0 or
 * negative the matching arrays are null. */
typedef struct TSupplierSourceRecord {
    BSTR SupplierName;
    BSTR SupplierSource;
    BSTR SupplierPartNumber;
    BSTR ManufacturerName;
    BSTR ManufacturerPartNumber;
    BSTR RoHS;
    BSTR Description;
    BSTR Category;
    int32_t SupportingDocumentsCount;
    BSTR* SupportingDocuments;
    int32_t UnitPriceCount;
    BSTR* Pricing;
    int32_t* BreakQuantity;
    int32_t QuantityInStock;
    int32_t ParametersCount;
    TItemParameter* Parameters;
    BSTR ProductPhotoURL;
    BSTR Currency;
    int32_t AvailabilityCount;
    BSTR* Availability;
    int32_t* AvailabilityQuantity;
} TSupplierSourceRecord;

/* One supplier of a manager. */
typedef struct TSupplierInfo {
    BSTR Name;
    uint8_t Enabled; /* 0 or 1 */
} TSupplierInfo;

/* Skip options of a supplier-part-number search (bit n = member n). */
enum { eSkipProducts = 0, eSkipPricing = 1, eSkipInventory = 2, eSkipDatasheets = 3, eSkipAttributes = 4 };
/* Filters of a keyword search (bit n = member n). */
enum {
    eFilter_InStock = 0,
    eFilter_RoHSCompliant = 1,
    eFilter_LeadFree = 2,
    eFilter_PrototypeQuantities = 3,
    eFilter_CutTape = 4,
    eFilter_TopSellers = 5,
    eFilter_NoSpecialOrderItems = 6
};

#define TESSALY_E_UNEXPECTED ((TSuppliersResult)0x8000FFFF)

/* Manager: over every "Supplier_*.so" under Folder, or over one plug-in library (with a
 * non-empty BrandName only that brand). Suppliers_Finalize writes 0 into *Manager. */
TSuppliersResult Suppliers_Initialize(const char16_t* Folder, int32_t* Manager);
TSuppliersResult Suppliers_Initialize_Single(const char16_t* SupplierLib, const char16_t* BrandName, int32_t* Manager);
TSuppliersResult Suppliers_Finalize(int32_t* Manager);

/* Supplier information: Item receives the address of a TSupplierInfo. */
TSuppliersResult Suppliers_Initialize_Info(int32_t Manager, int32_t* List);
TSuppliersResult Suppliers_GetNext_Info(int32_t List, void** Item, uint8_t* Found);
TSuppliersResult Suppliers_Set_Info(int32_t Manager, const char16_t* SupplierName, const char16_t* Options,
                                    uint8_t* Found);
TSuppliersResult Suppliers_Finalize_Info(int32_t List);

/* Searches: Item receives the address of a TSupplierSourceRecord. The GetNext and Finalize
 * procedures of the three families accept any result list. */
TSuppliersResult Suppliers_Initialize_SearchByMyManufacturePartNumber(int32_t Manager,
                                                                      const char16_t* ManufacturerPartNumber,
                                                                      int32_t* List);
TSuppliersResult Suppliers_Getnext_SearchByMyManufacturePartNumber(int32_t List, void** Item, uint8_t* Found);
TSuppliersResult Suppliers_Finalize_SearchByMyManufacturePartNumber(int32_t List);

TSuppliersResult Suppliers_Initialize_SearchByMySupplierPartNumber(int32_t Manager, const char16_t* SupplierPartNumber,
                                                                   uint32_t SkipOptions, int32_t* List);
TSuppliersResult Suppliers_Getnext_SearchByMySupplierPartNumber(int32_t List, void** Item, uint8_t* Found);
TSuppliersResult Suppliers_Finalize_SearchByMySupplierPartNumber(int32_t List);

TSuppliersResult Suppliers_Initialize_SearchByMyKeyword(int32_t Manager, const char16_t* Keywords, int32_t RecordCount,
                                                        int32_t StartRecord, uint32_t SearchFilters, intptr_t Reserved1,
                                                        intptr_t Reserved2, int32_t* List);
TSuppliersResult Suppliers_Initialize_SearchSupplierByMyKeyword(int32_t Manager, const char16_t* SupplierName,
                                                                const char16_t* Keywords, int32_t RecordCount,
                                                                int32_t StartRecord, uint32_t SearchFilters,
                                                                intptr_t Reserved1, intptr_t Reserved2, int32_t* List);
TSuppliersResult Suppliers_Getnext_SearchByMyKeyword(int32_t List, void** Item, uint8_t* Found);
TSuppliersResult Suppliers_Finalize_SearchByMyKeyword(int32_t List);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
static_assert(sizeof(TItemParameter) == 24, "TItemParameter layout");
static_assert(offsetof(TItemParameter, Value) == 8 && offsetof(TItemParameter, ParamUnit) == 16,
              "TItemParameter layout");
static_assert(sizeof(TSupplierInfo) == 16 && offsetof(TSupplierInfo, Enabled) == 8, "TSupplierInfo layout");
static_assert(sizeof(TSupplierSourceRecord) == 160, "TSupplierSourceRecord layout");
static_assert(
    offsetof(TSupplierSourceRecord, SupplierSource) == 8 && offsetof(TSupplierSourceRecord, SupplierPartNumber) == 16 &&
        offsetof(TSupplierSourceRecord, ManufacturerName) == 24 &&
        offsetof(TSupplierSourceRecord, ManufacturerPartNumber) == 32 && offsetof(TSupplierSourceRecord, RoHS) == 40 &&
        offsetof(TSupplierSourceRecord, Description) == 48 && offsetof(TSupplierSourceRecord, Category) == 56 &&
        offsetof(TSupplierSourceRecord, SupportingDocumentsCount) == 64 &&
        offsetof(TSupplierSourceRecord, SupportingDocuments) == 72 &&
        offsetof(TSupplierSourceRecord, UnitPriceCount) == 80 && offsetof(TSupplierSourceRecord, Pricing) == 88 &&
        offsetof(TSupplierSourceRecord, BreakQuantity) == 96 &&
        offsetof(TSupplierSourceRecord, QuantityInStock) == 104 &&
        offsetof(TSupplierSourceRecord, ParametersCount) == 108 && offsetof(TSupplierSourceRecord, Parameters) == 112 &&
        offsetof(TSupplierSourceRecord, ProductPhotoURL) == 120 && offsetof(TSupplierSourceRecord, Currency) == 128 &&
        offsetof(TSupplierSourceRecord, AvailabilityCount) == 136 &&
        offsetof(TSupplierSourceRecord, Availability) == 144 &&
        offsetof(TSupplierSourceRecord, AvailabilityQuantity) == 152,
    "TSupplierSourceRecord layout");
#else
_Static_assert(sizeof(TSupplierSourceRecord) == 160, "TSupplierSourceRecord layout");
_Static_assert(sizeof(TItemParameter) == 24, "TItemParameter layout");
_Static_assert(sizeof(TSupplierInfo) == 16, "TSupplierInfo layout");
#endif

#endif /* TESSALY_H */
