// The request pipeline on embedded Firebird (a database file in a temporary folder), and an
// update conflict that the retry turns into a success: an outside transaction holds the row,
// the entity's update waits on it, the outside transaction commits once the monitoring tables
// show the update running, and the second attempt writes over the committed row.
#include <gtest/gtest.h>

#include <thread>

#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "DatabasePipeline.h"
#include "FirebirdTestSupport.h"
#include "PipelineChecks.h"
#include "TestAdapters.h"
#include "TestEntities.h"
#include "TestHandlers.h"

namespace ombrel::test {

namespace {

class TFirebirdBackend : public TDatabaseBackend {
public:
    ~TFirebirdBackend() override { ReleaseFirebirdAttachments(); }

    std::unique_ptr<TDataSource_Abstract> MakeDataSource(std::string&) override {
        UseTestLockFolder();
        const std::string Path = FFolder.File("pipeline.fdb");
        CreateFirebirdDatabase(Path);
        auto Source = std::make_unique<TDataSource_Firebird>();
        Source->SetDatabaseFile(Path);
        std::unique_ptr<TDataConnection_Abstract> Connection = Source->CreateConnection();
        Connection->StartTransaction();
        Execute(*Connection, TestFamilyTable("varchar", "timestamp"));
        Execute(*Connection, TestPartTable("varchar", "timestamp"));
        Connection->CommitTransaction();
        return Source;
    }

    int LockWaits(TDataSource_Abstract& Source) override {
        // A new transaction per look: the monitoring tables are a snapshot per transaction.
        std::unique_ptr<TDataConnection_Abstract> Connection = Source.CreateConnection();
        auto& DB = dynamic_cast<TDataConnection_AbstractDB&>(*Connection);
        Connection->StartTransaction();
        int Count;
        {
            std::unique_ptr<TAnyDBRecordset> Rows =
                DB.GetRecordSet("select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID <> "
                                "CURRENT_CONNECTION and MON$SQL_TEXT containing 'update TEST_PART'");
            Rows->Open();
            Count = Rows->GetProperty_Field(0).GetProperty_AsInteger();
        }
        Connection->CommitTransaction();
        return Count;
    }

private:
    TempFolder FFolder;
};

} // namespace

std::unique_ptr<TDatabaseBackend> MakeDatabaseBackend() { return std::make_unique<TFirebirdBackend>(); }

namespace {

TEST_F(DatabasePipeline, FirebirdUpdateConflictIsRetriedAgainstTheCommittedRow) {
    const std::string X = "0000000A-0000-4000-8000-00000000000A";
    {
        std::unique_ptr<TDataConnection_Abstract> Setup = Source->CreateConnection();
        Setup->StartTransaction();
        Execute(*Setup, "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('" + X + "', 'X', 'Start', 1)");
        Setup->CommitTransaction();
    }
    std::unique_ptr<TDataConnection_Abstract> Outside = Source->CreateConnection();
    Outside->StartTransaction();
    Execute(*Outside, "update TEST_PART set Name = 'Outside', Quantity = 2 where GUID = '" + X + "'");

    TLogCapture Log;
    JRV_EditResultList Result;
    std::thread Writer([&] {
        TOwned<TActionRequest> Own = NewRequest();
        _TTestPartList Parts(TTestPart::StaticClass(), true);
        TOwned<TTestPart> P = Part(X, "Entity");
        P->Quantity = 3;
        Parts.Add(P.release());
        UpdateImplementation(TTestPart::StaticClass(), *Own, Parts, Result);
    });
    WaitForLockWait();
    Outside->CommitTransaction();
    Writer.join();
    Outside.reset();

    EXPECT_TRUE(Result.Success) << Result.Results->GetItems(0)->Message;
    EXPECT_EQ(TTestPartHandler::Updates, 2);
    EXPECT_EQ(RetryLines(Log), std::vector<std::string>{"Failed to update (1)"});
    TOwned<TTestPart> Row = Stored(X);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Name, "Entity");
    EXPECT_EQ(Row->Quantity, 3);
}

} // namespace
} // namespace ombrel::test
