#pragma once
// The SQL implementation of a data connection over the connector model.
//
// TDataConnection_AbstractDB owns one database connection and the open transaction object
// (freed before the connection). It builds paged selects, inserts, updates and deletes from the
// registered adapters, binds parameters, keeps a nesting counter over one real transaction and
// turns database errors into the texts callers answer: raised as EDataAccessError by reads,
// deletes, statements and transaction calls, returned per entity in the outcomes of inserts and
// updates. One thread uses it at a time.

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/data/_Config.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>
#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel {

// The message a deadlock reaches results with (the request layer retries on it).
inline constexpr std::string_view cDeadlockMessage = "A deadlock occurred in the database.";
// The message of a write that waited LockWaitSeconds for a row another request held.
std::string LockWaitMessage(std::int32_t Seconds);
// The message transaction misuse raises.
inline constexpr std::string_view cTransactionErrorMessage = "Server transaction management error";

class TDataConnection_AbstractDB : public TDataConnection_Abstract {
public:
    // Takes the (connected) connection; no transaction, depth 0.
    explicit TDataConnection_AbstractDB(std::unique_ptr<TDatabaseServiceConnection> Connection);
    ~TDataConnection_AbstractDB() override;

    std::string GetBooleanFilter(std::string_view FieldName, bool Value) const override;
    void StartTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool IsInTransaction() const override { return FTransactionCount > 0; }
    TObjectPage GetObjects(std::string_view Filter, TClass EntityClass, std::span<const Variant> ParamValues,
                           std::span<const std::string> ParamNames, std::int32_t PageSize, std::int32_t Offset,
                           _JRV_ObjectList& List) override;
    TObjectPage GetObjects(std::string_view Filter, TClass EntityClass, std::int32_t PageSize, std::int32_t Offset,
                           _JRV_ObjectList& List) override;
    TObjectPage GetObjectsOf(const JRV_ObjectAdapter& Adapter, std::string_view Filter,
                             std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                             std::int32_t PageSize, std::int32_t Offset, _JRV_ObjectList& List) override;
    std::vector<TWriteOutcome> AddObjects(const TListItems<JRV_Object*>& List, bool StopOnError) override;
    std::vector<TWriteOutcome> UpdateObjects(const TListItems<JRV_Object*>& List, bool StopOnError) override;
    void DeleteObjects(const std::vector<std::string>& GUIDs, TClass EntityClass) override;

    // The paged select of Table (MySQL's form in the base). Condition is a checked filter and
    // OrderByStart where its ORDER BY begins (npos: none), as the filter checker found it.
    virtual std::string ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                                 std::size_t OrderByStart, std::int32_t Limit,
                                                 std::int32_t Offset) const;
    // A new record set on the connection, not yet prepared or opened; the caller owns it and
    // frees it before this data connection.
    virtual std::unique_ptr<TAnyDBRecordset> CreateRecordSet(std::string_view SQL, bool ForUpdate);
    virtual std::unique_ptr<TAnyDBTransaction> DoCreateTransaction();
    // The text a statement's failure answers: a deadlock gives the deadlock message, a lock wait
    // that passed its bound the lock-wait message, any other failure the database-error reference
    // of LogDatabaseError (the engine's text goes to the log only). Logged as
    // "<connection class>.<Operation>".
    virtual std::string HandleException(std::string_view Operation, const std::exception& E) const;
    // The same for an insert or update of Entity, except that a write meeting another row's unique
    // key answers "<Caption> already exists.".
    std::string HandleWriteException(std::string_view Operation, const JRV_Object& Entity,
                                     const std::exception& E) const;
    // Whether the exception means a deadlock: the server's own message, or the deadlock message
    // a transaction call of this connection raised.
    bool IsDeadlock(const std::exception& E) const;
    // A read record set for hand-written SQL; the caller owns it.
    virtual std::unique_ptr<TAnyDBRecordset> GetRecordSet(std::string_view SQL);
    // Runs a statement that returns no rows; a failure is logged and raises EDataAccessError with
    // the engine's text.
    void ExecuteStatement(std::string_view SQL);

    TDatabaseServiceConnection& Connection() const { return *FConnection; }

protected:
    // Fragments of the server's messages that mean a write lost to a concurrent one and may be
    // tried again (a deadlock, a lock or update conflict); empty: none recognised.
    virtual std::span<const std::string_view> DeadlockMarkers() const { return {}; }
    // Fragments of the server's messages that mean a lock wait passed the transaction's bound.
    virtual std::span<const std::string_view> LockTimeoutMarkers() const { return {}; }
    // Fragments of the server's messages that mean a write met another row's unique key.
    virtual std::span<const std::string_view> DuplicateKeyMarkers() const { return {}; }
    // A select taking the row of Table whose GUID is :pGUID for the open transaction, waiting for
    // its holder, so that the update after it meets no concurrent write; empty when the update
    // itself waits for the row and then changes its latest version.
    virtual std::string LockRowStatement(std::string_view /*TableName*/) const { return {}; }
    // The bound of each lock wait of the transaction (LockWaitSeconds, read as it started).
    std::int32_t TransactionLockWaitSeconds() const { return FLockWaitSeconds; }
    // A column name as inserts and updates write it (bare in the base).
    virtual std::string ColumnSQLName(std::string_view Column) const;

    std::unique_ptr<TDatabaseServiceConnection> FConnection;
    std::unique_ptr<TAnyDBTransaction> FTransaction;
    std::int32_t FTransactionCount = 0;
    bool FTransactionRolledback = false;

private:
    bool IsLockTimeout(const std::exception& E) const;
    // Takes the row's turn among this process's writers, then runs LockRowStatement for it in the
    // open transaction. A wait that reached its bound raises EDataAccessError with the lock-wait
    // message; other failures are raised as they are.
    void LockRow(const std::string& TableName, const std::string& GUID);
    // Ends the row turns of the transaction that ended.
    void GiveRowTurns();

    // One insert or update of Entity; a failure is the outcome's message, never raised.
    TWriteOutcome AddObject(const JRV_ObjectAdapter& Adapter, JRV_Object& Entity);
    TWriteOutcome UpdateObject(const JRV_ObjectAdapter& Adapter, JRV_Object& Entity);
    // One insert or update per entity of List, one outcome each (AddObjects, UpdateObjects).
    std::vector<TWriteOutcome> WriteObjects(const TListItems<JRV_Object*>& List, bool StopOnError, bool IsInsert);
    [[noreturn]] void TransactionError(std::string_view LogText) const;
    std::int32_t FLockWaitSeconds = cDefaultLockWaitSeconds;
    // The rows whose turn the open transaction holds (RowTurns keys).
    std::vector<std::string> FRowTurns;
    // Runs a call into the server's transaction; a failure leaves as an EDataAccessError whose text
    // is what HandleException gives (the deadlock message or the database-error reference).
    template <class TCall>
    void TransactionCall(std::string_view Operation, TCall Call);
};

} // namespace ombrel
