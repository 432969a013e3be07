#pragma once
// One read transaction over the statements a request reads: they run in one transaction of the
// data connection instead of one each (Firebird starts and commits it once, not per statement).
// A connection already in a transaction is joined and left to its owner. It never changes an
// answer: a transaction that does not start leaves the reads to run as they would without it,
// and one that does not commit is rolled back, as nothing was written in it (the connection
// logs both failures).
//
// Ownership: borrows the connection, which outlives it. Threads: the connection's.

#include <ombrel/_jrv_DataSource_Abstract.h>

namespace ombrel {

class TReadTransaction {
public:
    explicit TReadTransaction(TDataConnection_Abstract& Connection);
    // Rolls back a transaction this started and did not commit (an exception passes, or the
    // commit failed); a failing rollback is logged.
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

    // Ends the transaction this started; nothing for a joined one.
    void Commit();

private:
    TDataConnection_Abstract& FConnection;
    bool FOwn;
};

} // namespace ombrel
