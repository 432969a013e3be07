/*
 * Turns the names and key value of a blob request into a parameterised select, a typed parameter
 * value and a cache file name. Column names are looked up in the table's catalogue entry first,
 * and the entry's own spelling goes into the statement. The key value stays out of the SQL text
 * and is converted by the key column's data type when it is bound.
 */
#include "BlobQuery.h"

#include <ombrel/runtime/Facade.h>

#include <openssl/evp.h>

#include <limits>

namespace ombrel {

const TDBFieldInfo& CataloguedColumn(const TTableData& Table, std::string_view Name, bool BySysName) {
    const TDBFieldInfo* Field = BySysName ? Table.GetFieldBysysName(Name) : Table.GetFieldByName(Name);
    if (!Field)
        throw Exception("Column \"" + std::string(Name) + "\" of \"" + (BySysName ? Table.SysName : Table.Name) +
                        "\" is not catalogued");
    return *Field;
}

std::string BlobSelectSQL(const TDatabaseServiceConnector& Connector, const TTableData& Table, std::string_view KeyName,
                          std::string_view ColumnName) {
    const std::string& Key = CataloguedColumn(Table, KeyName).SysName;
    const std::string& Column = CataloguedColumn(Table, ColumnName).SysName;
    // The order of the select list matters: the key is field 0 and the blob is field 1, which is
    // the index TBlobServer::Execute reads.
    return "SELECT " + Connector.GetSQLID(Key) + ", " + Connector.GetSQLID(Column) + " FROM " +
           Connector.GetSQLID(Table.SysName) + " WHERE " + Connector.GetSQLID(Key) +
           "=:" + Connector.GetSQLParameterID(Key);
}

void BindValueByType(TAnyDBParameter& Parameter, TGenericDBDataType DataType, std::string_view Value) {
    switch (DataType) {
    case gdtYesNo:
        Parameter.SetProperty_AsBoolean(StrToBool(Value));
        break;
    case gdtInteger:
    case gdtSmallInt:
    case gdtBigInt:
    case gdtAutoNumberInt: {
        int64_t Number = StrToInt64(Value);
        // The parameter is set as a 32-bit integer, so the range is checked before narrowing. A
        // key of 3000000000 raises instead of wrapping to a negative number, and this holds for
        // gdtBigInt columns too.
        if (Number < std::numeric_limits<int32_t>::min() || Number > std::numeric_limits<int32_t>::max())
            throw EConvertError("'" + std::string(Value) + "' is not a valid integer value");
        Parameter.SetProperty_AsInteger(static_cast<int32_t>(Number));
        break;
    }
    case gdtSingle:
    case gdtDouble: {
        double Number = 0;
        if (!TryStrToFloat(Value, Number))
            throw EConvertError("'" + std::string(Value) + "' is not a valid floating point value");
        Parameter.SetProperty_AsDouble(Number);
        break;
    }
    case gdtFixedDecimal:
    case gdtCurrency:
        Parameter.SetProperty_AsCurrency(StrToCurr(Value));
        break;
    case gdtDate:
    case gdtTimeStamp:
    case gdtTime:
    case gdtTimeStampFloat:
    case gdtTimeFloat:
        Parameter.SetProperty_AsDateTime(StrToDateTime(Value));
        break;
    // Types without a case of their own are bound as the unchanged text.
    default:
        Parameter.SetProperty_AsString(Value);
        break;
    }
}

// For Items, Photo and 7 the hashed text is "5:Items5:Photo7"; the key value comes last and so
// needs no length. SHA-256 gives 32 bytes, hence a name of 64 hex digits plus ".blob", whatever
// the length of the inputs.
std::string BlobCacheFileName(std::string_view DataSource, std::string_view ColumnName, std::string_view KeyValue) {
    // Lengths keep ("a b", "c") and ("a", "b c") apart.
    std::string Key = std::to_string(DataSource.size()) + ":" + std::string(DataSource) +
                      std::to_string(ColumnName.size()) + ":" + std::string(ColumnName) + std::string(KeyValue);
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int Length = 0;
    EVP_Digest(Key.data(), Key.size(), Digest, &Length, EVP_sha256(), nullptr);
    static const char* Hex = "0123456789abcdef";
    std::string Name;
    for (unsigned int i = 0; i < Length; ++i) {
        Name += Hex[Digest[i] >> 4];
        Name += Hex[Digest[i] & 15];
    }
    return Name + ".blob";
}

} // namespace ombrel
