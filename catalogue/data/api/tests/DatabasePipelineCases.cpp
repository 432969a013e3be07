// The request pipeline on a real database (the program's backend): a test entity paged,
// added, updated and deleted through the generic implementations, and hostile GUIDs through
// real selects. The programs add their backend and its lock-conflict test.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/api/_jrv_RequestCommon.h>

#include "DatabasePipeline.h"
#include "PipelineChecks.h"
#include "TestAdapters.h"
#include "TestEntities.h"
#include "TestHandlers.h"

namespace ombrel::test {

void Execute(TDataConnection_Abstract& Connection, const std::string& SQL) {
    std::string Error;
    ASSERT_TRUE(dynamic_cast<TDataConnection_AbstractDB&>(Connection).ExecuteStatement(SQL, Error))
        << SQL << ": " << Error;
}

namespace {

std::string GUIDOf(int N) {
    char Text[40];
    std::snprintf(Text, sizeof Text, "%08X-1111-4000-8000-%012X", N, N);
    return Text;
}

}

void DatabasePipeline::SetUp() {
    FreeGlobalConfig();
    Backend = MakeDatabaseBackend();
    std::string Why;
    std::unique_ptr<TDataSource_Abstract> Made = Backend->MakeDataSource(Why);
    if (!Made)
        GTEST_SKIP() << Why;
    RegisterTestHandlers();
    RegisterTestAdapters();
    TTestPartHandler::Reset();
    GetConnectionManager().SetDataSource(std::move(Made));
    Source = GetConnectionManager().GetDataSource();
    Request = NewRequest();
}

void DatabasePipeline::TearDown() {
    Request.reset();
    Source.reset();
    TTestPartHandler::Reset();
    FreeGlobalConfig();
}

TOwned<TActionRequest> DatabasePipeline::NewRequest() {
    TOwned<TActionRequest> R = New<TActionRequest>();
    R->SetAccessControl(std::make_unique<TAccessControl_None>());
    return R;
}

TOwned<TTestPart> DatabasePipeline::Part(const std::string& GUID, const std::string& Name) {
    TOwned<TTestPart> P = New<TTestPart>();
    P->GUID = GUID;
    P->HRID = "HR-" + GUID.substr(0, 8);
    P->Name = Name;
    P->Description = "It's a part";
    P->Quantity = 7;
    return P;
}

std::vector<std::string> DatabasePipeline::AddParts(std::vector<TOwned<TTestPart>> Parts) {
    _TTestPartList List(TTestPart::StaticClass(), true);
    for (auto& P : Parts)
        List.Add(P.release());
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

TOwned<TTestPart> DatabasePipeline::Stored(const std::string& GUID) {
    std::unique_ptr<TDataConnection_Abstract> Reader = Source->CreateConnection();
    _JRV_ObjectList Rows(JRV_Object::StaticClass(), true);
    JRV_GetResult Result;
    Reader->GetObjects(GUIDFilter(GUID), TTestPart::StaticClass(), 10, 0, Result, Rows);
    EXPECT_TRUE(Result.Success) << Result.Message;
    if (Rows.Count() == 0)
        return nullptr;
    TOwned<TTestPart> First(static_cast<TTestPart*>(Rows.GetItems(0)));
    Rows.Delete(0);
    return First;
}

int DatabasePipeline::StoredCount() {
    int Count = 0;
    std::string Cursor;
    do {
        TOwned<TActionRequest> Reader = NewRequest();
        _TTestPartList Page(TTestPart::StaticClass(), true);
        JRV_GetResult Result;
        GetImplementation(TTestPart::StaticClass(), *Reader, Cursor, Result, Page, "ORDER BY GUID");
        EXPECT_TRUE(Result.Success) << Result.Message;
        Count += Page.Count();
        Cursor = Result.OutputCursor;
    } while (!Cursor.empty());
    return Count;
}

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

    _TTestPartList Changes(TTestPart::StaticClass(), true);
    TOwned<TTestPart> Change = Part(GUIDOf(2), "Renamed");
    Change->Quantity = 9;
    Changes.Add(Change.release());
    Changes.Add(Part(GUIDOf(3), "Missing").release());
    JRV_EditResultList Updated;
    UpdateImplementation(TTestPart::StaticClass(), *Request, Changes, Updated);
    EXPECT_FALSE(Updated.Success);
    EXPECT_TRUE(Updated.Results->GetItems(0)->Success) << Updated.Results->GetItems(0)->Message;
    EXPECT_EQ(Updated.Results->GetItems(1)->Message, "Invalid or deleted Part.");
    Read = Stored(GUIDOf(2));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->Name, "Renamed");
    EXPECT_EQ(Read->Quantity, 9);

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
        TDataConnection_Abstract& Writer = Request->Connection();
        Writer.StartTransaction();
        for (int i = 0; i < 1234; ++i)
            Execute(Writer, "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('" + GUIDOf(i) + "', 'H" +
                                IntToStr(i) + "', 'Row', " + IntToStr(i) + ")");
        Writer.CommitTransaction();
    }
    const std::set<std::string> Seen = ExpectPagesOf500(*Request, "ORDER BY GUID");
    EXPECT_EQ(*Seen.begin(), GUIDOf(0));
}

TEST_F(DatabasePipeline, HostileGUIDsFindNothingAndChangeNothing) {
    std::vector<TOwned<TTestPart>> Parts;
    Parts.push_back(Part(GUIDOf(1)));
    AddParts(std::move(Parts));
    const std::string Hostile[] = {GUIDOf(1) + "' OR '1'='1", "x'; delete from TEST_PART; --", "'", "''", ""};
    for (const std::string& GUID : Hostile) {
        SCOPED_TRACE(GUID);
        _TTestPartList Changes(TTestPart::StaticClass(), true);
        Changes.Add(Part(GUID, "Hacked").release());
        JRV_EditResultList Updated;
        UpdateImplementation(TTestPart::StaticClass(), *Request, Changes, Updated);
        EXPECT_FALSE(Updated.Success);
        EXPECT_EQ(Updated.Results->GetItems(0)->Message, GUID.empty() ? "Invalid Part." : "Invalid or deleted Part.");
        _StringList GUIDs;
        GUIDs.Add(GUID);
        JRV_EditResultList Deleted;
        DeleteImplementation(TTestPart::StaticClass(), *Request, GUIDs, Deleted);
        EXPECT_EQ(Deleted.Results->GetItems(0)->Message, "Invalid or deleted Part.");
        std::vector<TOwned<TTestPart>> Adds;
        Adds.push_back(Part(GUID, "Hacked"));
        _TTestPartList AddList(TTestPart::StaticClass(), true);
        AddList.Add(Adds[0].release());
        JRV_EditResultList Added;
        AddImplementation(TTestPart::StaticClass(), *Request, AddList, Added);
        EXPECT_EQ(bool(Added.Success), GUID.empty());
        if (GUID.empty()) {
            _StringList Generated;
            Generated.Add(Added.Results->GetItems(0)->GUID);
            DeleteImplementation(TTestPart::StaticClass(), *Request, Generated, Deleted);
            EXPECT_TRUE(Deleted.Success);
        }
    }
    TOwned<TTestPart> Kept = Stored(GUIDOf(1));
    ASSERT_NE(Kept, nullptr);
    EXPECT_EQ(Kept->Name, "Part");
    EXPECT_EQ(StoredCount(), 1);
    // A filter that is not a condition the checker accepts runs nothing.
    _TTestPartList Page(TTestPart::StaticClass(), true);
    JRV_GetResult Result;
    GetImplementation(TTestPart::StaticClass(), *Request, "", Result, Page, "1=1; delete from TEST_PART");
    EXPECT_FALSE(Result.Success);
    EXPECT_EQ(Page.Count(), 0);
    EXPECT_EQ(StoredCount(), 1);
}

} // namespace
} // namespace ombrel::test
