/*
 * Builds the SELECT that reads one blob by its key, and derives a fixed-length cache file name
 * from the data source, column and key value.
 */
#include <ombrel/BlobQuery.h>

#include <openssl/evp.h>

namespace ombrel {

namespace {

// Raises for an unknown column instead of answering null; the reference it returns belongs to
// Table.
const TDBFieldInfo& CataloguedColumn(const TTableData& Table, std::string_view SysName) {
    const TDBFieldInfo* Field = Table.GetFieldBysysName(SysName);
    if (!Field)
        throw Exception("Column \"" + std::string(SysName) + "\" of \"" + Table.SysName + "\" is not catalogued");
    return *Field;
}

} // namespace

std::string BlobSelectSQL(const TDatabaseServiceConnector& Connector, const TTableData& Table,
                          std::string_view KeyName, std::string_view ColumnName) {
    // The SQL takes the names stored in the catalogue, not the caller's text, so an uncatalogued
    // name raises before any SQL is built.
    const std::string& Key = CataloguedColumn(Table, KeyName).SysName;
    const std::string& Column = CataloguedColumn(Table, ColumnName).SysName;
    // The key value stays a parameter that the caller has to bind.
    return "SELECT " + Connector.GetSQLID(Key) + ", " + Connector.GetSQLID(Column) + " FROM " +
           Connector.GetSQLID(Table.SysName) + " WHERE " + Connector.GetSQLID(Key) + "=:" +
           Connector.GetSQLParameterID(Key);
}

std::string BlobCacheFileName(std::string_view DataSource, std::string_view ColumnName, std::string_view KeyValue) {
    // Lengths keep ("a b", "c") and ("a", "b c") apart.
    std::string Key = std::to_string(DataSource.size()) + ":" + std::string(DataSource) + std::to_string(ColumnName.size()) +
                      ":" + std::string(ColumnName) + std::string(KeyValue);
    unsigned char Digest[EVP_MAX_MD_SIZE];
    unsigned int Length = 0;
    EVP_Digest(Key.data(), Key.size(), Digest, &Length, EVP_sha256(), nullptr);
    static const char* Hex = "0123456789abcdef";
    std::string Name;
    // The high half of a byte comes first: 0xA7 gives "a7". The 32 bytes of SHA-256 and the ending
    // make 69 characters.
    for (unsigned int i = 0; i < Length; ++i) {
        Name += Hex[Digest[i] >> 4];
        Name += Hex[Digest[i] & 15];
    }
    return Name + ".blob";
}

} // namespace ombrel
