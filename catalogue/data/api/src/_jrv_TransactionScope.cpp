/*
 * Ties a transaction to a C++ scope: the constructor starts it, and the destructor rolls it back
 * unless Commit or Rollback came first.
 */
#include <ombrel/api/_jrv_TransactionScope.h>

#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

TTransactionScope::TTransactionScope(TDataConnection_Abstract& Connection) : FConnection(Connection) {
    FConnection.StartTransaction();
}

TTransactionScope::~TTransactionScope() {
    if (!FOpen)
        return;
    try {
        FConnection.RollbackTransaction();
    } catch (const std::exception& E) {
        LogException("TTransactionScope.Rollback", E);
    }
}

void TTransactionScope::Commit() {
    FConnection.CommitTransaction();
    // Cleared only after the commit succeeded, so a failed commit is still rolled back by the
    // destructor.
    FOpen = false;
}

void TTransactionScope::Rollback() {
    // Cleared first, so that a failing rollback is not tried again by the destructor.
    FOpen = false;
    FConnection.RollbackTransaction();
}

} // namespace ombrel
