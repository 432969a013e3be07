// The request pipeline on a real database (the program's backend): a test entity paged,
// added, updated and deleted through the generic implementations, and hostile GUIDs through
// real selects; writers of one row waiting for each other, within the lock-wait bound. The
// programs add their backend.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <unistd.h>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/server/Catalog.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/api/_jrv_RequestCommon.h>

#include "DatabasePipeline.h"
#include "FetchPage.h"
#include "PipelineChecks.h"
#include "ActionFailure.h"
#include "TestAdapters.h"
#include "TestEntities.h"
#include "TestHandlers.h"

namespace ombrel::test {

// Drives the generic add, get, update and delete implementations against a live database that is
// new for each test. SetUp installs the backend's data source in the global connection manager, so
// requests and the tests' own connections reach the same tables. Writes go through a request,
// while checks of what was stored read through a new connection or a new request. The lock tests
// run the pipeline on further threads, each with a request of its own, and compare the row, the
// handler's update count and the logged retries afterwards.
void Execute(TDataConnection_Abstract& Connection, const std::string& SQL) {
    ASSERT_NO_THROW(dynamic_cast<TDataConnection_AbstractDB&>(Connection).ExecuteStatement(SQL)) << SQL;
}

namespace {

// N fills the first and the last group in hexadecimal: 10 gives
// 0000000A-1111-4000-8000-00000000000A. The zero-padded fixed width makes text order equal number
// order, which the tests with ORDER BY GUID rely on. The 36 characters and the terminator fit the
// buffer.
std::string GUIDOf(int N) {
    char Text[40];
    std::snprintf(Text, sizeof Text, "%08X-1111-4000-8000-%012X", N, N);
    return Text;
}

}

void DatabasePipeline::SetUp() {
    // Drops the configuration a previous test may have left before this test installs its own data
    // source.
    FreeGlobalConfig();
    Backend = MakeDatabaseBackend();
    std::string Why;
    std::unique_ptr<TDataSource_Abstract> Made = Backend->MakeDataSource(Why);
    // The skip macro returns from this method alone, leaving Source and Request null. A derived
    // SetUp has to ask IsSkipped() before it uses them.
    if (!Made)
        GTEST_SKIP() << Why;
    RegisterTestHandlers();
    RegisterTestAdapters();
    TTestPartHandler::Reset();
    // The manager takes over the new data source; fetching it back as a shared pointer lets the
    // tests open connections on the very object the pipeline uses.
    GetConnectionManager().SetDataSource(std::move(Made));
    Source = GetConnectionManager().GetDataSource();
    Request = NewRequest();
}

// Releases in the reverse order of SetUp: the request, which may hold a connection, goes before
// the fixture's share of the source, and the global configuration goes last. After a skipped SetUp
// both pointers are null and the resets do nothing.
void DatabasePipeline::TearDown() {
    Request.reset();
    Source.reset();
    TTestPartHandler::Reset();
    FreeGlobalConfig();
}

// Static and free of fixture state, so a writer or reader thread can make its own request instead
// of sharing the fixture's.
TOwned<TActionRequest> DatabasePipeline::NewRequest() {
    TOwned<TActionRequest> R = New<TActionRequest>();
    R->SetAccessControl(std::make_unique<TAccessControl_None>());
    return R;
}

// An empty GUID leaves it to the add to generate one. The HRID takes the first eight characters,
// so GUIDOf(2) gives HR-00000002 and an empty GUID gives HR- alone. The apostrophe in the
// description makes each write of such a part exercise quoting too.
TOwned<TTestPart> DatabasePipeline::Part(const std::string& GUID, const std::string& Name) {
    TOwned<TTestPart> P = New<TTestPart>();
    P->GUID = GUID;
    P->HRID = "HR-" + GUID.substr(0, 8);
    P->Name = Name;
    P->Description = "It's a part";
    P->Quantity = 7;
    return P;
}

// Failed entities are recorded as test failures without stopping, so a caller that indexes the
// returned GUIDs should first assert how many there are.
std::vector<std::string> DatabasePipeline::AddParts(std::vector<TOwned<TTestPart>> Parts) {
    _TTestPartList List(TTestPart::StaticClass());
    for (auto& P : Parts)
        List.Add(std::move(P));
    JRV_EditResultList Result;
    AddImplementation(TTestPart::StaticClass(), *Request, List, Result);
    std::vector<std::string> GUIDs;
    for (int i = 0; i < Result.Results->Count(); ++i) {
        EXPECT_TRUE(Result.Results->GetItems(i)->Success) << Result.Results->GetItems(i)->Message;
        GUIDs.push_back(Result.Results->GetItems(i)->GUID);
    }
    EXPECT_TRUE(Result.Success);
    return GUIDs;
}

// A null result means no such row, or a failed read that has already been recorded as a test
// failure. The new connection keeps the check independent of the one that wrote.
TOwned<TTestPart> DatabasePipeline::Stored(const std::string& GUID) {
    std::unique_ptr<TDataConnection_Abstract> Reader = Source->CreateConnection();
    _JRV_ObjectList Rows(JRV_Object::StaticClass());
    TFetch Result = Fetch(*Reader, GUIDFilter(GUID), TTestPart::StaticClass(), 10, 0, Rows);
    EXPECT_TRUE(Result.Success) << Result.Message;
    if (Rows.Count() == 0)
        return nullptr;
    // The row must leave the list before the list is destroyed on return. The cast relies on the
    // fetch having asked for TTestPart objects.
    TOwned<TTestPart> First(static_cast<TTestPart*>(Rows.Extract(0).release()));
    return First;
}

// Follows the cursor from page to page: an empty one asks for the first page, and an empty one
// coming back ends the loop. Ordering by GUID gives the pages a fixed sequence, so rows are
// neither counted twice nor passed over.
int DatabasePipeline::StoredCount() {
    int Count = 0;
    std::string Cursor;
    do {
        TOwned<TActionRequest> Reader = NewRequest();
        _TTestPartList Page(TTestPart::StaticClass());
        JRV_GetResult Result;
        GetImplementation(TTestPart::StaticClass(), *Reader, Cursor, Result, Page, "ORDER BY GUID");
        EXPECT_TRUE(Result.Success) << Result.Message;
        Count += Page.Count();
        Cursor = Result.OutputCursor;
    } while (!Cursor.empty());
    return Count;
}

// Polls 1000 times with 10 ms between looks. FAIL() returns from this method only, so the caller
// still gets to commit and to join its thread.
void DatabasePipeline::WaitForLockWait() {
    for (int i = 0; i < 1000; ++i) {
        if (Backend->LockWaits(*Source) > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no statement began to wait for a row lock within 10 s";
}

namespace {

TEST_F(DatabasePipeline, AddGetUpdateDelete) {
    std::vector<TOwned<TTestPart>> Parts;
    Parts.push_back(Part("", "Generated"));
    Parts.push_back(Part(GUIDOf(2), "Given"));
    const std::vector<std::string> Written = AddParts(std::move(Parts));
    ASSERT_EQ(Written.size(), 2u);
    const std::string Generated = Written[0];
    ASSERT_TRUE(IsValidGUID(Generated)) << Generated;
    // Results come back in the order of the entities given, so index 1 is the part with the given
    // GUID.
    EXPECT_EQ(Written[1], GUIDOf(2));
    ASSERT_NE(Stored(Generated), nullptr);
    EXPECT_EQ(Stored(Generated)->Name, "Generated");

    TOwned<TTestPart> Read = Stored(GUIDOf(2));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->Name, "Given");
    EXPECT_EQ(Read->Description, "It's a part");
    EXPECT_EQ(Read->Quantity, 7);
    EXPECT_EQ(Read->CreatedByGUID, " ");
    EXPECT_GT(Read->CreatedAt, 40000.0);

    // One existing and one missing part in a batch: the batch as a whole reports failure, yet the
    // existing part is still written. Quantity is set to 9 because Part() would give the stored 7
    // again and hide a lost update.
    _TTestPartList Changes(TTestPart::StaticClass());
    TOwned<TTestPart> Change = Part(GUIDOf(2), "Renamed");
    Change->Quantity = 9;
    Changes.Add(std::move(Change));
    Changes.Add(Part(GUIDOf(3), "Missing"));
    JRV_EditResultList Updated;
    UpdateImplementation(TTestPart::StaticClass(), *Request, Changes, Updated);
    EXPECT_FALSE(Updated.Success);
    EXPECT_TRUE(Updated.Results->GetItems(0)->Success) << Updated.Results->GetItems(0)->Message;
    EXPECT_EQ(Updated.Results->GetItems(1)->Message, "Invalid or deleted Part.");
    Read = Stored(GUIDOf(2));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->Name, "Renamed");
    EXPECT_EQ(Read->Quantity, 9);

    // Deletes follow the same rule: the unknown GUID fails by itself and the generated part still
    // goes, which leaves GUIDOf(2) as the one stored row.
    _StringList GUIDs;
    GUIDs.Add(Generated);
    GUIDs.Add(GUIDOf(9));
    JRV_EditResultList Deleted;
    DeleteImplementation(TTestPart::StaticClass(), *Request, GUIDs, Deleted);
    EXPECT_FALSE(Deleted.Success);
    EXPECT_TRUE(Deleted.Results->GetItems(0)->Success) << Deleted.Results->GetItems(0)->Message;
    EXPECT_EQ(Deleted.Results->GetItems(1)->Message, "Invalid or deleted Part.");
    EXPECT_EQ(Stored(Generated), nullptr);
    EXPECT_EQ(StoredCount(), 1);
}

TEST_F(DatabasePipeline, PagesOf500ThroughTheTable) {
    {
        // The rows are inserted by plain statements in one transaction on the request's own
        // connection. It must be committed before the paging below starts on the same request.
        TDataConnection_Abstract& Writer = Request->Connection();
        Writer.StartTransaction();
        for (int i = 0; i < 1234; ++i)
            Execute(Writer, "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('" + GUIDOf(i) + "', 'H" +
                                IntToStr(i) + "', 'Row', " + IntToStr(i) + ")");
        Writer.CommitTransaction();
    }
    // 1234 rows make two full pages of 500 and a last one of 234. The set is sorted, so its first
    // element is the lowest GUID.
    const std::set<std::string> Seen = ExpectPagesOf500(*Request, "ORDER BY GUID");
    EXPECT_EQ(*Seen.begin(), GUIDOf(0));
}

TEST_F(DatabasePipeline, HostileGUIDsFindNothingAndChangeNothing) {
    std::vector<TOwned<TTestPart>> Parts;
    Parts.push_back(Part(GUIDOf(1)));
    AddParts(std::move(Parts));
    // The values try to widen a condition, to append a statement and to unbalance the quotes. The
    // empty one is no attack on the SQL but takes a different path in update and add.
    const std::string Hostile[] = {GUIDOf(1) + "' OR '1'='1", "x'; delete from TEST_PART; --", "'", "''", ""};
    for (const std::string& GUID : Hostile) {
        SCOPED_TRACE(GUID);
        _TTestPartList Changes(TTestPart::StaticClass());
        Changes.Add(Part(GUID, "Hacked"));
        JRV_EditResultList Updated;
        UpdateImplementation(TTestPart::StaticClass(), *Request, Changes, Updated);
        EXPECT_FALSE(Updated.Success);
        // An empty GUID is refused as an invalid entity; the others are looked up as plain values
        // and match no row.
        EXPECT_EQ(Updated.Results->GetItems(0)->Message, GUID.empty() ? "Invalid Part." : "Invalid or deleted Part.");
        _StringList GUIDs;
        GUIDs.Add(GUID);
        JRV_EditResultList Deleted;
        DeleteImplementation(TTestPart::StaticClass(), *Request, GUIDs, Deleted);
        EXPECT_EQ(Deleted.Results->GetItems(0)->Message, "Invalid or deleted Part.");
        std::vector<TOwned<TTestPart>> Adds;
        Adds.push_back(Part(GUID, "Hacked"));
        _TTestPartList AddList(TTestPart::StaticClass());
        AddList.Add(std::move(Adds[0]));
        JRV_EditResultList Added;
        AddImplementation(TTestPart::StaticClass(), *Request, AddList, Added);
        // Adding refuses a malformed GUID, while an empty one is a request to generate it and
        // therefore succeeds.
        EXPECT_EQ(bool(Added.Success), GUID.empty());
        // The generated row is removed again, otherwise the count of 1 after the loop would not
        // hold.
        if (GUID.empty()) {
            _StringList Generated;
            Generated.Add(Added.Results->GetItems(0)->GUID);
            DeleteImplementation(TTestPart::StaticClass(), *Request, Generated, Deleted);
            EXPECT_TRUE(Deleted.Success);
        }
    }
    // The original part must have kept its name: "Hacked" here would mean that a hostile value had
    // matched it.
    TOwned<TTestPart> Kept = Stored(GUIDOf(1));
    ASSERT_NE(Kept, nullptr);
    EXPECT_EQ(Kept->Name, "Part");
    EXPECT_EQ(StoredCount(), 1);
    // A filter that is not a condition the checker accepts runs nothing.
    _TTestPartList Page(TTestPart::StaticClass());
    JRV_GetResult Result;
    GetImplementation(TTestPart::StaticClass(), *Request, "", Result, Page, "1=1; delete from TEST_PART");
    EXPECT_FALSE(Result.Success);
    EXPECT_EQ(Page.Count(), 0);
    EXPECT_EQ(StoredCount(), 1);
}

// The second group is 0000 where GUIDOf writes 1111, so this row cannot coincide with one made by
// GUIDOf, not even GUIDOf(10).
const std::string HeldGUID = "0000000A-0000-4000-8000-00000000000A";

// The first entity's message of a write, else the write's.
std::string Message(const JRV_EditResultList& Result) {
    return Result.Results->Count() ? Result.Results->GetItems(0)->Message : Result.Message;
}

// Row HeldGUID held by an outside session's open transaction (its own update) while the pipeline
// updates HeldGUID on another thread: the outside session commits once the update waits (Release), or
// only after the update has answered.
class HeldRow : public DatabasePipeline {
protected:
    // The starting row is inserted through a connection that is gone when SetUp returns, so it
    // holds no lock when a test begins.
    void SetUp() override {
        DatabasePipeline::SetUp();
        if (IsSkipped())
            return;
        std::unique_ptr<TDataConnection_Abstract> Setup = Source->CreateConnection();
        Execute(*Setup,
                "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('" + HeldGUID + "', 'X', 'Start', 1)");
    }

    // Result is filled on the writer's thread and may be read only after this method has returned,
    // since the join orders the two. The row HeldGUID must exist, or the outside update would lock
    // nothing.
    void UpdateWhileHeld(bool Release, JRV_EditResultList& Result) {
        std::unique_ptr<TDataConnection_Abstract> Outside = Source->CreateConnection();
        Outside->StartTransaction();
        // The open transaction keeps the row locked from here until the commit below.
        Execute(*Outside, "update TEST_PART set Name = 'Outside', Quantity = 2 where GUID = '" + HeldGUID + "'");
        std::promise<void> Answered;
        std::thread Writer([&] {
            TOwned<TActionRequest> Own = NewRequest();
            _TTestPartList Parts(TTestPart::StaticClass());
            TOwned<TTestPart> P = Part(HeldGUID, "Entity");
            P->Quantity = 3;
            Parts.Add(std::move(P));
            UpdateImplementation(TTestPart::StaticClass(), *Own, Parts, Result);
            // Signals that the update has returned, whether it succeeded or was refused.
            Answered.set_value();
        });
        // The holder lets go once the writer waits. A writer that gives up does so after its bound,
        // which may pass before a slow look at the engine sees it wait: its answer tells instead.
        // Not a time limit of the test: a write that never gives up is let go after a while.
        if (Release)
            WaitForLockWait();
        else if (Answered.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            ADD_FAILURE() << "the update did not give up waiting";
        // Must come before the join: with Release set, the writer stays blocked until this commit
        // frees the row. It also runs after a recorded failure, so the thread is joined in either
        // case.
        Outside->CommitTransaction();
        Writer.join();
    }
};

TEST_F(HeldRow, TheWriterWaitsForTheHolderAndWritesOnce) {
    TLogCapture Log;
    JRV_EditResultList Result;
    UpdateWhileHeld(true, Result);
    EXPECT_TRUE(Result.Success) << Message(Result);
    // One handler call shows that the update waited inside its statement and was not started over.
    // The final values are the writer's, as it wrote after the holder's commit.
    EXPECT_EQ(TTestPartHandler::Updates, 1);
    EXPECT_TRUE(RetryLines(Log).empty());
    TOwned<TTestPart> Row = Stored(HeldGUID);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Name, "Entity");
    EXPECT_EQ(Row->Quantity, 3);
}

// LocalOrrin.ini beside a catalogue root of its own with "Limits" set, for the length of a test.
class TLimits {
public:
    // The process id keeps test programs running side by side apart. The file is complete once the
    // statement ends, and freeing the catalog afterwards makes the next use read the new root and
    // its settings.
    explicit TLimits(const std::string& Lines) {
        FDir = std::filesystem::temp_directory_path() / ("ombrel-limits-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir / "root");
        std::ofstream(FDir / "LocalOrrin.ini") << "[Limits]\n" << Lines << "\n";
        setenv("OMBREL_ROOT_DIRECTORY", (FDir / "root").c_str(), 1);
        FreeCatalog();
    }
    // The variable goes before the catalog is freed, so that a later load does not look into the
    // folder about to be removed.
    ~TLimits() {
        unsetenv("OMBREL_ROOT_DIRECTORY");
        FreeCatalog();
        std::filesystem::remove_all(FDir);
    }

private:
    std::filesystem::path FDir;
};

TEST_F(HeldRow, AWaitPastLockWaitSecondsAnswersSoAndWritesNothing) {
    // Has to exist before UpdateWhileHeld makes the writer's request, so that the wait is bounded
    // by 1 s, the number the expected message repeats.
    const TLimits Limits("LockWaitSeconds=1");
    TLogCapture Log;
    JRV_EditResultList Result;
    UpdateWhileHeld(false, Result);
    EXPECT_FALSE(Result.Success);
    EXPECT_EQ(Message(Result), "Waited 1 s for data another request is changing; try again later.");
    EXPECT_TRUE(RetryLines(Log).empty());
    TOwned<TTestPart> Row = Stored(HeldGUID);
    ASSERT_NE(Row, nullptr);
    // The holder committed after the writer gave up, so its values stand and nothing of "Entity"
    // with 3 is left.
    EXPECT_EQ(Row->Name, "Outside");
    EXPECT_EQ(Row->Quantity, 2);
}

// Twelve writers on three rows and six readers: every write waits its turn, none collides and
// none is retried; every read finds its row.
TEST_F(DatabasePipeline, HotRowsWritersTakeTurnsAndReadersSeeEveryRow) {
    constexpr int Writers = 12, Readers = 6, Rows = 3, Rounds = 20;
    std::vector<TOwned<TTestPart>> Parts;
    for (int R = 0; R < Rows; ++R)
        Parts.push_back(Part(GUIDOf(R), "Hot"));
    const std::vector<std::string> GUIDs = AddParts(std::move(Parts));
    // The threads index GUIDs by row number, so a short list has to end the test here.
    ASSERT_EQ(GUIDs.size(), std::size_t(Rows));
    TLogCapture Log;
    std::atomic<int> Failures{0}, Misses{0}, WritersLeft{Writers};
    std::vector<std::thread> Threads;
    for (int T = 0; T < Writers; ++T)
        Threads.emplace_back([&, T] {
            TOwned<TActionRequest> Own = NewRequest();
            for (int Round = 0; Round < Rounds; ++Round) {
                _TTestPartList Change(TTestPart::StaticClass());
                // The target row moves on with each round: writer 4 in round 2 takes (4 + 2) % 3 =
                // 0. Twelve writers on three rows keep several of them after the same row.
                TOwned<TTestPart> P = Part(GUIDs[static_cast<std::size_t>((T + Round) % Rows)], "Writer");
                // Rounds stay below 100, so the value is unique to writer and round: writer 3 in
                // round 5 writes 305.
                P->Quantity = T * 100 + Round;
                Change.Add(std::move(P));
                JRV_EditResultList Result;
                UpdateImplementation(TTestPart::StaticClass(), *Own, Change, Result);
                // Counts each failure but prints the first three, so that a broken run does not
                // flood the output.
                if (!Result.Success && Failures++ < 3)
                    ADD_FAILURE() << Message(Result);
            }
            --WritersLeft;
        });
    for (int T = 0; T < Readers; ++T)
        Threads.emplace_back([&, T] {
            TOwned<TActionRequest> Own = NewRequest();
            // Readers go on as long as a writer is at work, and make at least 20 reads even when
            // the writers finish early.
            for (int Read = 0; WritersLeft > 0 || Read < Rounds; ++Read) {
                const std::optional<std::string> Refusal = ActionFailure([&] {
                    GetSingleObject(*Own, TTestPart::StaticClass(),
                                    GUIDFilter(GUIDs[static_cast<std::size_t>((T + Read) % Rows)]));
                });
                if (Refusal && Misses++ < 3)
                    ADD_FAILURE() << *Refusal;
            }
        });
    // The counters, the log and the handler's count are final only once the threads have ended.
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Failures, 0);
    EXPECT_EQ(Misses, 0);
    EXPECT_TRUE(RetryLines(Log).empty()) << RetryLines(Log).size() << " retries";
    // 12 writers with 20 rounds make 240 updates; a higher count would reveal a repeated one.
    EXPECT_EQ(TTestPartHandler::Updates, Writers * Rounds);
}

} // namespace
} // namespace ombrel::test
