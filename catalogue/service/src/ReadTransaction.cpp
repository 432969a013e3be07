#include <ombrel/ReadTransaction.h>

#include <ombrel/_jrv_Utilities.h>

namespace ombrel {

TReadTransaction::TReadTransaction(TDataConnection_Abstract& Connection)
    : FConnection(Connection), FOwn(!Connection.IsInTransaction()) {
    if (!FOwn)
        return;
    try {
        FConnection.StartTransaction();
    } catch (const std::exception&) {
        // Logged by the connection; the reads then run as they would without it.
        FOwn = false;
    }
}

TReadTransaction::~TReadTransaction() {
    if (!FOwn)
        return;
    try {
        FConnection.RollbackTransaction();
    } catch (const std::exception& E) {
        LogException("TReadTransaction", E);
    }
}

void TReadTransaction::Commit() {
    if (!FOwn)
        return;
    try {
        FConnection.CommitTransaction();
        FOwn = false;
    } catch (const std::exception&) {
        // Logged by the connection; what was read stands, and the destructor rolls back.
    }
}

} // namespace ombrel
