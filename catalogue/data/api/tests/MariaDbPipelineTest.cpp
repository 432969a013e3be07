// The request pipeline on the MariaDB server of scripts/services (a database per test), and a
// real deadlock: an outside session locks row X, the entity's transaction writes its own row Y
// and then, as a child write, row X, where it waits; the outside session, which has written
// more rows, then writes Y. InnoDB rolls back the smaller transaction, the entity's. Outside a
// transaction the entity is tried again and succeeds; inside one it fails at once.
#include <gtest/gtest.h>

#include <thread>

#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "DatabasePipeline.h"
#include "PipelineChecks.h"
#include "MariaDbServer.h"
#include "TestAdapters.h"
#include "TestEntities.h"
#include "TestHandlers.h"

namespace ombrel::test {

namespace {

class TMariaDbBackend : public TDatabaseBackend {
public:
    std::unique_ptr<TDataSource_Abstract> MakeDataSource(std::string& Why) override {
        FServer = TMariaDbServer::Create(Why);
        if (!FServer)
            return nullptr;
        auto Source = std::make_unique<TDataSource_MySql>();
        Source->Connector().DBLocation = FServer->Location();
        Source->Connector().DBUserID = FServer->User();
        Source->Connector().DBPassword = FServer->Password();
        Source->Connector().DBName = FServer->Database();
        FServer->Run(TestFamilyTable("varchar", "datetime(3)") + " engine=InnoDB");
        FServer->Run(TestPartTable("varchar", "datetime(3)") + " engine=InnoDB");
        return Source;
    }

    // InnoDB's own report: a row lock of a table of this database that a transaction waits for.
    // (information_schema.INNODB_TRX does not list every waiting transaction.)
    int LockWaits(TDataSource_Abstract& Source) override {
        std::unique_ptr<TDataConnection_Abstract> Connection = Source.CreateConnection();
        std::unique_ptr<TAnyDBRecordset> Rows =
            dynamic_cast<TDataConnection_AbstractDB&>(*Connection).GetRecordSet("show engine innodb status");
        Rows->Open();
        const std::string Status = Rows->FieldByName("Status").GetProperty_AsString();
        const std::string Table = "`" + FServer->Database() + "`.`TEST_PART`";
        int Count = 0;
        for (std::size_t Start = 0, End; Start < Status.size(); Start = End + 1) {
            End = Status.find('\n', Start);
            if (End == std::string::npos)
                End = Status.size();
            const std::string_view Line(Status.data() + Start, End - Start);
            if (Line.find(Table) != std::string_view::npos && Line.ends_with(" waiting"))
                ++Count;
        }
        return Count;
    }

private:
    std::unique_ptr<TMariaDbServer> FServer;
};

} // namespace

std::unique_ptr<TDatabaseBackend> MakeDatabaseBackend() { return std::make_unique<TMariaDbBackend>(); }

namespace {

const std::string X = "0000000A-0000-4000-8000-00000000000A";
const std::string Y = "0000000B-0000-4000-8000-00000000000B";

class MariaDbDeadlock : public DatabasePipeline {
protected:
    void SetUp() override {
        DatabasePipeline::SetUp();
        if (IsSkipped())
            return;
        // The child write of every update of a part: row X, through the data connection.
        TTestPartHandler::OnCommitChildren = [](TActionRequest& Request, JRV_Object&, TActionKind) {
            _JRV_ObjectList Children(JRV_Object::StaticClass());
            Children.Add(Part(X, "Child of Y"));
            const TWriteOutcome Written = Request.Connection().UpdateObjects(Children, true).at(0);
            if (!Written.Success)
                throw EActionFailed(Written.Message);
        };
        std::unique_ptr<TDataConnection_Abstract> Setup = Source->CreateConnection();
        for (const std::string& GUID : {X, Y})
            Execute(*Setup,
                    "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('" + GUID + "', 'R', 'Start', 0)");
        for (int i = 0; i < 5; ++i)
            Execute(*Setup, "insert into TEST_PART (GUID, HRID, Name, Quantity) values ('EXTRA-" + std::to_string(i) +
                                "', 'E', 'Extra', 0)");
    }

    // Runs the update of Y on its own thread (inside an outer transaction when asked) while an
    // outside session makes the deadlock; the batch result, and the outer commit's error.
    void RunDeadlock(bool InOuterTransaction, JRV_EditResultList& Result, std::string& OuterCommitError) {
        std::unique_ptr<TDataConnection_Abstract> Outside = Source->CreateConnection();
        Outside->StartTransaction();
        Execute(*Outside, "update TEST_PART set Name = 'Outside' where GUID = '" + X + "'");
        Execute(*Outside, "update TEST_PART set Quantity = 1 where GUID like 'EXTRA-%'");

        std::thread Writer([&] {
            TOwned<TActionRequest> Own = NewRequest();
            if (InOuterTransaction)
                Own->Connection().StartTransaction();
            _TTestPartList Parts(TTestPart::StaticClass());
            Parts.Add(Part(Y, "Entity"));
            UpdateImplementation(TTestPart::StaticClass(), *Own, Parts, Result);
            if (InOuterTransaction) {
                try {
                    Own->Connection().CommitTransaction();
                } catch (const std::exception& E) {
                    OuterCommitError = E.what();
                }
                Own->Connection().RollbackTransaction();
                EXPECT_FALSE(Own->Connection().IsInTransaction());
            }
        });
        WaitForLockWait();
        // Closes the cycle: InnoDB rolls the entity's transaction back, so this one goes on.
        Execute(*Outside, "update TEST_PART set Name = 'Outside' where GUID = '" + Y + "'");
        Outside->CommitTransaction();
        Writer.join();
    }

    std::string NameOf(const std::string& GUID) {
        TOwned<TTestPart> Row = Stored(GUID);
        return Row ? Row->Name : "<none>";
    }
};

TEST_F(MariaDbDeadlock, OutsideATransactionTheSecondAttemptSucceeds) {
    TLogCapture Log;
    JRV_EditResultList Result;
    std::string Unused;
    RunDeadlock(false, Result, Unused);
    ASSERT_EQ(Result.Results->Count(), 1);
    EXPECT_TRUE(Result.Success) << Result.Results->GetItems(0)->Message;
    EXPECT_EQ(TTestPartHandler::Updates, 2);
    EXPECT_EQ(RetryLines(Log), std::vector<std::string>{"Failed to update (1)"});
    EXPECT_EQ(NameOf(Y), "Entity");
    EXPECT_EQ(NameOf(X), "Child of Y");
}

TEST_F(MariaDbDeadlock, InsideAnOuterTransactionTheEntityFailsAtOnce) {
    TLogCapture Log;
    JRV_EditResultList Result;
    std::string OuterCommitError;
    RunDeadlock(true, Result, OuterCommitError);
    ASSERT_EQ(Result.Results->Count(), 1);
    EXPECT_FALSE(Result.Success);
    EXPECT_EQ(Result.Results->GetItems(0)->Message, "A deadlock occurred in the database.");
    EXPECT_EQ(TTestPartHandler::Updates, 1);
    EXPECT_TRUE(RetryLines(Log).empty());
    EXPECT_EQ(OuterCommitError, "Server transaction management error");
    EXPECT_EQ(NameOf(Y), "Outside");
    EXPECT_EQ(NameOf(X), "Outside");
}

} // namespace
} // namespace ombrel::test
