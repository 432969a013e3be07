/*
 * Runs one set of checks against whatever database the passed data source stands for: storing and
 * reading parts, paging, transactions, lock waits, error texts, filters, scripts and upgrades. The
 * cases write through a connection from CreateConnection or through a script, then read back
 * through CountOf, which opens a connection of its own and so judges what other connections can
 * see. They expect exact row counts, so TEST_PART must exist and be empty when a case starts; the
 * cases leave rows behind. Where databases differ, the case asks DatabaseKind or takes the
 * expected text from its caller. A TTestRoot supplies the temporary folder for settings and
 * scripts and must live as long as the case that uses it.
 */
#include "DataConnectionCases.h"
#include "FetchPage.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/SqlFilter.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/XApp.h>
#include <ombrel/api/_jrv_Utilities.h>

#include "LogCapture.h"
#include "SqlTestEntity.h"
#include "WriteOutcomes.h"

namespace ombrel::test {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Gt;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

// Gives the object a directory tree of its own. The environment variable is set before the
// application and catalogue are freed and before PrivateFolder is asked, so that what is created
// afterwards starts from this root and not from an earlier one.
TTestRoot::TTestRoot() {
    std::string Pattern = (fs::temp_directory_path() / "ombrel-api-db-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and Pattern holds the
    // real directory name afterwards.
    if (::mkdtemp(Pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FBase = Pattern;
    // The root lies one level below the base because WriteSettings puts its file beside the root;
    // both then vanish when the base is removed.
    FRoot = FBase / "root";
    fs::create_directories(FRoot);
    ::setenv("OMBREL_ROOT_DIRECTORY", FRoot.c_str(), 1);
    FreeXApp();
    FreeCatalog();
    // An output stream does not create directories, so without this folder WriteScript would write
    // nothing and report nothing.
    fs::create_directories(PrivateFolder() / "Init");
    GetAdapterManager().AddAdapter(&TSqlTestPartAdapter::Instance());
}

// Frees the application and catalogue first, while the directory they were pointed at still
// exists, and removes the tree last.
TTestRoot::~TTestRoot() {
    FreeXApp();
    FreeCatalog();
    // The error_code overload keeps remove_all from throwing on a file system error; an exception
    // leaving a destructor would end the whole test program.
    std::error_code Error;
    fs::remove_all(FBase, Error);
}

fs::path TTestRoot::PrivateFolder() const { return GetPrivateFolder(); }

// Replaces the whole settings file on each call. The stream is a temporary, so the file is flushed
// and closed before the method returns.
void TTestRoot::WriteSettings(const std::string& Text) const {
    std::ofstream(FBase / "LocalOrrin.ini", std::ios::binary) << Text;
}

// A script of the same name is overwritten, which UpgradeRunsOnlyNewerParts relies on for its
// second script. Binary mode keeps the line ends exactly as given.
void TTestRoot::WriteScript(const std::string& Name, const std::string& Text) const {
    std::ofstream(PrivateFolder() / "Init" / Name, std::ios::binary) << Text;
}

// A failing statement is recorded together with its SQL and the caller goes on; a failure to
// connect is not caught here.
void Run(const TDataSource_AbstractDB& Source, const std::string& SQL) {
    auto Connection = Source.CreateDBConnection();
    EXPECT_NO_THROW(Connection->ExecuteStatement(SQL)) << SQL;
}

// Reads the first column of the first row, so the query must return a row, as count(*) does even
// for an empty table. The new connection for each call keeps the caller's own open transaction out
// of the picture.
int CountOf(const TDataSource_AbstractDB& Source, const std::string& SQL) {
    auto Connection = Source.CreateDBConnection();
    auto RecordSet = Connection->GetRecordSet(SQL);
    RecordSet->Open();
    return RecordSet->GetProperty_Field(0).GetProperty_AsInteger();
}

namespace {

// MySQL reserves the word; elsewhere a quoted name would be case-sensitive.
std::string IntervalColumn(const TDataSource_AbstractDB& Source) {
    return Source.DatabaseKind() == TDatabaseKind::dkMySQL ? "`Interval`" : "Interval";
}

// Derives the fields from the number, so that a test can name its expected values: Part(2) has
// HRID P2, name "Part 2", interval 20 and price 2.25. The fraction .25 is exact in binary, which
// lets the price be compared without a tolerance of its own. GUID number 900 for the creator stays
// clear of the part numbers used here.
TOwned<TSqlTestPart> Part(int Number) {
    TOwned<TSqlTestPart> P = New<TSqlTestPart>();
    P->GUID = TestGUID(Number);
    P->HRID = "P" + std::to_string(Number);
    P->Name = "Part " + std::to_string(Number);
    P->Interval = Number * 10;
    P->Price = Number + 0.25;
    P->CreatedAt = P->LastModifiedAt = 45000.5;
    P->CreatedByGUID = TestGUID(900);
    return P;
}

// The HRIDs of the parts found, sorted, separated by blanks.
std::string FoundHRIDs(const _JRV_ObjectList& Found) {
    std::vector<std::string> HRIDs;
    for (std::int32_t I = 0; I < Found.Count(); ++I)
        HRIDs.push_back(static_cast<TSqlTestPart*>(Found.GetItems(I))->HRID);
    // This is text order, so P11 comes before P2. Expected lists must be sorted the same way.
    std::sort(HRIDs.begin(), HRIDs.end());
    std::string Text;
    for (const std::string& HRID : HRIDs)
        Text += (Text.empty() ? "" : " ") + HRID;
    return Text;
}

// Inserts parts 1, 2, ... named Names through AddObjects.
void AddNamedParts(TDataConnection_Abstract& Connection, const std::vector<std::string>& Names) {
    // Parts owns the objects and Items only lists them for the call, so Parts has to stay alive
    // until AddObjects has returned.
    std::vector<TOwned<TSqlTestPart>> Parts;
    TListView<_JRV_ObjectList> Items;
    for (std::size_t I = 0; I < Names.size(); ++I) {
        Parts.push_back(Part(static_cast<int>(I) + 1));
        Parts.back()->Name = Names[I];
        Items.Add(*Parts.back());
    }
    // A fatal assertion leaves only this helper; the callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(Unwritten(Connection.AddObjects(Items, true)), "");
}

// Inserts parts First .. Last through AddObjects; their outcomes.
std::vector<TWriteOutcome> AddParts(TDataConnection_Abstract& Connection, int First, int Last) {
    // The outcomes come back in the order of the numbers, and the caller judges them, since some
    // cases expect a failure. The true passed below stops the run at the first entity that fails.
    std::vector<TOwned<TSqlTestPart>> Parts;
    TListView<_JRV_ObjectList> Items;
    for (int I = First; I <= Last; ++I) {
        Parts.push_back(Part(I));
        Items.Add(*Parts.back());
    }
    return Connection.AddObjects(Items, true);
}

// Fills the table through a connection that is gone on return, so the rows are stored before the
// calling case opens its own.
void AddParts(const TDataSource_AbstractDB& Source, int First, int Last) {
    auto Connection = Source.CreateConnection();
    ASSERT_EQ(Unwritten(AddParts(*Connection, First, Last)), "");
}

} // namespace

// Takes parts through their whole life: parts 1 and 2 with full values, part 3 with nil ones, then
// a fetch, an update through the fetched object, a read of the nulls and a delete that leaves only
// part 2.
void ReadsWritesAndDeletes(const TDataSource_AbstractDB& Source) {
    AddParts(Source, 1, 2);
    auto Connection = Source.CreateConnection();
    // A record that leaves its values out stores NULL.
    TOwned<TSqlTestPart> Empty = Part(3);
    Empty->Name = std::string(NilString);
    Empty->Interval = NilInteger;
    Empty->Price = NilReal;
    Empty->HRID = std::string(NilString);
    TListView<_JRV_ObjectList> Items;
    Items.Add(*Empty);
    ASSERT_EQ(Unwritten(Connection->AddObjects(Items, false)), "");
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART where Name is null and " + IntervalColumn(Source) +
                                  " is null and Price is null"),
              1);

    _JRV_ObjectList Found(JRV_Object::StaticClass());
    TFetch Get;
    const std::vector<Variant> Values{Variant(std::string("Part 2"))};
    const std::vector<std::string> Names{"pName"};
    Get = Fetch(*Connection, "Name = :pName", TSqlTestPart::StaticClass(), Values, Names, 10, 0, Found);
    ASSERT_TRUE(Get.Success) << Get.Message;
    ASSERT_EQ(Found.Count(), 1);
    // Two points at the object inside Found, so the edits below are what UpdateObjects(Found)
    // writes. The pointer is not used again once Found is cleared.
    auto* Two = static_cast<TSqlTestPart*>(Found.GetItems(0));
    EXPECT_EQ(Two->GUID, TestGUID(2));
    EXPECT_EQ(Two->HRID, "P2");
    EXPECT_EQ(Two->Interval, 20);
    EXPECT_DOUBLE_EQ(Two->Price, 2.25);
    // A database may round a date and time to the precision of its column, hence the tolerance.
    EXPECT_NEAR(Two->CreatedAt, 45000.5, 1e-6);
    EXPECT_EQ(Two->CreatedByGUID, TestGUID(900));

    Two->Name = "Renamed";
    Two->Interval = 99;
    ASSERT_EQ(Unwritten(Connection->UpdateObjects(Found, false)), "");
    EXPECT_EQ(CountOf(Source,
                      "select count(*) from TEST_PART where Name = 'Renamed' and " + IntervalColumn(Source) + " = 99"),
              1);

    // Fetch appends to the list it is given; without this the renamed part would still be in it
    // and the count would be 2.
    Found.Clear();
    Get = Fetch(*Connection, "GUID = '" + TestGUID(3) + "'", TSqlTestPart::StaticClass(), 10, 0, Found);
    ASSERT_EQ(Found.Count(), 1);
    // NULL is read back as an empty text and as zero, so a reader of these fields cannot tell a
    // missing interval from a stored 0.
    EXPECT_EQ(static_cast<TSqlTestPart*>(Found.GetItems(0))->Name, "");
    EXPECT_EQ(static_cast<TSqlTestPart*>(Found.GetItems(0))->Interval, 0);

    ASSERT_EQ(DeleteFailure(*Connection, {TestGUID(1), TestGUID(3)}, TSqlTestPart::StaticClass()), "");
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 1);
}

// Follows the cursor through five parts in pages of two: offset 0 brings parts 1 and 2, offset 2
// parts 3 and 4, offset 4 part 5 with nothing more to come. The order by GUID is what makes the
// pages fit together without gaps or repeats.
void PagesComeFullThenShort(const TDataSource_AbstractDB& Source) {
    AddParts(Source, 1, 5);
    auto Connection = Source.CreateConnection();
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    TFetch Get;
    std::vector<std::string> Seen;
    std::int32_t Offset = 0;
    // The bound ends the loop even if a source kept announcing more data; three rounds are enough
    // for five rows.
    for (int Page = 0; Page < 5; ++Page) {
        // Found grows from page to page, so only the rows from this index on belong to the current
        // page.
        const std::int32_t Before = Found.Count();
        Get = Fetch(*Connection, "ORDER BY GUID", TSqlTestPart::StaticClass(), 2, Offset, Found);
        ASSERT_TRUE(Get.Success) << Get.Message;
        for (std::int32_t I = Before; I < Found.Count(); ++I)
            Seen.push_back(Found.GetItems(I)->GUID);
        if (!Get.MoreDataAvailable)
            break;
        // The cursor is the next offset written as text. It is converted only after
        // MoreDataAvailable was found true, so a last page need not supply a number.
        Offset = std::stoi(Get.OutputCursor);
    }
    EXPECT_EQ(Seen, (std::vector<std::string>{TestGUID(1), TestGUID(2), TestGUID(3), TestGUID(4), TestGUID(5)}));

    // "limit 3" in pages of 2: two rows, then one, then an empty page.
    Found.Clear();
    // The limit counts over all pages together, not within each one. All five parts have an
    // interval above 0, so without the cap the three fetches would gather five rows and not three.
    const std::string Limited = IntervalColumn(Source) + " > 0 ORDER BY GUID limit 3";
    Get = Fetch(*Connection, Limited, TSqlTestPart::StaticClass(), 2, 0, Found);
    EXPECT_TRUE(Get.MoreDataAvailable) << Get.Message;
    Get = Fetch(*Connection, Limited, TSqlTestPart::StaticClass(), 2, 2, Found);
    EXPECT_FALSE(Get.MoreDataAvailable);
    Get = Fetch(*Connection, Limited, TSqlTestPart::StaticClass(), 2, 4, Found);
    EXPECT_TRUE(Get.Success);
    ASSERT_EQ(Found.Count(), 3);
    EXPECT_EQ(Found.GetItems(2)->GUID, TestGUID(3));
}

// Checks a plain rollback, then a nested pair whose inner level rolls back, then a nested pair
// that commits twice. The counts come from another connection and so show what really reached the
// table.
void TransactionsCommitAndRollBack(const TDataSource_AbstractDB& Source) {
    auto Connection = Source.CreateConnection();
    Connection->StartTransaction();
    ASSERT_EQ(Unwritten(AddParts(*Connection, 1, 1)), "");
    Connection->RollbackTransaction();
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 0);

    // The second start opens an inner level, not a new transaction, and each level needs its own
    // end.
    Connection->StartTransaction();
    Connection->StartTransaction();
    AddParts(*Connection, 2, 2);
    Connection->RollbackTransaction();
    // The inner rollback dooms the outer level: it is still open but can no longer commit, and
    // only the second rollback closes it.
    EXPECT_THROW(Connection->CommitTransaction(), Exception);
    Connection->RollbackTransaction();
    EXPECT_FALSE(Connection->IsInTransaction());
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 0);

    // Only part 3 survives the case, since parts 1 and 2 were rolled back; the final count is
    // therefore 1.
    Connection->StartTransaction();
    Connection->StartTransaction();
    AddParts(*Connection, 3, 3);
    Connection->CommitTransaction();
    Connection->CommitTransaction();
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 1);
}

// Two connections change the same row from one thread. The holder cannot commit while the writer
// waits, so the wait is bound to run out, and the case then checks that only the blocked entity
// failed.
void ARowHeldPastTheLockWaitFailsOnlyItsEntity(const TDataSource_AbstractDB& Source, const TTestRoot& Root) {
    // The expected message below says "Waited 1 s", so the two must be changed together.
    Root.WriteSettings("[Limits]\nLockWaitSeconds=1\n");
    AddParts(Source, 1, 2);
    TOwned<TSqlTestPart> Held = Part(1);
    Held->Name = "Holder";
    TListView<_JRV_ObjectList> HolderItems;
    HolderItems.Add(*Held);
    auto Holder = Source.CreateConnection();
    Holder->StartTransaction();
    // This update locks the row of part 1 until the holder commits.
    ASSERT_EQ(Unwritten(Holder->UpdateObjects(HolderItems, true)), "");

    std::vector<TOwned<TSqlTestPart>> Parts;
    TListView<_JRV_ObjectList> Items;
    for (int I = 1; I <= 2; ++I) {
        Parts.push_back(Part(I));
        Parts.back()->Name = "Writer";
        Items.Add(*Parts.back());
    }
    auto Writer = Source.CreateConnection();
    Writer->StartTransaction();
    // With false the run goes on after a failure: part 1 times out and part 2 is still written.
    // Passing true would leave part 2 untried.
    const std::vector<TWriteOutcome> Edit = Writer->UpdateObjects(Items, false);
    // The writer can still commit after its failed entity. Both transactions end before the first
    // assertion on the outcomes, so an early return leaves neither open and the counts below see
    // both updates.
    Writer->CommitTransaction();
    Holder->CommitTransaction();
    ASSERT_EQ(Edit.size(), 2u);
    EXPECT_FALSE(Edit[0].Success);
    EXPECT_EQ(Edit[0].Message, "Waited 1 s for data another request is changing; try again later.");
    EXPECT_TRUE(Edit[1].Success) << Edit[1].Message;
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART where Name = 'Holder' and GUID = '" + TestGUID(1) + "'"),
              1);
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART where Name = 'Writer' and GUID = '" + TestGUID(2) + "'"),
              1);
}

// Checks what a caller learns of a database error. A duplicate key gets a plain message; other
// errors give the caller only a reference, under which the log holds the database's own text.
// Texts carries the wording expected from this database.
void ServerErrorsReachTheLogUnderAReference(const TDataSource_AbstractDB& Source, const TServerErrorTexts& Texts) {
    AddParts(Source, 1, 1);
    auto Connection = Source.CreateConnection();
    struct TCase {
        const char* Name;
        std::string Text;
        std::function<std::string()> Provoke;
    };
    // A stored key met again is the caller's to know: the duplicate message.
    {
        // Part 1 is already stored, so it fails at once.
        const std::vector<TWriteOutcome> Edit = AddParts(*Connection, 1, 2);
        ASSERT_EQ(Edit.size(), 2u);
        EXPECT_FALSE(Edit[0].Success);
        EXPECT_EQ(Edit[0].Message, JRV_Object::Caption(TSqlTestPart::StaticClass()) + " already exists.");
        // Stop on error: the second entity is not tried.
        EXPECT_FALSE(Edit[1].Success);
        EXPECT_EQ(Edit[1].Message, "");
    }
    const TCase Cases[] = {
        // A published field the table does not store.
        {"unknown column", Texts.UnknownColumn,
         [&] {
             _JRV_ObjectList Found(JRV_Object::StaticClass());
             TFetch Get = Fetch(*Connection, "CreatedByName = 'x'", TSqlTestPart::StaticClass(), 10, 0, Found);
             EXPECT_FALSE(Get.Success);
             return Get.Message;
         }},
        {"conversion", Texts.Conversion,
         [&] {
             _JRV_ObjectList Found(JRV_Object::StaticClass());
             TFetch Get = Fetch(*Connection, "Interval = 'secret-value'", TSqlTestPart::StaticClass(), 10, 0, Found);
             EXPECT_FALSE(Get.Success);
             return Get.Message;
         }},
    };
    for (const TCase& Case : Cases) {
        // An empty text in Texts leaves the case out for this database.
        if (Case.Text.empty())
            continue;
        SCOPED_TRACE(Case.Name);
        // Made anew for each case and before the error is provoked, so that the count of log lines
        // below covers this case alone.
        TLogCapture Log;
        const std::string Message = Case.Provoke();
        ASSERT_EQ(Message.rfind("Database error (ref ", 0), 0u) << Message;
        // Equal length means an eight-character reference and no detail added after it.
        EXPECT_EQ(Message.size(), std::string("Database error (ref 01234567).").size()) << Message;
        EXPECT_EQ(Message.find(Case.Text), std::string::npos);
        // The value from the filter must not be echoed either; this matters for the conversion
        // case, the one that sends it.
        EXPECT_EQ(Message.find("secret-value"), std::string::npos);
        // Drops only the final full stop, which leaves "Database error (ref ...)" as the text to
        // look for in the log.
        const std::string Reference = Message.substr(0, Message.size() - 1);
        int Lines = 0;
        for (const std::string& Entry : Log.Entries())
            if (Entry.find(Reference) != std::string::npos) {
                ++Lines;
                EXPECT_NE(Entry.find(Case.Text), std::string::npos) << Entry;
            }
        // Exactly one entry may carry the reference: none would leave the caller's message
        // untraceable.
        EXPECT_EQ(Lines, 1);
    }
    // Still only the first part: the refused duplicate stopped the run before part 2 was stored.
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 1);

    // The script runner's own error text stays the server's: set-up and upgrade report to the
    // administrator who runs them.
    std::unique_ptr<TDataConnection_AbstractDB> Own = Source.CreateDBConnection();
    try {
        Own->ExecuteStatement("insert into NO_SUCH_TABLE values (1)");
        ADD_FAILURE() << "the insert into a missing table ran";
    } catch (const EDataAccessError& E) {
        EXPECT_FALSE(E.Message().empty());
    }
}

// Sends filters that try to leave the condition they stand in, then texts that only look like it.
// The first must be refused with "Invalid filter. ", the others must run as ordinary values, and
// the table must still hold its three rows at the end.
void InjectionsLeaveTheTableIntact(const TDataSource_AbstractDB& Source) {
    AddParts(Source, 1, 3);
    auto Connection = Source.CreateConnection();
    // The last entry reads 'x\' or 1 = 1 -- ' once C++ has taken its escapes. Databases disagree
    // on it: in standard SQL the literal ends after the backslash and the rest is live, while
    // MySQL by default takes the backslash as escaping the quote and reads it all as one literal.
    const std::string Attempts[] = {
        "Name = 'x'; delete from TEST_PART",
        "Name = 'x' or 1 = 1; insert into TEST_PART (GUID) values ('X')",
        "Name = 'x' union select * from TEST_PART",
        "Name = 'x' /* */ or Name in (select Name from TEST_PART)",
        "Name = 'x\\' or 1 = 1 -- '",
    };
    for (const std::string& Filter : Attempts) {
        _JRV_ObjectList Found(JRV_Object::StaticClass());
        TFetch Get = Fetch(*Connection, Filter, TSqlTestPart::StaticClass(), 10, 0, Found);
        EXPECT_FALSE(Get.Success) << Filter;
        EXPECT_EQ(Get.Message.rfind("Invalid filter. ", 0), 0u) << Get.Message;
        EXPECT_EQ(Found.Count(), 0);
    }
    // Quotes inside a literal stay inside it; a parameter holds any text.
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    // The doubled quotes make this a single name, x' or '1'='1, which no part has here. Nothing is
    // added to Found by this fetch or the next, and one count checks both.
    TFetch Get = Fetch(*Connection, "Name = 'x'' or ''1''=''1'", TSqlTestPart::StaticClass(), 10, 0, Found);
    EXPECT_TRUE(Get.Success) << Get.Message;
    const std::vector<Variant> Values{Variant(std::string("x'; delete from TEST_PART; --"))};
    const std::vector<std::string> Names{"pName"};
    Get = Fetch(*Connection, "Name = :pName", TSqlTestPart::StaticClass(), Values, Names, 10, 0, Found);
    EXPECT_TRUE(Get.Success) << Get.Message;
    EXPECT_EQ(Found.Count(), 0);
    // The malformed GUID is refused with a message before it can widen the delete.
    EXPECT_EQ(DeleteFailure(*Connection, {"x') or ('1'='1"}, TSqlTestPart::StaticClass()), "Invalid Test Part GUID.");
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 3);
}

// Checks that literals keep their meaning when they are bound as parameters. Parts 1 to 4 have
// intervals 10 to 40 and prices 1.25 to 4.25, from which the expected lists follow.
void BoundLiteralsSelectWhatTheyName(const TDataSource_AbstractDB& Source) {
    AddParts(Source, 1, 3);
    auto Connection = Source.CreateConnection();
    TOwned<TSqlTestPart> Odd = Part(4);
    // A stored name full of quotes, so that the filter with doubled quotes has a row to find: P4.
    Odd->Name = "x' or '1'='1";
    TListView<_JRV_ObjectList> Items;
    Items.Add(*Odd);
    ASSERT_EQ(Unwritten(Connection->AddObjects(Items, true)), "");
    const std::string Interval = IntervalColumn(Source);
    // The longest filter the catalogue sends itself: an IN list of 500 GUIDs.
    std::string GUIDs = "GUID IN (";
    // The first GUID opens with a quote alone and the later ones with a comma before it. Only four
    // of the 500 exist, so the list finds P1 to P4.
    for (int I = 1; I <= 500; ++I)
        GUIDs += (I > 1 ? ", '" : "'") + TestGUID(I) + "'";
    GUIDs += ")";
    // A fraction against the integer column must not be rounded: "= 20.5" finds nothing, while ">
    // 19.5" with "< 20.5" finds 20. In the last case the descending order with limit 2 picks P4
    // and P3, and the list reads "P3 P4" because FoundHRIDs sorts it.
    const struct {
        std::string Filter;
        std::string HRIDs; // of the parts found, sorted
    } Cases[] = {
        {"Name = 'Part 2'", "P2"},
        {"Name = 'x'' or ''1''=''1'", "P4"},
        {"Name = 'x'' or 1=1 --' OR Name = ';delete from TEST_PART'", ""},
        {"Name LIKE 'Part %' AND " + Interval + " >= 20", "P2 P3"},
        {"Price > 1.5 AND Price < 3", "P2"},
        {Interval + " = 20.5", ""},
        {Interval + " > 19.5 AND " + Interval + " < 20.5", "P2"},
        {Interval + " BETWEEN 15 AND 25", "P2"},
        {Interval + " IN (10, 30) OR " + Interval + " = -40", "P1 P3"},
        {"'a' = 'a' AND Name = 'Part 1'", "P1"},
        {"1 = 2 OR Name = 'Part 3'", "P3"},
        {"UPPER(Name) = UPPER('part 3')", "P3"},
        {"Name = '" + std::string(300, 'y') + "'", ""},
        {"HRID = 'P1' OR GUID = '" + TestGUID(3) + "'", "P1 P3"},
        {GUIDs, "P1 P2 P3 P4"},
        {"Name NOT LIKE 'Part%' ORDER BY Name", "P4"},
        {"Name <> 'Part 1' AND Name IS NOT NULL ORDER BY " + Interval + " DESC limit 2", "P3 P4"},
    };
    for (const auto& Case : Cases) {
        _JRV_ObjectList Found(JRV_Object::StaticClass());
        TFetch Get = Fetch(*Connection, Case.Filter, TSqlTestPart::StaticClass(), 100, 0, Found);
        EXPECT_TRUE(Get.Success) << Case.Filter << ": " << Get.Message;
        EXPECT_EQ(FoundHRIDs(Found), Case.HRIDs) << Case.Filter;
    }
    // The caller's own parameters stand beside the bound literals.
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    TFetch Get;
    // The caller's value and the literal 'P2' must each keep their place. If a bound literal took
    // over the name FilterLiteral_1, both comparisons would use one value and a single row would
    // be found, not two.
    const std::vector<Variant> Values{Variant(std::string("Part 1"))};
    const std::vector<std::string> Names{"FilterLiteral_1"};
    Get = Fetch(*Connection, "Name = :FilterLiteral_1 OR HRID = 'P2'", TSqlTestPart::StaticClass(), Values, Names, 10,
                0, Found);
    EXPECT_TRUE(Get.Success) << Get.Message;
    EXPECT_EQ(Found.Count(), 2);
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 4);
}

// Pins down meanings on which databases differ by themselves, such as comparing text with a
// number. The names become P1 to P6 in the order given, so "0" is P1 and "a\b" is P6.
void FiltersMeanTheSameOnEveryDatabase(const TDataSource_AbstractDB& Source) {
    auto Connection = Source.CreateConnection();
    ASSERT_NO_FATAL_FAILURE(AddNamedParts(*Connection, {"0", "abc", "007", "50%_off", "50x_off", "a\\b"}));
    // MySQL, left to itself, would turn the names into numbers and find "abc" for 0. Here the
    // number's written form counts: 7 does not find "007", but 007 does.
    const struct {
        // C++ halves the backslashes: '50\\%%' is the pattern 50\%%, a real percent sign and then
        // anything, which fits P4 but not "50x_off". A backslash before an ordinary letter or at
        // the very end of a pattern is refused.
        std::string Filter;
        std::string HRIDs; // of the parts found, sorted; "refused": an invalid filter
    } Cases[] = {
        // A number meets text as the text it is written as.
        {"Name = 0", "P1"},
        {"0 = Name", "P1"},
        {"Name = 7", ""},
        {"Name = 007 OR Name = 'abc'", "P2 P3"},
        {"Name IN (0, 7, -1)", "P1"},
        {"Name <> 0", "P2 P3 P4 P5 P6"},
        {"UPPER(Name) = 0", "P1"},
        {"Name BETWEEN 0 AND 0", "P1"},
        {"Name LIKE 0", "P1"},
        {IntervalColumn(Source) + " = 20 OR Price = 3.25", "P2 P3"},
        // "\" escapes "%", "_" and itself in a LIKE pattern, and nothing else.
        {"Name LIKE '50\\%%'", "P4"},
        {"Name LIKE '50%'", "P4 P5"},
        {"Name LIKE '50_\\_off'", "P4 P5"},
        {"Name LIKE '%\\%\\_%'", "P4"},
        {"Name LIKE 'a\\\\b'", "P6"},
        {"Name NOT LIKE '%\\%%' AND Name LIKE '50%'", "P5"},
        {"UPPER(Name) LIKE UPPER('A\\\\%')", "P6"},
        {"Name LIKE 'a\\b'", "refused"},
        {"Name LIKE '50%\\'", "refused"},
        // A date and time meets a text, never a number.
        {"Name = 0 AND CreatedAt > '2000-01-01'", "P1"},
        {"Name = 0 AND CreatedAt < '2000-01-01 12:00:00'", ""},
        {"CreatedAt > 5", "refused"},
        {"Name = 0 OR CreatedAt IN (20200101)", "refused"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Filter);
        _JRV_ObjectList Found(JRV_Object::StaticClass());
        TFetch Get = Fetch(*Connection, Case.Filter, TSqlTestPart::StaticClass(), 100, 0, Found);
        // The marker cannot be mistaken for a result, since the HRIDs here begin with P.
        if (Case.HRIDs == "refused") {
            EXPECT_FALSE(Get.Success);
            EXPECT_EQ(Get.Message.rfind("Invalid filter. ", 0), 0u) << Get.Message;
            continue;
        }
        ASSERT_TRUE(Get.Success) << Get.Message;
        EXPECT_EQ(FoundHRIDs(Found), Case.HRIDs);
    }
}

// Checks each pattern twice: that the bound statement uses the prefix form just where it should,
// and that the fetch finds the same rows as a plain LIKE run by the database itself.
void PrefixPatternsSelectWhatLikeSelects(const TDataSource_AbstractDB& Source) {
    auto Connection = Source.CreateConnection();
    ASSERT_NO_FATAL_FAILURE(AddNamedParts(
        *Connection, {"ABC", "abc", "ab", "ab ", "a_c", "a%c", "a\\c", "\xC3\xA9t\xC3\xA9", "", "Ab", "a!c"}));
    const bool Firebird = Source.DatabaseKind() == TDatabaseKind::dkFirebird;
    // An escaped sign belongs to the prefix, so a\_% counts as one, and so does a doubled percent
    // at the end. An unescaped "_" or an inner "%" rules it out, as does a pattern with no "%" at
    // the end.
    const struct {
        std::string Left;    // what stands before LIKE
        std::string Pattern; // as written in the filter's literal
        bool Prefix;         // a prefix followed by "%" only
    } Cases[] = {
        {"Name", "ab%", true},    {"Name", "AB%", true},        {"Name", "ab %", true},       {"Name", "ab%%", true},
        {"Name", "%", true},      {"Name", "a\\_%", true},      {"Name", "a\\%%", true},      {"Name", "a\\\\%", true},
        {"Name", "a!%", true},    {"Name", "\xC3\xA9t%", true}, {"UPPER(Name)", "AB%", true}, {"Name NOT", "ab%", true},
        {"Name", "a_c%", false},  {"Name", "ab%c", false},      {"Name", "%c", false},        {"Name", "abc", false},
        {"Name", "a\\_c", false},
    };
    const TFilterLiteralForm& Form = FilterLiteralForm(Source.Connector());
    for (const auto& Case : Cases) {
        const std::string Filter = Case.Left + " LIKE '" + Case.Pattern + "'";
        SCOPED_TRACE(Filter);
        // The form the statement gets: the database's own words for a prefix test where it has them.
        TSqlFilterRules Rules;
        // Name is the only column the filters here use, and it must be listed as text too for the
        // check to treat it so.
        Rules.Columns = Rules.TextColumns = {"Name"};
        const TSqlFilterCheck Check = CheckSqlFilter(Filter, Rules);
        ASSERT_TRUE(Check.Accepted) << Check.Reason;
        EXPECT_EQ(Check.PrefixLikes.size(), Case.Prefix ? 1u : 0u);
        const std::string Text = BindSqlFilterLiterals(Filter, Check, "TEST_PART", Form).Text;
        // Compares two truth values, so it also demands that the words are absent on other
        // databases and for patterns that are no plain prefix.
        EXPECT_EQ(Text.find("STARTING WITH") != std::string::npos, Firebird && Case.Prefix) << Text;
        // The rows are those of the LIKE with the pattern written into the statement.
        _JRV_ObjectList Found(JRV_Object::StaticClass());
        TFetch Get = Fetch(*Connection, Filter, TSqlTestPart::StaticClass(), 100, 0, Found);
        ASSERT_TRUE(Get.Success) << Get.Message;
        auto Reader = Source.CreateDBConnection();
        // The expected rows are asked from the database, not written in the table of cases,
        // because letter case, accents and trailing blanks depend on its collation.
        auto Written =
            Reader->GetRecordSet("select HRID from TEST_PART where " + Filter + " ESCAPE '\\' order by HRID");
        std::vector<std::string> HRIDs;
        for (Written->Open(); !Written->EOF_(); Written->Next())
            HRIDs.push_back(Written->GetProperty_Field(0).GetProperty_AsString());
        // The server's order may follow its collation, so the list is sorted again here to match
        // FoundHRIDs.
        std::sort(HRIDs.begin(), HRIDs.end());
        std::string Expected;
        for (const std::string& HRID : HRIDs)
            Expected += (Expected.empty() ? "" : " ") + HRID;
        EXPECT_EQ(FoundHRIDs(Found), Expected);
    }
    // Letter case counts on Firebird as LIKE counts it there; "%" after the prefix takes the rest.
    if (Firebird) {
        // "ab%" finds abc, ab and "ab " (P2 to P4) but neither ABC nor Ab; the accented prefix
        // adds P8.
        _JRV_ObjectList Found(JRV_Object::StaticClass());
        TFetch Get =
            Fetch(*Connection, "Name LIKE 'ab%' OR Name LIKE '\xC3\xA9%'", TSqlTestPart::StaticClass(), 100, 0, Found);
        ASSERT_TRUE(Get.Success) << Get.Message;
        EXPECT_EQ(FoundHRIDs(Found), "P2 P3 P4 P8");
    }
}

// Runs a good script, one of comments alone, a failing one and a missing one. The row count of 2
// after the good script serves as the mark against which the rollback is checked.
void ScriptRunnerStopsAndRollsBack(const TDataSource_AbstractDB& Source, const TTestRoot& Root) {
    const std::string Insert = "insert into TEST_PART (GUID, Name) values ";
    // The last command needs no ";"; comment lines between commands are skipped.
    Root.WriteScript("Good.sql", "/* two rows */\n" + Insert + "('" + TestGUID(1) + "',\n'a');\n/* next */\n" + Insert +
                                     "('" + TestGUID(2) + "', 'b')");
    Source.InitializeTables(TDataSource_AbstractDB::ScriptPath("Good.sql"), true);
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 2);

    Root.WriteScript("Comments.sql", "/* nothing */\n\n/* at all */\n");
    // A script without commands is no error.
    Source.InitializeTables(TDataSource_AbstractDB::ScriptPath("Comments.sql"), true);

    // A failing command: nothing after it runs, and what ran before is rolled back.
    Root.WriteScript("Bad.sql", Insert + "('" + TestGUID(3) + "', 'c');\ninsert into NO_SUCH_TABLE values (1);\n" +
                                    Insert + "('" + TestGUID(4) + "', 'd');\n");
    // The heading with its line break is 39 characters long, so a size above 40 demands that some
    // detail of the error follows it.
    EXPECT_THAT(
        [&] { Source.InitializeTables(TDataSource_AbstractDB::ScriptPath("Bad.sql"), true); },
        ThrowsMessage<EActionFailed>(AllOf(StartsWith("Database initialization script failed.\n"), SizeIs(Gt(40u)))));
    // Row 3 was inserted and then undone, and row 4 was never reached.
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 2);

    EXPECT_THAT([&] { Source.InitializeTables(TDataSource_AbstractDB::ScriptPath("Missing.sql"), true); },
                ThrowsMessage<EActionFailed>("Database initialization script missing."));
}

// ScriptName must be the file that this source's Upgrade looks for in the Init folder. The steps
// build on one another: the rows from the first upgrade are counted again after the later ones.
void UpgradeRunsOnlyNewerParts(TDataSource_AbstractDB& Source, const TTestRoot& Root, const std::string& ScriptName) {
    const std::string Insert = "insert into TEST_PART (GUID, Name) values ";
    // No script: a warning, and success with nothing to tell.
    EXPECT_EQ(Source.Upgrade("1.0"), "");

    // Markers that do not parse count as not newer.
    Root.WriteScript(ScriptName, "[Version 1.0]\n" + Insert + "('" + TestGUID(1) + "', 'v1.0');\n" + "[Version one]\n" +
                                     Insert + "('" + TestGUID(2) + "', 'bad marker');\n" + "[Version 1.2]\n" + Insert +
                                     "('" + TestGUID(3) + "', 'v1.2');\n" + Insert + "('" + TestGUID(4) +
                                     "', 'v1.2 again');\n");
    // Version 1.0 is not newer than 1.1 and "one" is no version, so only the two inserts under 1.2
    // run.
    EXPECT_EQ(Source.Upgrade("1.1"), "Upgraded the database from version 1.0 to 1.2.");
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 2);
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART where Name like 'v1.2%'"), 2);

    // A part equal to the given version is not newer. Running it again would insert GUIDs 3 and 4
    // a second time.
    EXPECT_EQ(Source.Upgrade("1.2"), "The database is current (version 1.2).");
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 2);

    // An unreadable version from the caller is an error, unlike an unreadable marker in the
    // script, which is passed over.
    EXPECT_THAT([&] { Source.Upgrade("not a version"); },
                ThrowsMessage<EActionFailed>("Invalid version number: not a version"));

    // A failing step is a failure that names the step, and its rows are rolled back.
    Root.WriteScript(ScriptName, "[Version 1.2]\n[Version 2.0]\n" + Insert + "('" + TestGUID(5) +
                                     "', 'v2.0');\ninsert into NO_SUCH_TABLE values (1);\n");
    EXPECT_THAT([&] { Source.Upgrade("1.2"); }, ThrowsMessage<EActionFailed>(StartsWith(
                                                    "Database upgrade script failed.\nIn the step to version 2.0: ")));
    // The insert of GUID 5 came before the failing command in the same step and is undone with it,
    // which leaves the two rows of 1.2.
    EXPECT_EQ(CountOf(Source, "select count(*) from TEST_PART"), 2);
}

} // namespace ombrel::test
