// The check of an embedded database after an unclean stop: a sound database left as it is, an
// index that misses entries rebuilt, a unique index that let a key in twice refused with the
// engine's reason, and a file that is no database.

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/firebird/FirebirdStartCheck.h>

#include "AttachedDatabaseTest.h"

using namespace ombrel;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

class FirebirdStartCheckTest : public test::AttachedDatabaseTest {
protected:
    void SetUp() override {
        AttachedDatabaseTest::SetUp();
        Exec("create table PART (ID integer not null constraint PART_PK primary key, SKU varchar(20), MAKER integer)");
        Exec("create unique index PART_SKU on PART (SKU)");
        Exec("create index PART_MAKER on PART (MAKER)");
        Exec("insert into PART select rdb$relation_id, 'SKU-' || rdb$relation_id, 1 from rdb$relations");
    }

    // The id of the table PART and the index's number within it, as the pages give them.
    std::pair<int, int> Ids(const std::string& Index) {
        TIB_Cursor Q(Session);
        Q.SetConnection(&Connection);
        Q.SetSQL("select r.rdb$relation_id, i.rdb$index_id - 1 from rdb$relations r join rdb$indices i on "
                 "i.rdb$relation_name = r.rdb$relation_name where i.rdb$index_name = '" +
                 Index + "'");
        Q.Open();
        return {Q.Field(0).AsInteger(), Q.Field(1).AsInteger()};
    }

    // Leaves the index without its entries, as a page the engine never wrote would: its leaf page
    // is overwritten by an empty leaf page of the same file. Every process has let go of the file.
    void EmptyIndex(const std::string& Index) {
        const auto [Relation, Id] = Ids(Index);
        Connection.Disconnect();
        ReleaseFirebirdAttachments();
        std::fstream File(Database(), std::ios::in | std::ios::out | std::ios::binary);
        std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
        const std::size_t PageSize = static_cast<unsigned char>(Bytes[16]) | static_cast<unsigned char>(Bytes[17]) << 8;
        ASSERT_GT(PageSize, 0u);
        // A b-tree page: its type (7) first; its relation (2 bytes) at 28, its length at 30, its
        // index at 32 and its level at 33; its own number at 12.
        auto Field = [&](std::size_t Page, std::size_t At) {
            return static_cast<unsigned char>(Bytes[Page * PageSize + At]) |
                   static_cast<unsigned char>(Bytes[Page * PageSize + At + 1]) << 8;
        };
        std::size_t Empty = 0, Target = 0;
        for (std::size_t Page = 1; Page < Bytes.size() / PageSize; ++Page) {
            if (Bytes[Page * PageSize] != 7 || Bytes[Page * PageSize + 33] != 0)
                continue;
            if (Field(Page, 28) == Relation && static_cast<unsigned char>(Bytes[Page * PageSize + 32]) == Id)
                Target = Page;
            else if (Empty == 0 && Field(Page, 30) == 40)
                Empty = Page;
        }
        ASSERT_NE(Target, 0u) << Index << " has no leaf page";
        ASSERT_NE(Empty, 0u) << "no empty leaf page";
        std::string Page = Bytes.substr(Empty * PageSize, PageSize);
        const auto Number = static_cast<std::uint32_t>(Target);
        std::memcpy(Page.data() + 12, &Number, 4);
        Page[28] = static_cast<char>(Relation & 0xFF);
        Page[29] = static_cast<char>(Relation >> 8);
        Page[32] = static_cast<char>(Id);
        File.seekp(static_cast<std::streamoff>(Target * PageSize));
        File.write(Page.data(), static_cast<std::streamsize>(PageSize));
        ASSERT_TRUE(File.good());
    }

    void Reconnect() {
        Connection.DatabaseName = Database();
        Connection.Connect();
    }

    // The rows the unique index finds for the SKU.
    int CountBySku(const std::string& SKU) {
        TIB_Cursor Q(Session);
        Q.SetConnection(&Connection);
        Q.SetSQL("select count(*) from PART where SKU = '" + SKU + "' plan (PART index (PART_SKU))");
        Q.Open();
        return Q.Field(0).AsInteger();
    }
};

TEST_F(FirebirdStartCheckTest, ASoundDatabaseIsLeftAsItIs) {
    Connection.Disconnect();
    ReleaseFirebirdAttachments();
    test::TWarningCapture Logged;
    const TFirebirdCheck Check = CheckFirebirdDatabase(Database(), "SYSDBA", "");
    ASSERT_EQ(Check.Validations.size(), 1u);
    EXPECT_TRUE(Check.Validations[0].Sound()) << Check.Validations[0].Text();
    EXPECT_THAT(Check.Rebuilt, IsEmpty());
    EXPECT_EQ(Check.Failure, "");
    EXPECT_THAT(Logged.Messages(), IsEmpty());
}

// A plain index, a unique one and the primary key's: the sweep leaves the damage, the rebuild of
// every index mends it, and the key finds its row again.
TEST_F(FirebirdStartCheckTest, AnIndexThatMissesEntriesIsRebuiltAndFindsItsRowsAgain) {
    const std::vector<std::string> Indexes{"PART_PK", "PART_SKU", "PART_MAKER"};
    for (const std::string& Index : Indexes) {
        SCOPED_TRACE(Index);
        EmptyIndex(Index);
        const TFirebirdValidation Damaged = ValidateFirebirdDatabase(Database(), "SYSDBA", "");
        ASSERT_EQ(Damaged.Text(), "1 index page error(s), 0 other error(s)");
        test::TWarningCapture Logged;
        const TFirebirdCheck Check = CheckFirebirdDatabase(Database(), "SYSDBA", "");
        ASSERT_EQ(Check.Validations.size(), 3u);
        EXPECT_EQ(Check.Validations[1].Text(), Damaged.Text());
        EXPECT_TRUE(Check.Validations[2].Sound()) << Check.Validations[2].Text();
        EXPECT_THAT(Check.Rebuilt, UnorderedElementsAreArray(Indexes));
        EXPECT_EQ(Check.Failure, "");
        const std::string Named = "the Firebird database \"" + Database() + "\"";
        EXPECT_THAT(Logged.Messages(),
                    ElementsAre("The validation of " + Named + " after an unclean stop found " + Damaged.Text(),
                                "The validation of " + Named + " after a sweep found " + Damaged.Text(),
                                "Rebuilt the 3 indexes of " + Named));
        EXPECT_TRUE(ValidateFirebirdDatabase(Database(), "SYSDBA", "").Sound());
        Reconnect();
        EXPECT_EQ(CountBySku("SKU-1"), 1);
    }
}

// The damaged unique index let a second row of a key in; its rebuild fails on the duplicate, and
// the check says so rather than serving the table with the index left out.
TEST_F(FirebirdStartCheckTest, AUniqueIndexThatCannotBeRebuiltForDuplicatesIsAFailure) {
    EmptyIndex("PART_SKU");
    Reconnect();
    Exec("insert into PART values (100000, 'SKU-1', 2)");
    Connection.Disconnect();
    ReleaseFirebirdAttachments();
    test::TWarningCapture Logged;
    const TFirebirdCheck Check = CheckFirebirdDatabase(Database(), "SYSDBA", "");
    EXPECT_THAT(Check.Rebuilt, ::testing::Not(Contains("PART_SKU")));
    EXPECT_THAT(Check.Failure, AllOf(HasSubstr("Could not rebuild the index PART_SKU of the Firebird database \"" +
                                               Database() + "\": "),
                                     HasSubstr("duplicate"), HasSubstr("it is not served until it is mended")));
    EXPECT_THAT(Logged.Messages(), Contains(Check.Failure));
}

TEST_F(FirebirdStartCheckTest, AFileThatIsNoDatabaseIsAFailureWithTheEnginesReason) {
    const std::string NotADatabase = Folder().File("plain.fdb");
    std::ofstream(NotADatabase) << std::string(20000, 'x');
    const TFirebirdCheck Check = CheckFirebirdDatabase(NotADatabase, "SYSDBA", "");
    EXPECT_THAT(Check.Failure, AllOf(HasSubstr("Could not validate the Firebird database \"" + NotADatabase + "\": "),
                                     HasSubstr("ISC ERROR CODE:")));
    EXPECT_EQ(CheckFirebirdDatabase(Folder().File("absent.fdb"), "SYSDBA", "").Failure.empty(), false);
}

} // namespace
