#pragma once
// One transaction level on a data connection, begun by the constructor. Commit ends it; every
// other way out of its owner's code (a return, an exception, a commit that failed) rolls it
// back, so no transaction stays open on the connection or its pooled attachment. Lives on the
// stack of the one thread that uses the connection.

#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel {

class TTransactionScope {
public:
    explicit TTransactionScope(TDataConnection_Abstract& Connection);
    // Rolls back a level not committed; a failing rollback is logged, never raised.
    ~TTransactionScope();
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    // Commits the level; when the commit raises, the level stays for the destructor to roll back.
    void Commit();
    // Rolls the level back now; its failure is raised.
    void Rollback();

private:
    TDataConnection_Abstract& FConnection;
    bool FOpen = true;
};

} // namespace ombrel
