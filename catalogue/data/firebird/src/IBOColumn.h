#pragma once
// One output column of a statement or one of its input parameters, in the client's SQL
// descriptor form (type code, scale, sub type, length, data with a null indicator).
// A column reads the statement's current row; a parameter holds its own value, whose type is
// that of the last setter, and the server converts it to the placeholder's type. Blob columns
// read their bytes in segments on demand; a blob parameter's bytes are written as a blob when
// the statement runs. Typed reads convert between kinds and raise on text that is no number
// or date. Belongs to its statement and its thread.

#include <cstdint>
#include <string>
#include <string_view>

#include <ibase.h>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

class TIB_Statement;

class TIB_Column {
public:
    TIB_Column(TIB_Statement& Statement, int Index, bool IsParam);

    // Alias, relation and original names, without quote marks.
    std::string FieldName, RelName, SQLName;
    int Index() const { return FIndex; }
    bool IsParam() const { return FIsParam; }

    // SQL type code without the null flag; the described code keeps the flag (odd: nullable).
    int SQLType() const { return FType; }
    int DescribedSQLType() const { return FDescribedType; }
    int SQLScale() const { return FScale; }
    int SQLSubType() const { return FSubType; }
    int SQLLen() const { return FLen; }

    bool IsBlob() const { return FType == SQL_BLOB; }
    bool IsText() const;
    bool IsNumeric() const;
    bool IsCurrency() const;
    bool IsCurrencyDataType() const;
    bool IsDateTime() const;
    bool IsBoolean() const { return FType == SQL_BOOLEAN; }

    bool IsNull() const;
    void SetIsNull(bool Value);

    std::string AsString() const;
    // AsString's text in Into (its room reused; a VARCHAR copied straight from the row).
    void AssignText(std::string& Into) const;
    double AsDouble() const;
    Currency AsCurrency() const;
    std::int64_t AsInt64() const;
    std::int32_t AsInteger() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

    void SetAsString(std::string_view Value);
    void SetAsDouble(double Value);
    void SetAsCurrency(Currency Value);
    void SetAsInt64(std::int64_t Value);
    void SetAsInteger(std::int32_t Value) { SetAsInt64(Value); }
    void SetAsBoolean(bool Value);
    void SetAsDateTime(TDateTime Value);
    // The bytes of a blob (or any value as text), and binding bytes to a blob parameter.
    std::string Bytes() const;
    void SetBytes(std::string_view Value);

    int TimeZoneOffset = 0;

    // Statement side: the descriptor as described, and where the value lives.
    void Describe(const XSQLVAR& Var, std::size_t Offset, std::size_t NullOffset);
    // A parameter's value for the placeholder var; blob values are written as blobs here.
    void Bind(XSQLVAR& Var, int PlaceholderType);

private:
    // The value's type, scale, sub type, length and bytes: the current row's or the parameter's.
    struct TValue {
        int Type, Scale, SubType, Len;
        const char* Data;
    };
    TValue Value() const;
    static std::int64_t AsInt64Raw(const TValue& V);
    std::string ReadBlob(const ISC_QUAD& Id) const;
    void SetRaw(int Type, int Scale, int SubType, std::string_view Bytes);
    void RequireParam() const;

    TIB_Statement& FStatement;
    int FIndex;
    bool FIsParam;
    int FType = 0, FDescribedType = 0, FScale = 0, FSubType = 0, FLen = 0;
    std::size_t FOffset = 0, FNullOffset = 0;
    // What a blob parameter binds: the id of the blob written for it.
    ISC_QUAD FBoundBlob{};
    // A parameter's value: its own type, scale, sub type and bytes, and its null flag.
    int FValType = SQL_TEXT, FValScale = 0, FValSubType = 0;
    std::string FValue;
    short FNull = -1;
    // The last blob read: its id and bytes (a row's blob is often read more than once).
    mutable ISC_QUAD FCachedBlobId{};
    mutable std::string FCachedBlob;
    mutable bool FHasCachedBlob = false;
};

} // namespace ombrel
