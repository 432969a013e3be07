/*
 * Sorts field types into broad kinds and keeps the named parameters of a query. A parameter holds
 * its value beside separate null and blob marks, which the setters change together. TParams owns
 * its parameters and hands out references to them.
 */
#include <ombrel/data/Dataset.h>

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

// Several types share a kind, so the kind alone loses detail: ftMemo and ftBlob both give fkBlob,
// while ftString and ftBoolean both fall to fkOther.
TFieldClassKind FieldClassKindOf(TFieldType DataType) {
    switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBCD:
    case ftFMTBcd:
        return TFieldClassKind::fkNumeric;
    case ftFloat:
        return TFieldClassKind::fkFloat;
    case ftCurrency:
        return TFieldClassKind::fkCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return TFieldClassKind::fkDateTime;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return TFieldClassKind::fkBlob;
    default:
        return TFieldClassKind::fkOther;
    }
}

// Parameters --------------------------------------------------------------------------------------

void TParam::SetValue(const Variant& Value) {
    FValue = Value;
    FNull = Value.IsNull() || Value.IsEmpty();
    FBlob = false;
}

void TParam::Clear() {
    FValue = Variant::Null();
    FNull = true;
    FBlob = false;
}

// Bytes are stored as a string Variant, so only FBlob tells them from text; SetValue and Clear
// both reset it.
void TParam::SetBlob(std::string Bytes) {
    FValue = Variant(std::move(Bytes));
    FNull = false;
    FBlob = true;
}

TParam& TParams::Items(int32_t Index) {
    if (Index < 0 || Index >= Count())
        throw EDatabaseError("Parameter index out of range: " + std::to_string(Index));
    return *FItems[static_cast<std::size_t>(Index)];
}

const TParam& TParams::Items(int32_t Index) const { return const_cast<TParams*>(this)->Items(Index); }

TParam* TParams::FindParam(std::string_view Name) {
    for (auto& Param : FItems)
        if (StringsEqual(Param->Name, Name))
            return Param.get();
    return nullptr;
}

TParam& TParams::ParamByName(std::string_view Name) {
    if (TParam* Param = FindParam(Name))
        return *Param;
    throw EDatabaseError("Parameter '" + std::string(Name) + "' not found");
}

TParam& TParams::Add(std::string Name) {
    // Each parameter has its own allocation, so references to earlier ones stay valid when the
    // vector grows.
    FItems.push_back(std::make_unique<TParam>(std::move(Name)));
    return *FItems.back();
}

} // namespace ombrel
