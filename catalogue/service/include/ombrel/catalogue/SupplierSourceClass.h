#pragma once
// Serialisable copies of the supplier system's search results, which the web API returns as XML
// and JSON: TSupplierSourceClass (one result row) with its integer and parameter items. A
// TSupplierSourceClass owns its six lists and every item in them; the caller of
// CreateFromRecord owns the new object. One thread uses an object at a time.

#include <cstdint>
#include <string>

#include <Tessaly.h>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StringList.h>

namespace ombrel {

// One integer of a result row (a break quantity or an availability quantity).
class TSupplierInteger : public TSerializable {
    OMBREL_DECLARE_CLASS(TSupplierInteger, TSerializable)
public:
    std::int32_t Value = 0;
};

// One parameter of a result row.
class TSupplierItemParameter : public TSerializable {
    OMBREL_DECLARE_CLASS(TSupplierItemParameter, TSerializable)
public:
    std::string Name;
    std::string Value;
    std::string ParamUnit;
};

} // namespace ombrel

#include <ombrel/catalogue/_TSupplierIntegerListUnit.h>
#include <ombrel/catalogue/_TSupplierItemParameterListUnit.h>

namespace ombrel {

// One search result row. The count fields keep what the supplier reported; the lists hold the
// arrays' real elements.
class TSupplierSourceClass : public TSerializable {
    OMBREL_DECLARE_CLASS(TSupplierSourceClass, TSerializable)
public:
    std::string SupplierName;
    std::string SupplierSource;
    std::string SupplierPartNumber;
    std::string ManufacturerName;
    std::string ManufacturerPartNumber;
    std::string RoHS;
    std::string Description;
    std::string Category;
    std::string ProductPhotoURL;
    std::string Currency;
    std::int32_t SupportingDocumentsCount = 0;
    std::int32_t UnitPriceCount = 0;
    std::int32_t AvailabilityCount = 0;
    std::int32_t QuantityInStock = 0;
    std::int32_t ParametersCount = 0;
    TStringList SupportingDocuments;
    TStringList Pricing;
    TStringList Availability;
    _TSupplierIntegerList BreakQuantity{TSupplierInteger::StaticClass()};
    _TSupplierIntegerList AvailabilityQuantity{TSupplierInteger::StaticClass()};
    _TSupplierItemParameterList Parameters{TSupplierItemParameter::StaticClass()};

    // A copy of Record: the strings converted to UTF-8, the counts as they are, every array
    // walked by its own length (a null array is empty), never by the count fields.
    static TOwned<TSupplierSourceClass> CreateFromRecord(const TSupplierSourceRecord& Record);
};

} // namespace ombrel

#include <ombrel/catalogue/_TSupplierSourceClassListUnit.h>
