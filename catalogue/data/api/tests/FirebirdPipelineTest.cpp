// The request pipeline on embedded Firebird (a database file in a temporary folder): a writer
// waiting for a row shows in the monitoring tables as its locking select or its update running.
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
            std::unique_ptr<TAnyDBRecordset> Rows = DB.GetRecordSet(
                "select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID <> "
                "CURRENT_CONNECTION and MON$SQL_TEXT containing 'TEST_PART' and (MON$SQL_TEXT containing 'update' or "
                "MON$SQL_TEXT containing 'with lock')");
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

} // namespace ombrel::test
