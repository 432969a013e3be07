#pragma once
// A transaction on one connection. Isolation, LockWait and ReadOnly are read when it starts:
// tiConcurrency is a snapshot, tiConsistency a table-stability snapshot, tiCommitted read
// committed with record versions; without LockWait a lock conflict fails at once, with it a
// statement waits for the row's holder, at most LockTimeout seconds when that is above 0; a
// read-only transaction refuses writes, and read committed it ends without a write to the database.
// Statements start it when they need it. Destroying or detaching rolls back an active
// transaction. A transaction that ran DDL tells the kept statements when it ends. Once its
// connection's link is lost it makes no client call: a commit raises, a rollback and the
// destructor only let go of the handle (the server ends the transaction with the link).
// Registered with its session while it lives; one thread uses it at a time.

#include <ibase.h>

namespace ombrel {

class TIB_Connection;
class TIB_Session;

enum TIB_Isolation { tiConcurrency, tiConsistency, tiCommitted };

class TIB_Transaction {
public:
    explicit TIB_Transaction(TIB_Session& Session);
    ~TIB_Transaction();
    TIB_Transaction(const TIB_Transaction&) = delete;
    TIB_Transaction& operator=(const TIB_Transaction&) = delete;

    TIB_Isolation Isolation = tiConcurrency;
    bool LockWait = false;
    int LockTimeout = 0;
    bool ReadOnly = false;

    TIB_Connection* Connection() const { return FConnection; }
    // Attaching to another connection rolls back an active transaction first.
    void SetConnection(TIB_Connection* Connection);

    bool InTransaction() const { return FHandle != 0; }
    void StartTransaction();
    void Commit();
    void Rollback();
    // Commit or roll back keeping the transaction (and the cursors open on it) alive.
    void CommitRetaining();
    void RollbackRetaining();
    isc_tr_handle* Handle() { return &FHandle; }

    // Cursors open on this transaction; an automatic commit keeps them open (retaining).
    int OpenCursors = 0;

    // A DDL statement runs in this transaction: the kept statements are released and none is
    // kept until the transaction ends.
    void NoteSchemaChange();

private:
    void EndSchemaChange();
    bool LinkLost() const;
    // Lets go of the handle without a client call.
    void Forget();
    // Raises the error of a call that was to end the transaction (Forget when the link is lost).
    void CheckEnd(const ISC_STATUS* Status);

    TIB_Session& FSession;
    TIB_Connection* FConnection = nullptr;
    isc_tr_handle FHandle = 0;
    bool FSchemaChange = false;
};

} // namespace ombrel
