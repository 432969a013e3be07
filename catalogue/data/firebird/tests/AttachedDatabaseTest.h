#pragma once
// A test with a new embedded database and one connection attached to it as SYSDBA, with Exec
// for statements without rows; the statement tests share it.

#include <string>

#include "FirebirdTestSupport.h"
#include "IBOConnection.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

namespace ombrel::test {

class AttachedDatabaseTest : public EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        Connection.DatabaseName = Database();
        Connection.UserName = "SYSDBA";
        Connection.Connect();
    }
    void TearDown() override {
        Connection.Disconnect();
        EmbeddedDatabaseTest::TearDown();
    }
    // Runs SQL in Transaction, or in one of its own when null.
    void Exec(const std::string& SQL, TIB_Transaction* Transaction = nullptr) {
        TIB_DSQL S(Session);
        S.SetConnection(&Connection);
        S.SetTransaction(Transaction);
        S.SetSQL(SQL);
        S.Execute();
    }

    TIB_Session Session;
    TIB_Connection Connection{Session};
};

} // namespace ombrel::test
