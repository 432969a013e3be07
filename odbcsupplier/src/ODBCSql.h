// The SQL of the three searches: one SELECT per table with its searched texts as bound parameters
// and its table and column names quoted with the configured quote texts. A prefix searched with
// LIKE has its wildcards escaped with "!" (named in an ESCAPE clause, so the database's own
// default escape, a backslash on some, plays no part).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ODBCPreferences.h"

namespace quillon {

// A table or column name that cannot be put into SQL as configured.
class SqlNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SqlParameter {
    std::string text;
    bool likePrefix = false; // compared with LIKE ... ESCAPE '!': the text is a prefix
};

struct SqlStatement {
    std::string sql;
    std::vector<SqlParameter> params;
    // The values to bind: a LIKE prefix with "%", "_" and "!" escaped by "!" and "%" appended, so
    // every character of the text matches itself.
    std::vector<std::string> BoundValues() const;
};

// LeftQuote + name + RightQuote, with every RightQuote inside the name doubled. Without a
// RightQuote only letters, digits, "_", "$", "#" and "." may make up a name (else SqlNameError).
std::string QuoteIdentifier(std::string_view name, const TODBCConnectObject& connect);

// "SELECT * FROM " + quoted table name + " WHERE ". Quote texts that CheckQuoteTexts refuses
// raise SqlNameError with its message, so no statement is built with them.
std::string SelectFromTable(const TODBCConnectObject& connect, const TODBCTable& table);

// Every mapped column LIKE the keywords as prefix, except the Price, Quantity and Supplier
// mappings; nothing when no column takes part.
std::optional<SqlStatement> KeywordStatement(const TODBCConnectObject& connect, const TODBCTable& table,
                                             std::string_view keywords);

// Every manufacturer pair's part column LIKE the part number as prefix (the table has pairs).
SqlStatement ManufacturerStatement(const TODBCConnectObject& connect, const TODBCTable& table,
                                   std::string_view manufacturerPartNumber);

// The supplier part number column equal to the text; nothing when that column is not mapped.
std::optional<SqlStatement> SupplierPartStatement(const TODBCConnectObject& connect, const TODBCTable& table,
                                                  std::string_view supplierPartNumber);

} // namespace quillon
