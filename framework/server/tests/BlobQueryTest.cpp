// The blob request's statement from catalogued names, identifier quoting, and its cache file.
#include "MemoryConnector.h"

#include "BlobQuery.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

class BlobQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connector.DBIdentifierLeftQuote = Connector.DBIdentifierRightQuote = "\"";
        // Name and SysName are spelled differently, so the expected statement shows that SysName
        // is the one used.
        Table.Name = "Pictures";
        Table.SysName = "PICTURES";
        Table.AddField().SysName = "ID";
        Table.AddField().SysName = "PHOTO";
    }
    TMemoryServiceConnector Connector;
    TTableData Table;
};

TEST_F(BlobQueryTest, CataloguedNamesGoIntoTheStatement) {
    // The request's spelling is matched without regard to case; the catalogue's is used.
    EXPECT_EQ(BlobSelectSQL(Connector, Table, "id", "Photo"),
              "SELECT \"ID\", \"PHOTO\" FROM \"PICTURES\" WHERE \"ID\"=:ID");
}

TEST_F(BlobQueryTest, NamesTheCatalogueDoesNotKnowAreRefused) {
    // Either name may be the bad one: text that would close the quoted identifier, an empty name,
    // or one that is simply unknown. All of them must end in the same exception, so no statement
    // is returned.
    for (auto [Key, Column] : {std::pair{"ID", "PHOTO\" FROM X --"},
                               {"ID\"=1 OR 1=1", "PHOTO"},
                               {"ID", ""},
                               {"", "PHOTO"},
                               {"NOPE", "PHOTO"}}) {
        try {
            BlobSelectSQL(Connector, Table, Key, Column);
            ADD_FAILURE() << Key << " / " << Column;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.Message()).find("is not catalogued"), std::string::npos) << e.Message();
        }
    }
}

TEST_F(BlobQueryTest, IdentifierQuotingDoublesAnEmbeddedQuote) {
    // A quote inside the name is doubled, so a name made of a single quote becomes four: the outer
    // pair and the doubled one.
    EXPECT_EQ(Connector.GetSQLID("A\"B"), "\"A\"\"B\"");
    EXPECT_EQ(Connector.GetSQLID("\""), "\"\"\"\"");
    // With different marks only the right one is doubled, since only it can end the identifier;
    // the [ inside stays single.
    Connector.DBIdentifierLeftQuote = "[";
    Connector.DBIdentifierRightQuote = "]";
    EXPECT_EQ(Connector.GetSQLID("a]b[c"), "[a]]b[c]");
    // Without quote marks the name passes through unchanged.
    Connector.DBIdentifierLeftQuote = Connector.DBIdentifierRightQuote = "";
    EXPECT_EQ(Connector.GetSQLID("plain"), "plain");
}

TEST(BlobCacheFileNameTest, AHashOfTheKeyNeverAPath) {
    std::string Name = BlobCacheFileName("PICTURES", "PHOTO", "../../etc/passwd");
    // The name is 64 lower-case hexadecimal digits and ".blob". The first character that is no
    // such digit sits at index 64, so nothing of the key, such as a slash or dots, can show in it.
    EXPECT_EQ(Name.size(), 64u + 5u);
    EXPECT_TRUE(Name.ends_with(".blob"));
    EXPECT_EQ(Name.find_first_not_of("0123456789abcdef"), 64u);
    // Equal parts must give an equal name, or a later request would never find the file of an
    // earlier one.
    EXPECT_EQ(Name, BlobCacheFileName("PICTURES", "PHOTO", "../../etc/passwd"));
    EXPECT_NE(Name, BlobCacheFileName("PICTURES", "PHOTO", "../../etc/passwe"));
    // The parts cannot run into each other.
    EXPECT_NE(BlobCacheFileName("a b", "c", "d"), BlobCacheFileName("a", "b c", "d"));
    EXPECT_NE(BlobCacheFileName("a", "b", "cd"), BlobCacheFileName("a", "bc", "d"));
}

} // namespace
} // namespace ombrel
