// The ODBC supplier's configuration, read from its options text (INI): the connection, the
// enabled tables and, per table, its parameter-to-column mappings and manufacturer column pairs.
// Searches work on an immutable snapshot, swapped whole when the options change.
#pragma once

#include <ombrel/ini/IniText.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// True for the parameters with a fixed meaning; every other parameter is a free one.
bool IsSystemParameter(std::string_view name);

struct TFieldMapping {
    std::string ParamName;
    std::string FieldName;
    bool IsSystem = false;
};

// The mappings of one table, in the order of their FIELDMAP sections, and its manufacturer pairs.
class TFieldsMapping {
public:
    void FromIni(const ombrel::TIniText& ini, std::string_view tableName);

    const std::vector<TFieldMapping>& Items() const { return items_; }
    int ParamIndex(std::string_view paramName) const;
    // The column of the first mapping of this parameter, or "".
    std::string FieldNameOf(std::string_view paramName) const;
    int ManufacturerCount() const { return static_cast<int>(manufacturers_.size()); }
    const std::string& ManufacturerNameField(int index) const { return manufacturers_.at(index).first; }
    const std::string& ManufacturerPartField(int index) const { return manufacturers_.at(index).second; }

private:
    std::vector<TFieldMapping> items_;
    std::vector<std::pair<std::string, std::string>> manufacturers_; // name column, part column
};

struct TODBCTable {
    std::string TableName;
    TFieldsMapping FieldsMapping;
    // The column of the first mapping of this parameter (without regard to case), or "".
    std::string GetFieldNameByParamName(std::string_view paramName) const;
};

struct TODBCConnectObject {
    std::string FConnectString;
    std::string FQuoteLeft;
    std::string FQuoteRight;
};

// One loaded configuration; never changed once made.
struct TODBCSettings {
    TODBCConnectObject ConnectObject;
    std::vector<TODBCTable> Tables;
};

class TODBCPreferences {
public:
    TODBCPreferences();
    // Reconfigures from an options text; an empty text gives no connection and no tables.
    void LoadPreferences(std::string_view options);
    // The configuration in force; a search keeps it for its whole run.
    std::shared_ptr<const TODBCSettings> Snapshot() const;

private:
    mutable std::mutex fPrefLock;
    std::shared_ptr<const TODBCSettings> current_;
};

} // namespace quillon
