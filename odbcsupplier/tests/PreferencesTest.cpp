/*
 * Loads options texts and checks the settings read from them: the connection, the enabled tables
 * and the columns mapped to parameters. LoadPreferences builds a configuration and Snapshot hands
 * it out as a shared constant object. The later tests check how manufacturer columns pair up,
 * which names count as system parameters, that a new load leaves older snapshots alone, and that
 * malformed texts can be loaded.
 */
#include <gtest/gtest.h>

#include "ODBCPreferences.h"
#include "OptionsText.h"

namespace quillon {
namespace {

// The shared pointer keeps the settings alive after prefs is destroyed on return.
std::shared_ptr<const TODBCSettings> Load(const std::string& text) {
    TODBCPreferences prefs;
    prefs.LoadPreferences(text);
    return prefs.Snapshot();
}

TEST(ODBCPreferences, ReadsConnectionTablesAndMappings) {
    // Section names match in any case and may end in any suffix. Only the table "Parts" survives:
    // "yes" does not enable a table, and one without a name is dropped. FIELDMAP1 reaches it as
    // "parts", and FIELDMAP5 belongs to a table that was not loaded.
    auto s = Load("[DatabaseLinks]\nConnectionString=DSN=parts\nLeftQuote=[\nRightQuote=]\n"
                  "[table_parts]\nEnabled=true\nTableName=Parts\n"
                  "[TABLE_off]\nEnabled=yes\nTableName=Off\n"
                  "[Table_noname]\nEnabled=TRUE\n"
                  "[FIELDMAP1]\nOptions=TableNameOnly=parts|FieldNameOnly=MPN|ParameterName=[Manufacturer Part Num 1]\n"
                  "[fieldmap2]\nOptions=TableNameOnly=Parts|FieldNameOnly=Maker|ParameterName=[Manufacturer Name 1]\n"
                  "[FIELDMAP3]\nOptions=TableNameOnly=Parts|FieldNameOnly=Lt|ParameterName=[Lead Time]\n"
                  "[FIELDMAP4]\nOptions=\"TableNameOnly=Parts\"|\"FieldNameOnly=A|B\"|ParameterName=Odd\n"
                  "[FIELDMAP5]\nOptions=TableNameOnly=Off|FieldNameOnly=X|ParameterName=[Description]\n");
    EXPECT_EQ(s->ConnectObject.FConnectString, "DSN=parts");
    EXPECT_EQ(s->ConnectObject.FQuoteLeft, "[");
    EXPECT_EQ(s->ConnectObject.FQuoteRight, "]");
    ASSERT_EQ(s->Tables.size(), 1u);
    const TODBCTable& t = s->Tables[0];
    EXPECT_EQ(t.TableName, "Parts");
    // The first four mappings, in the order of their sections.
    ASSERT_EQ(t.FieldsMapping.Items().size(), 4u);
    EXPECT_EQ(t.GetFieldNameByParamName("manufacturer part num 1"), "MPN");
    EXPECT_TRUE(t.FieldsMapping.Items()[0].IsSystem);
    // The brackets around the parameter name are gone after loading.
    EXPECT_EQ(t.FieldsMapping.Items()[2].ParamName, "Lead Time");
    EXPECT_FALSE(t.FieldsMapping.Items()[2].IsSystem);
    // The quotes around the whole part kept its bar from being read as a separator.
    EXPECT_EQ(t.GetFieldNameByParamName("Odd"), "A|B");
    ASSERT_EQ(t.FieldsMapping.ManufacturerCount(), 1);
    // Pair indexes start at 0, so index 0 stands for the parameters numbered 1.
    EXPECT_EQ(t.FieldsMapping.ManufacturerNameField(0), "Maker");
    EXPECT_EQ(t.FieldsMapping.ManufacturerPartField(0), "MPN");
    EXPECT_EQ(t.GetFieldNameByParamName("Description"), "");
}

TEST(ODBCPreferences, PairsRunWhileBothColumnsAreMapped) {
    // Pair 1 of T is complete, but pair 2 lacks its name column, so counting stops at 1 although
    // pair 3 is complete. U has a number column without a name column and counts 0.
    test::OptionsText text("DSN=x");
    text.Table("T")
        .Map("T", "N1", "Manufacturer Name 1")
        .Map("T", "P1", "Manufacturer Part Num 1")
        .Map("T", "N3", "Manufacturer Name 3")
        .Map("T", "P3", "Manufacturer Part Num 3")
        .Map("T", "P2", "Manufacturer Part Num 2");
    text.Table("U").Map("U", "P1", "Manufacturer Part Num 1");
    auto s = Load(text.Text());
    ASSERT_EQ(s->Tables.size(), 2u);
    EXPECT_EQ(s->Tables[0].FieldsMapping.ManufacturerCount(), 1);
    EXPECT_EQ(s->Tables[1].FieldsMapping.ManufacturerCount(), 0);
}

TEST(ODBCPreferences, SystemParametersAreFixedNamesAndNumberedPairs) {
    for (const char* name :
         {"supplier", "Supplier Part Num", "PRICE", "Quantity", "Description", "Product Photo URL", "Currency",
          "Manufacturer Name", "Manufacturer Part Num", "Manufacturer Name 2", "Manufacturer Part Num 12"}) {
        EXPECT_TRUE(IsSystemParameter(name)) << name;
    }
    // The fixed names match in any case, as "supplier" and "PRICE" above show, but the numbered
    // ones do not: "manufacturer name 2" is refused. A longer word such as "Suppliers" does not
    // match by its beginning.
    for (const char* name : {"Lead Time", "Stock Location", "manufacturer name 2", "Suppliers", ""}) {
        EXPECT_FALSE(IsSystemParameter(name)) << name;
    }
}

TEST(ODBCPreferences, ALoadReplacesTheWholeConfigurationAndSnapshotsStayAsTheyWere) {
    TODBCPreferences prefs;
    // A snapshot can be taken before any load; it is an empty configuration, not a null pointer.
    EXPECT_TRUE(prefs.Snapshot()->Tables.empty());
    EXPECT_EQ(prefs.Snapshot()->ConnectObject.FConnectString, "");
    prefs.LoadPreferences(test::OptionsText("DSN=a").Table("A").Text());
    // Held across the next load to show that loading puts a new object in place and does not
    // change the one handed out.
    auto first = prefs.Snapshot();
    prefs.LoadPreferences(test::OptionsText("DSN=b").Table("B").Table("C").Text());
    ASSERT_EQ(first->Tables.size(), 1u);
    EXPECT_EQ(first->Tables[0].TableName, "A");
    auto second = prefs.Snapshot();
    ASSERT_EQ(second->Tables.size(), 2u);
    EXPECT_EQ(second->Tables[0].TableName, "B");
    // An empty text clears the configuration; the previous one does not stay in force.
    prefs.LoadPreferences("");
    EXPECT_TRUE(prefs.Snapshot()->Tables.empty());
    EXPECT_EQ(prefs.Snapshot()->ConnectObject.FConnectString, "");
}

TEST(ODBCPreferences, ArbitraryTextLoadsWithoutHarm) {
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    // The other rows leave brackets and quotes open, repeat separators or stop a mapping halfway.
    const std::string texts[] = {std::string("\0\0[\0]=", 7),
                                 "[[[[",
                                 "]]]]\n[TABLE\nEnabled=true\nTableName=\n",
                                 "[FIELDMAP]\nOptions=\"unterminated|x",
                                 "[FIELDMAP]\nOptions=||||",
                                 std::string(100000, '|'),
                                 "[TABLE1]\nEnabled=TRUE\nTableName=X\n[FIELDMAP1]\nOptions=TableNameOnly=X\n"};
    for (const std::string& text : texts) {
        auto s = Load(text);
        // No text maps a manufacturer pair, so a table that does load must count none.
        for (const TODBCTable& t : s->Tables)
            EXPECT_EQ(t.FieldsMapping.ManufacturerCount(), 0);
    }
}

} // namespace
} // namespace quillon
