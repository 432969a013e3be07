// Builds options texts for the tests: a connection, tables and FIELDMAP sections.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

// Table and Map append to one text and return the object, so calls can be chained. Sections appear
// in call order.
class OptionsText {
public:
    OptionsText(const std::string& connectionString, const std::string& left = "", const std::string& right = "") {
        text_ = "[DatabaseLinks]\r\nConnectionString=" + connectionString + "\r\nLeftQuote=" + left +
                "\r\nRightQuote=" + right + "\r\n";
    }
    OptionsText& Table(const std::string& name, const std::string& enabled = "True") {
        // The counter rises before use, so the sections are TABLE1, TABLE2 and so on, and no two
        // share a name.
        text_ += "[TABLE" + std::to_string(++tables_) + "]\r\nEnabled=" + enabled + "\r\nTableName=" + name + "\r\n";
        return *this;
    }
    OptionsText& Map(const std::string& table, const std::string& column, const std::string& parameter) {
        // Map("T", "P1", "Currency") gives
        // TableNameOnly=T|FieldNameOnly=P1|ParameterName=[Currency]. The table is named by its
        // text, not by its section number.
        text_ += "[FIELDMAP" + std::to_string(++maps_) + "]\r\nOptions=TableNameOnly=" + table +
                 "|FieldNameOnly=" + column + "|ParameterName=[" + parameter + "]\r\n";
        return *this;
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    int tables_ = 0;
    int maps_ = 0;
};

} // namespace quillon::test
