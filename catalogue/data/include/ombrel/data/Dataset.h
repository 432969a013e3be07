// What the record sets over a driver's rows share: the field types with the ordinals drivers
// and stored layouts know, the errors of a read-only row set (every write raises "Cannot modify
// a read-only dataset") and the statement parameters, each holding a Variant.
// Threads: one thread at a time per parameter list.
#pragma once

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Variant.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// The field types, with the ordinals drivers and stored layouts know.
enum TFieldType : uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

// The field object class a type makes.
enum class TFieldClassKind : uint8_t { fkOther, fkNumeric, fkFloat, fkCurrency, fkDateTime, fkBlob };
TFieldClassKind FieldClassKindOf(TFieldType DataType);

// Any write to a read-only dataset.
class EReadOnlyDataset : public Exception {
public:
    EReadOnlyDataset() : Exception("Cannot modify a read-only dataset") {}
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

// Errors of a row set itself (closed, no current row, a move back read forward only, an
// unknown parameter).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

// A parameter: a Variant and a null state; bytes bind as a blob.
class TParam {
public:
    explicit TParam(std::string AName) : Name(std::move(AName)) {}

    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& Value);
    bool IsNull() const { return FNull; }
    // Null and no value.
    void Clear();
    void SetBlob(std::string Bytes);
    bool IsBlob() const { return FBlob; }

    std::string Name;

private:
    Variant FValue;
    bool FNull = true;
    bool FBlob = false;
};

// Parameters by name without regard to ASCII case; the first of a name wins.
class TParams {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Raises EDatabaseError outside 0 .. Count - 1.
    TParam& Items(int32_t Index);
    const TParam& Items(int32_t Index) const;
    TParam* FindParam(std::string_view Name);
    // Raises EDatabaseError "Parameter 'name' not found".
    TParam& ParamByName(std::string_view Name);
    TParam& Add(std::string Name);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

} // namespace ombrel
