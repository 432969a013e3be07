/*
 * Builds one SELECT per table and search, with the configured names quoted into the SQL and the
 * searched text kept apart as parameters. The three statement functions collect a condition, add a
 * parameter for each "?" in the same order, and put the result behind SelectFromTable, which also
 * checks the quote texts. BoundValues later turns the parameters into the values to bind and
 * escapes those compared with LIKE.
 */
#include "ODBCSql.h"

#include "TextUtil.h"
#include "odbcsupplier/QuoteTexts.h"

namespace quillon {

namespace {

// The escape character of the LIKE patterns and the clause that names it.
constexpr char kLikeEscape = '!';
// Must name the same character as kLikeEscape, because BoundValues escapes with that one.
constexpr const char* kEscapeClause = " ESCAPE '!'";

bool IsPlainNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || c == '.';
}

// Only system mappings are kept out; a free parameter stays searchable whatever its name.
bool KeepsOutOfKeywordSearch(const TFieldMapping& mapping) {
    return mapping.IsSystem &&
           (EqualsNoCase(mapping.ParamName, "Price") || EqualsNoCase(mapping.ParamName, "Quantity") ||
            EqualsNoCase(mapping.ParamName, "Supplier"));
}

} // namespace

std::vector<std::string> SqlStatement::BoundValues() const {
    std::vector<std::string> values;
    for (const SqlParameter& p : params) {
        if (!p.likePrefix) {
            values.push_back(p.text);
            continue;
        }
        // For example, the text "5%_a!" becomes "5!%!_a!!%", where only the last "%" is a
        // wildcard.
        std::string pattern;
        for (char c : p.text) {
            if (c == '%' || c == '_' || c == kLikeEscape)
                pattern += kLikeEscape;
            pattern += c;
        }
        values.push_back(pattern + "%");
    }
    return values;
}

std::string QuoteIdentifier(std::string_view name, const TODBCConnectObject& connect) {
    const std::string& right = connect.FQuoteRight;
    std::string out = connect.FQuoteLeft;
    // Without a closing quote text there is nothing to double inside a name, so a character
    // outside the plain set could end the name and be read as SQL.
    if (right.empty()) {
        for (char c : name) {
            if (!IsPlainNameChar(c)) {
                throw SqlNameError("The name \"" + std::string(name) +
                                   "\" needs quote texts in the options: without them only letters, digits, "
                                   "\"_\", \"$\", \"#\" and \".\" may make up a name");
            }
        }
        return out.append(name);
    }
    // Compares whole right quotes, which may be longer than one character. With "[" and "]" the
    // name "a]b" becomes "[a]]b]".
    for (size_t pos = 0; pos < name.size();) {
        if (name.substr(pos, right.size()) == right) {
            out += right + right;
            pos += right.size();
        } else {
            out += name[pos++];
        }
    }
    return out + right;
}

std::string SelectFromTable(const TODBCConnectObject& connect, const TODBCTable& table) {
    std::string refusal;
    if (!CheckQuoteTexts(connect.FQuoteLeft, connect.FQuoteRight, refusal))
        throw SqlNameError(refusal);
    return "SELECT * FROM " + QuoteIdentifier(table.TableName, connect) + " WHERE ";
}

std::optional<SqlStatement> KeywordStatement(const TODBCConnectObject& connect, const TODBCTable& table,
                                             std::string_view keywords) {
    SqlStatement statement;
    std::string condition;
    for (const TFieldMapping& mapping : table.FieldsMapping.Items()) {
        if (mapping.FieldName.empty() || KeepsOutOfKeywordSearch(mapping))
            continue;
        condition += condition.empty() ? "(" : " OR (";
        condition += QuoteIdentifier(mapping.FieldName, connect) + " LIKE ?" + kEscapeClause + ")";
        // Added together with its "?", since values are bound by position; each column gets its
        // own copy of the keywords.
        statement.params.push_back({std::string(keywords), true});
    }
    if (condition.empty())
        return std::nullopt;
    statement.sql = SelectFromTable(connect, table) + condition;
    return statement;
}

SqlStatement ManufacturerStatement(const TODBCConnectObject& connect, const TODBCTable& table,
                                   std::string_view manufacturerPartNumber) {
    SqlStatement statement;
    std::string condition;
    for (int i = 0; i < table.FieldsMapping.ManufacturerCount(); ++i) {
        if (!condition.empty())
            condition += " OR ";
        condition += QuoteIdentifier(table.FieldsMapping.ManufacturerPartField(i), connect) + " like ?" + kEscapeClause;
        statement.params.push_back({std::string(manufacturerPartNumber), true});
    }
    // The OR terms need no outer parentheses because they are the whole WHERE condition.
    statement.sql = SelectFromTable(connect, table) + condition;
    return statement;
}

std::optional<SqlStatement> SupplierPartStatement(const TODBCConnectObject& connect, const TODBCTable& table,
                                                  std::string_view supplierPartNumber) {
    std::string column = table.GetFieldNameByParamName("Supplier Part Num");
    if (column.empty())
        return std::nullopt;
    // Compared with "=", so the text is bound as it is; escaping it would change what is matched.
    return SqlStatement{SelectFromTable(connect, table) + QuoteIdentifier(column, connect) + "=?",
                        {{std::string(supplierPartNumber), false}}};
}

} // namespace quillon
