/*
 * Turns the supplier system's raw source records, whose texts and arrays carry a length prefix,
 * into runtime objects that own their data. CreateFromRecord drives the work: numbers are copied,
 * texts go through FromBSTR, and arrays are walked by the two Append helpers or by a loop of its
 * own, all sized by ArrayLength. The finished object keeps no pointer into the record, so the
 * record need only stay valid during the call. The field tables at the top tie members to their
 * text names.
 */
#include <ombrel/catalogue/SupplierSourceClass.h>

#include <cstring>

#include <ombrel/runtime/FacadeEncoding.h>

namespace ombrel {

// The quoted names are separate from the member pointers, so renaming a member in C++ leaves its
// text name unchanged.
OMBREL_DEFINE_CLASS(TSupplierInteger, Field<&TSupplierInteger::Value>("Value"))

OMBREL_DEFINE_CLASS(TSupplierItemParameter, Field<&TSupplierItemParameter::Name>("Name"),
                    Field<&TSupplierItemParameter::Value>("Value"),
                    Field<&TSupplierItemParameter::ParamUnit>("ParamUnit"))

OMBREL_DEFINE_CLASS(TSupplierSourceClass, Field<&TSupplierSourceClass::SupplierName>("SupplierName"),
                    Field<&TSupplierSourceClass::SupplierSource>("SupplierSource"),
                    Field<&TSupplierSourceClass::SupplierPartNumber>("SupplierPartNumber"),
                    Field<&TSupplierSourceClass::ManufacturerName>("ManufacturerName"),
                    Field<&TSupplierSourceClass::ManufacturerPartNumber>("ManufacturerPartNumber"),
                    Field<&TSupplierSourceClass::RoHS>("RoHS"),
                    Field<&TSupplierSourceClass::Description>("Description"),
                    Field<&TSupplierSourceClass::Category>("Category"),
                    Field<&TSupplierSourceClass::ProductPhotoURL>("ProductPhotoURL"),
                    Field<&TSupplierSourceClass::Currency>("Currency"),
                    Field<&TSupplierSourceClass::SupportingDocumentsCount>("SupportingDocumentsCount"),
                    Field<&TSupplierSourceClass::UnitPriceCount>("UnitPriceCount"),
                    Field<&TSupplierSourceClass::AvailabilityCount>("AvailabilityCount"),
                    Field<&TSupplierSourceClass::QuantityInStock>("QuantityInStock"),
                    Field<&TSupplierSourceClass::ParametersCount>("ParametersCount"),
                    ListField<&TSupplierSourceClass::SupportingDocuments>("SupportingDocuments", TListForm::lfEncoded),
                    ListField<&TSupplierSourceClass::Pricing>("Pricing", TListForm::lfEncoded),
                    ListField<&TSupplierSourceClass::Availability>("Availability", TListForm::lfEncoded),
                    ListField<&TSupplierSourceClass::BreakQuantity>("BreakQuantity", TListForm::lfEncoded),
                    ListField<&TSupplierSourceClass::AvailabilityQuantity>("AvailabilityQuantity",
                                                                           TListForm::lfEncoded),
                    ListField<&TSupplierSourceClass::Parameters>("Parameters", TListForm::lfEncoded))

namespace {

// A counted array's element count: the 32 bits before its first element; a null array is empty.
std::int32_t ArrayLength(const void* Array) {
    if (!Array)
        return 0;
    std::int32_t Length;
    // Copying the bytes avoids reading through a cast pointer, which would depend on alignment and
    // aliasing rules.
    std::memcpy(&Length, static_cast<const char*>(Array) - sizeof Length, sizeof Length);
    // A negative prefix counts as empty, so callers can loop without checking: a prefix of 3 gives
    // 3, a prefix of -1 gives 0.
    return Length < 0 ? 0 : Length;
}

// A BSTR by its own length (NUL characters inside are kept); null is the empty text.
std::string FromBSTR(const char16_t* Text) {
    if (!Text)
        return {};
    std::uint32_t Bytes;
    std::memcpy(&Bytes, reinterpret_cast<const char*>(Text) - sizeof Bytes, sizeof Bytes);
    // The prefix counts bytes while the view counts 16-bit units, hence the halving: 10 bytes make
    // a view of 5 units.
    return WideStringToUtf8(std::u16string_view(Text, Bytes / 2));
}

// Adds to whatever List already holds. A null element still adds an empty text, so the texts keep
// the order and number of the array's elements.
void AppendStrings(TStringList& List, BSTR* Array) {
    const std::int32_t Length = ArrayLength(Array);
    for (std::int32_t i = 0; i < Length; ++i)
        List.Add(FromBSTR(Array[i]));
}

// The list holds objects, not plain numbers, so each integer gets its own TSupplierInteger: {10,
// 100} adds two items with the Values 10 and 100, in that order.
void AppendIntegers(_TSupplierIntegerList& List, const std::int32_t* Array) {
    const std::int32_t Length = ArrayLength(Array);
    for (std::int32_t i = 0; i < Length; ++i) {
        TOwned<TSupplierInteger> Item = New<TSupplierInteger>();
        Item->Value = Array[i];
        List.Add(std::move(Item));
    }
}

} // namespace

TOwned<TSupplierSourceClass> TSupplierSourceClass::CreateFromRecord(const TSupplierSourceRecord& Record) {
    TOwned<TSupplierSourceClass> Result = New<TSupplierSourceClass>();
    Result->SupplierName = FromBSTR(Record.SupplierName);
    Result->SupplierSource = FromBSTR(Record.SupplierSource);
    Result->SupplierPartNumber = FromBSTR(Record.SupplierPartNumber);
    Result->ManufacturerName = FromBSTR(Record.ManufacturerName);
    Result->ManufacturerPartNumber = FromBSTR(Record.ManufacturerPartNumber);
    Result->RoHS = FromBSTR(Record.RoHS);
    Result->Description = FromBSTR(Record.Description);
    Result->Category = FromBSTR(Record.Category);
    Result->ProductPhotoURL = FromBSTR(Record.ProductPhotoURL);
    Result->Currency = FromBSTR(Record.Currency);
    // These numbers are copied as the record states them and are not compared with the arrays: a
    // UnitPriceCount of 5 beside a Pricing array of 3 stays 5, with three texts added to the list.
    Result->SupportingDocumentsCount = Record.SupportingDocumentsCount;
    Result->UnitPriceCount = Record.UnitPriceCount;
    Result->AvailabilityCount = Record.AvailabilityCount;
    Result->QuantityInStock = Record.QuantityInStock;
    Result->ParametersCount = Record.ParametersCount;
    AppendStrings(Result->SupportingDocuments, Record.SupportingDocuments);
    AppendStrings(Result->Pricing, Record.Pricing);
    AppendStrings(Result->Availability, Record.Availability);
    AppendIntegers(Result->BreakQuantity, Record.BreakQuantity);
    AppendIntegers(Result->AvailabilityQuantity, Record.AvailabilityQuantity);
    // The bound is the array's own prefix, not Record.ParametersCount; a null array gives 0, so
    // its elements are not touched.
    const std::int32_t ParameterCount = ArrayLength(Record.Parameters);
    for (std::int32_t i = 0; i < ParameterCount; ++i) {
        TOwned<TSupplierItemParameter> Item = New<TSupplierItemParameter>();
        Item->Name = FromBSTR(Record.Parameters[i].Name);
        Item->Value = FromBSTR(Record.Parameters[i].Value);
        Item->ParamUnit = FromBSTR(Record.Parameters[i].ParamUnit);
        Result->Parameters.Add(std::move(Item));
    }
    return Result;
}

} // namespace ombrel
