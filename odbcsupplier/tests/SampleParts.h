// A small Parts table and the options that map it, for the tests that drive the plug-in as a whole:
// on any test database, or (SampleParts) in a SQLite file of its own.
#pragma once

#include <string>

#include "OptionsText.h"
#include "TestDatabases.h"

namespace quillon::test {

inline const char* const kPartsScript =
    "CREATE TABLE Parts (Maker VARCHAR(50), MPN VARCHAR(50), SPN VARCHAR(50), Descr VARCHAR(100), "
    "Price DECIMAL(10,4), Qty INTEGER, Loc VARCHAR(10));\n"
    "INSERT INTO Parts VALUES ('Yageo', 'RC0603FR-0710KL', 'P-100', 'Resistor 10k 1%', 0.0100, 5000, 'A3');\n"
    "INSERT INTO Parts VALUES ('Yageo', 'RC0603FR-071KL', 'P-101', 'Resistor 1k 1%', 0.0120, 0, 'A4');\n";

// Adds the Parts table and its mappings to an options text.
inline OptionsText& MapParts(OptionsText& text) {
    return text.Table("Parts")
        .Map("Parts", "Maker", "Manufacturer Name 1")
        .Map("Parts", "MPN", "Manufacturer Part Num 1")
        .Map("Parts", "SPN", "Supplier Part Num")
        .Map("Parts", "Descr", "Description")
        .Map("Parts", "Price", "Price")
        .Map("Parts", "Qty", "Quantity")
        .Map("Parts", "Loc", "Stock Location");
}

class SampleParts {
public:
    SampleParts() { db_.Run(kPartsScript); }
    // The options text; extraTable names a table mapped to a column it lacks (its query fails).
    std::string Options(const std::string& password = "", const std::string& extraTable = "") const {
        std::string connection = db_.ConnectionString() + (password.empty() ? "" : ";PWD=" + password);
        OptionsText text(connection);
        MapParts(text);
        if (!extraTable.empty()) {
            text.Table(extraTable)
                .Map(extraTable, "Maker", "Manufacturer Name 1")
                .Map(extraTable, "MPN", "Manufacturer Part Num 1");
        }
        return text.Text();
    }

private:
    SqliteDatabase db_;
};

} // namespace quillon::test
