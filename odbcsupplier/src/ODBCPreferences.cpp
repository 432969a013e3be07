/*
 * Turns the INI text of the options into one settings object: the connection string, the quote
 * texts and, for each enabled table, the columns its parameters map to. LoadPreferences builds the
 * object completely and then swaps it in under the lock. Snapshot hands out a shared pointer, so a
 * reader keeps one consistent set while a later load replaces it.
 */
#include "ODBCPreferences.h"

#include "odbcsupplier/OptionItems.h"

#include "TextUtil.h"

namespace quillon {

namespace {

// The blank at the end belongs to the prefix: a number follows it, as in "Manufacturer Name 2".
constexpr std::string_view kManufacturerName = "Manufacturer Name ";
constexpr std::string_view kManufacturerPart = "Manufacturer Part Num ";

// The parts of a "|"-separated list; a part beginning with a double quote runs to the closing
// one ("" inside stands for one quote), and the quotes are removed.
std::vector<std::string> SplitOptions(std::string_view text) {
    std::vector<std::string> parts;
    size_t pos = 0;
    // Running up to and including the size yields the empty part after a final bar: "a|" gives "a"
    // and "", and an empty text gives one empty part.
    while (pos <= text.size()) {
        std::string part;
        if (pos < text.size() && text[pos] == '"') {
            for (++pos; pos < text.size(); ++pos) {
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        part += '"';
                        ++pos;
                        continue;
                    }
                    ++pos;
                    break;
                }
                part += text[pos];
            }
            // Whatever stands between the closing quote and the next bar is dropped: "a|b"x|c
            // gives a|b and c.
            size_t bar = text.find('|', pos);
            pos = bar == std::string_view::npos ? text.size() + 1 : bar + 1;
        } else {
            size_t bar = text.find('|', pos);
            if (bar == std::string_view::npos)
                bar = text.size();
            part = std::string(text.substr(pos, bar - pos));
            pos = bar + 1;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace

// Only the first "=" separates, so "A=b=c" gives "b=c" for the key A.
std::string OptionValue(const std::vector<std::string>& parts, std::string_view key) {
    for (const std::string& part : parts) {
        size_t eq = part.find('=');
        if (eq != std::string::npos && EqualsNoCase(std::string_view(part).substr(0, eq), key))
            return part.substr(eq + 1);
    }
    return {};
}

std::string WithoutBrackets(std::string text) {
    std::erase_if(text, [](char c) { return c == '[' || c == ']'; });
    return text;
}

bool IsSystemParameter(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "Supplier",    "Supplier Part Num", "Manufacturer Name", "Manufacturer Part Num", "Price", "Quantity",
        "Description", "Product Photo URL", "Currency"};
    for (std::string_view n : kNames) {
        if (EqualsNoCase(name, n))
            return true;
    }
    return name.starts_with(kManufacturerName) || name.starts_with(kManufacturerPart);
}

void TFieldsMapping::FromIni(const ombrel::TIniText& ini, std::string_view tableName) {
    items_.clear();
    for (const ombrel::TIniText::TSection& section : ini.Sections()) {
        if (!UpperAscii(section.Name).starts_with("FIELDMAP"))
            continue;
        std::vector<std::string> parts = SplitOptions(section.Read("Options").value_or(""));
        // A section without TableNameOnly reads as "" and so belongs to no table, because
        // LoadPreferences skips tables without a name.
        if (!EqualsNoCase(OptionValue(parts, "TableNameOnly"), tableName))
            continue;
        TFieldMapping mapping{WithoutBrackets(OptionValue(parts, "ParameterName")), OptionValue(parts, "FieldNameOnly"),
                              false};
        mapping.IsSystem = IsSystemParameter(mapping.ParamName);
        items_.push_back(std::move(mapping));
    }
    manufacturers_.clear();
    // Needs items_ to be complete, as the names are looked up there. Counting stops at the first
    // number lacking either column: with pairs 1, 2 and 4, only 1 and 2 are kept.
    for (int k = 1;; ++k) {
        std::string name = FieldNameOf(std::string(kManufacturerName) + std::to_string(k));
        std::string part = FieldNameOf(std::string(kManufacturerPart) + std::to_string(k));
        if (name.empty() || part.empty())
            break;
        manufacturers_.emplace_back(std::move(name), std::move(part));
    }
}

int TFieldsMapping::ParamIndex(std::string_view paramName) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (EqualsNoCase(items_[i].ParamName, paramName))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TFieldsMapping::FieldNameOf(std::string_view paramName) const {
    int index = ParamIndex(paramName);
    // An unknown parameter and one mapped to an empty column look the same to the caller.
    return index < 0 ? std::string() : items_[index].FieldName;
}

std::string TODBCTable::GetFieldNameByParamName(std::string_view paramName) const {
    return FieldsMapping.FieldNameOf(paramName);
}

// Starts with empty settings, so Snapshot has an object to give before the first load.
TODBCPreferences::TODBCPreferences() : current_(std::make_shared<TODBCSettings>()) {}

void TODBCPreferences::LoadPreferences(std::string_view options) {
    const auto ini = ombrel::TIniText::Parse(options, ombrel::IniOptionsTextRules);
    auto settings = std::make_shared<TODBCSettings>();
    settings->ConnectObject.FConnectString = ini.ReadString("DatabaseLinks", "ConnectionString", "");
    settings->ConnectObject.FQuoteLeft = ini.ReadString("DatabaseLinks", "LeftQuote", "");
    settings->ConnectObject.FQuoteRight = ini.ReadString("DatabaseLinks", "RightQuote", "");
    for (const ombrel::TIniText::TSection& section : ini.Sections()) {
        if (!UpperAscii(section.Name).starts_with("TABLE"))
            continue;
        // A missing Enabled entry reads as "", so a table is off unless it says true, in any case.
        if (UpperAscii(section.Read("Enabled").value_or("")) != "TRUE")
            continue;
        TODBCTable table;
        table.TableName = section.Read("TableName").value_or("");
        if (table.TableName.empty())
            continue;
        table.FieldsMapping.FromIni(ini, table.TableName);
        settings->Tables.push_back(std::move(table));
    }
    // The lock covers the swap alone. An exception while parsing leaves the previous settings in
    // force.
    std::lock_guard lock(fPrefLock);
    current_ = std::move(settings);
}

std::shared_ptr<const TODBCSettings> TODBCPreferences::Snapshot() const {
    std::lock_guard lock(fPrefLock);
    return current_;
}

} // namespace quillon
