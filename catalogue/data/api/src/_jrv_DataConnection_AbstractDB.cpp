// The SQL data connection: paged selects, inserts, updates and deletes by GUID through the
// registered adapters, nested transactions over one real transaction, errors as messages.
#include <ombrel/api/_jrv_DataConnection_AbstractDB.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/SqlFilter.h>
#include <ombrel/api/_jrv_RowTurns.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace {

// Reads and writes entities through SQL built from each adapter's table and column names, with
// values normally bound as parameters. A select takes the limit out of the caller's filter, checks
// the filter against the entity's columns, binds its literals and turns each row into an entity.
// Inserts and updates answer one outcome per entity, while selects and deletes raise
// EDataAccessError. Nested transactions only count their depth: the outermost start, commit and
// rollback reach the server. An update inside a transaction may first take a turn for its row and
// lock it; turns are kept until the transaction ends.
std::string_view ConnectionClassName(TDatabaseKind Kind) {
    switch (Kind) {
    case TDatabaseKind::dkMySQL:
        return "TDataConnection_MySql";
    case TDatabaseKind::dkFirebird:
        return "TDataConnection_Firebird";
    case TDatabaseKind::dkOracle:
        return "TDataConnection_Oracle";
    case TDatabaseKind::dkMSSQL:
        return "TDataConnection_MSSQL";
    }
    return "TDataConnection_AbstractDB";
}

// 36 characters, "-" at positions 9, 14, 19 and 24, upper-case hexadecimal digits elsewhere.
bool IsObjectGUID(std::string_view Text) {
    // The length is tested first, so the loop below meets the four separators at fixed places.
    if (Text.size() != 36)
        return false;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        // These are zero-based indexes: 8, 13, 18 and 23 are the 9th, 14th, 19th and 24th
        // characters.
        if (I == 8 || I == 13 || I == 18 || I == 23) {
            if (C != '-')
                return false;
        } else if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'))) {
            // Lower-case digits are refused too: a GUID with "a" in place of "A" does not pass.
            return false;
        }
    }
    return true;
}

// A filter parameter by the value's kind.
void BindVariant(TAnyDBParameter& Param, const Variant& Value) {
    switch (Value.Kind()) {
    case TVariantKind::vkSmallInt:
    case TVariantKind::vkInteger:
    case TVariantKind::vkShortInt:
    case TVariantKind::vkByte:
    case TVariantKind::vkWord:
    case TVariantKind::vkLongWord:
        Param.SetProperty_AsInteger(static_cast<std::int32_t>(Value.AsInt64()));
        break;
    case TVariantKind::vkSingle:
    case TVariantKind::vkDouble:
        Param.SetProperty_AsFloat(Value.AsDouble());
        break;
    case TVariantKind::vkCurrency:
        Param.SetProperty_AsCurrency(Value.AsCurrency());
        break;
    case TVariantKind::vkDate:
        Param.SetProperty_AsDateTime(Value.AsDateTime());
        break;
    case TVariantKind::vkOleStr:
        Param.SetProperty_AsString(Value.AsString());
        break;
    case TVariantKind::vkBoolean:
        Param.SetProperty_AsBoolean(Value.AsBoolean());
        break;
    default:
        // A kind without a typed setter above is handed over as the whole variant, so the
        // parameter itself settles its type.
        Param.SetProperty_Value(Value);
        break;
    }
}

// The columns a filter may name for an entity class: its published fields and its adapter's
// columns, and which of them hold text and which a date and time.
struct TFilterColumns {
    std::vector<std::string> Columns;
    // Filled from the published fields only; a column that the adapter alone adds is listed in
    // Columns without a kind.
    std::vector<std::string> TextColumns;
    std::vector<std::string> DateTimeColumns;
};

// An entity class's filter columns, made on its first filter and kept: classes and their adapters
// live as long as the program, and making them takes a probe entity and a walk of every field.
const TFilterColumns& FilterColumns(TClass EntityClass, const JRV_ObjectAdapter& Adapter) {
    static std::mutex Lock;
    // The adapter is part of the key because GetObjectsOf takes an adapter directly, and two
    // adapters of one class may store different columns.
    static std::map<std::pair<TClass, const JRV_ObjectAdapter*>, TFilterColumns> Made;
    // The lock is held through the making too, so two first filters of a class do not both build
    // the entry.
    const std::lock_guard Guard(Lock);
    const auto Key = std::make_pair(EntityClass, &Adapter);
    if (const auto Kept = Made.find(Key); Kept != Made.end())
        return Kept->second;
    TFilterColumns Columns;
    ForEachPublishedField(EntityClass, [&](const TFieldInfo& F) {
        Columns.Columns.emplace_back(F.Name);
        if (F.Kind == TFieldKind::fkString)
            Columns.TextColumns.emplace_back(F.Name);
        else if (F.Kind == TFieldKind::fkDateTime || F.Kind == TFieldKind::fkDate || F.Kind == TFieldKind::fkTime)
            Columns.DateTimeColumns.emplace_back(F.Name);
    });
    // The adapter's columns of an entity of the class: also those stored but never published.
    std::vector<std::string> Parameters;
    // The adapter lists columns for an entity, not for a class, so an empty one is made just to
    // ask; the parameter names it returns are dropped.
    TOwned<JRV_Object> Probe = CreateAs<JRV_Object>(EntityClass);
    Adapter.GetFieldsAndParameters(Probe.get(), Columns.Columns, true, Parameters);
    // The reference stays valid after the lock is released: a std::map does not move its entries
    // when others are added, and none is erased here.
    return Made.emplace(Key, std::move(Columns)).first->second;
}

// What a caller's filter may name: the entity's filter columns, the call's parameters, in the
// connector's identifier quotes.
TSqlFilterRules FilterRules(const TDatabaseServiceConnector& Connector, TClass EntityClass,
                            const JRV_ObjectAdapter& Adapter, std::span<const std::string> ParamNames) {
    TSqlFilterRules Rules;
    const TFilterColumns& Columns = FilterColumns(EntityClass, Adapter);
    Rules.Columns = Columns.Columns;
    Rules.TextColumns = Columns.TextColumns;
    Rules.DateTimeColumns = Columns.DateTimeColumns;
    Rules.Parameters.assign(ParamNames.begin(), ParamNames.end());
    // Only the first character of the connector's quote is used, and '\0' stands for a connector
    // without one.
    Rules.IdentifierLeftQuote = Connector.DBIdentifierLeftQuote.empty() ? '\0' : Connector.DBIdentifierLeftQuote[0];
    Rules.IdentifierRightQuote = Connector.DBIdentifierRightQuote.empty() ? '\0' : Connector.DBIdentifierRightQuote[0];
    return Rules;
}

// Where the ORDER BY of the bound filter begins (npos: none). An ORDER BY names columns only, so
// every literal lies before it, and the text after the last literal is bound as it is: the
// ORDER BY keeps its distance from the end.
std::size_t BoundOrderByStart(std::string_view Filter, const TSqlFilterCheck& Check, const TBoundSqlFilter& Bound) {
    if (Check.OrderByStart == std::string_view::npos)
        return std::string_view::npos;
    // For example, with a 40-character filter whose ORDER BY starts at 25, 15 characters remain
    // from there to the end. If binding makes the text 44 long, the ORDER BY starts at 44 - 15 =
    // 29.
    return Bound.Text.size() - (Filter.size() - Check.OrderByStart);
}

// How much earlier than its bound the engine may end a lock wait: it counts whole seconds.
constexpr std::int64_t cLockWaitSlackMilliseconds = 1000;

// A plain, case-sensitive search for any marker within the message. An empty list of markers
// matches nothing.
bool HoldsAny(std::string_view Message, std::span<const std::string_view> Markers) {
    return std::any_of(Markers.begin(), Markers.end(),
                       [&](std::string_view Marker) { return Message.find(Marker) != std::string_view::npos; });
}

} // namespace

std::string LockWaitMessage(std::int32_t Seconds) {
    return "Waited " + std::to_string(Seconds) + " s for data another request is changing; try again later.";
}

TDataConnection_AbstractDB::TDataConnection_AbstractDB(std::unique_ptr<TDatabaseServiceConnection> Connection)
    : FConnection(std::move(Connection)) {}

TDataConnection_AbstractDB::~TDataConnection_AbstractDB() {
    // The transaction object keeps a plain pointer to the connection: it goes first.
    FTransaction.reset();
    FConnection.reset();
    // A connection dropped in the middle of a transaction may still hold turns; without this,
    // other writers of those rows would wait for them until their time ran out.
    GiveRowTurns();
}

std::string TDataConnection_AbstractDB::GetBooleanFilter(std::string_view FieldName, bool Value) const {
    return std::string(FieldName) + " = " + EnquoteString(AdapterBooleanToString(Value));
}

// The log gets the exact misuse, while the caller gets one fixed message. It does not return, so
// the callers need no branch after it.
void TDataConnection_AbstractDB::TransactionError(std::string_view LogText) const {
    LogMessage(LogText);
    throw Exception(std::string(cTransactionErrorMessage));
}

template <class TCall>
void TDataConnection_AbstractDB::TransactionCall(std::string_view Operation, TCall Call) {
    try {
        Call();
    } catch (const EDbcUnreachable&) {
        // This handler must stand before the general one, which would otherwise turn the lost
        // server into an EDataAccessError.
        throw; // answered as it is: the database's going is logged where it is found
    } catch (const std::exception& E) {
        throw EDataAccessError(HandleException(Operation, E));
    }
}

// Only the outermost call opens a server transaction; a nested one just raises the depth. After a
// nested rollback no further start is accepted until the outermost level has rolled back.
void TDataConnection_AbstractDB::StartTransaction() {
    if (FTransactionRolledback)
        TransactionError(
            "TRANSACTION ERROR: Started a transaction after rollback. Nested transactions are not supported.");
    if (FTransactionCount == 0) {
        FTransaction.reset();
        FTransactionRolledback = false;
        // Read once per outermost transaction, so that the wait for a turn, the test for a lock
        // wait that ran out and the message to the caller all use the same number of seconds.
        FLockWaitSeconds = LockWaitSeconds();
        TransactionCall("StartTransaction", [this] {
            FTransaction = DoCreateTransaction();
            if (!FTransaction)
                throw Exception("The connection makes no transactions");
            FTransaction->StartTransaction();
        });
    }
    // Counted only after the server has started the transaction: when the start raises, the depth
    // stays 0 and the next call begins afresh.
    ++FTransactionCount;
}

// Inner commits only lower the depth. With two starts, the first commit takes the depth from 2 to
// 1 and the second one commits on the server.
void TDataConnection_AbstractDB::CommitTransaction() {
    if (!FTransaction || FTransactionCount == 0)
        TransactionError("TRANSACTION ERROR: Committed a transaction that was not started.");
    if (FTransactionRolledback)
        TransactionError(
            "TRANSACTION ERROR: Committed a transaction after rollback. Nested transactions are not supported.");
    if (FTransactionCount == 1) {
        // When the server refuses the commit, the exception leaves before anything below runs. The
        // transaction, the depth of 1 and the row turns all remain, so RollbackTransaction can
        // still undo the work.
        TransactionCall("CommitTransaction", [this] { FTransaction->Commit(); });
        FTransaction.reset();
        FTransactionRolledback = false;
        // Given only after the server's commit, so that the next writer in turn finds the row lock
        // released and the new values in place.
        GiveRowTurns();
    }
    --FTransactionCount;
}

void TDataConnection_AbstractDB::RollbackTransaction() {
    // Rolling back with nothing open is no error, unlike committing, so cleanup code may call this
    // without knowing whether a start succeeded.
    if (!FTransaction || FTransactionCount == 0)
        return;
    --FTransactionCount;
    if (FTransactionCount > 0) {
        // An inner rollback cannot undo its part alone, so it marks the whole transaction. From
        // then on CommitTransaction and StartTransaction raise, and only the outermost rollback
        // reaches the server and clears the mark.
        FTransactionRolledback = true;
        return;
    }
    // The depth and the transaction are gone even when the server's rollback fails.
    std::unique_ptr<TAnyDBTransaction> Transaction = std::move(FTransaction);
    FTransactionRolledback = false;
    // The turns end after the server's rollback, failed or not, so that the next writer finds the
    // row free.
    struct TGive {
        TDataConnection_AbstractDB& Connection;
        ~TGive() { Connection.GiveRowTurns(); }
    } Give{*this};
    // Give is destroyed after this call, whether it returns or raises, and that is when the turns
    // are handed on.
    TransactionCall("RollbackTransaction", [&Transaction] { Transaction->RollBack(); });
}

// Builds the "limit offset, count" form; the unnamed argument, the start of the ORDER BY, is not
// needed for it. Table T with condition "A = :p", limit 10 and offset 20 gives "select * from T
// where A = :p limit 20, 10;".
std::string TDataConnection_AbstractDB::ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                                                 std::size_t, std::int32_t Limit,
                                                                 std::int32_t Offset) const {
    std::string SQL = "select * from " + std::string(TableName);
    if (!Condition.empty()) {
        // A condition that is only an ordering, such as "order by Name", follows the table name
        // directly, since "where order by" would not parse.
        if (FilterContainsCondition(Condition))
            SQL += " where";
        SQL += " " + std::string(Condition);
    }
    // A limit of 0 or less means no bound: the clause is left out, and the offset with it.
    if (Limit > 0)
        SQL += " limit " + std::to_string(Offset) + ", " + std::to_string(Limit);
    return SQL + ";";
}

// ForUpdate is true for the statements that change data and false for selects, including the one
// that locks a row. A missing record set becomes an exception here, so callers need not test the
// result.
std::unique_ptr<TAnyDBRecordset> TDataConnection_AbstractDB::CreateRecordSet(std::string_view SQL, bool ForUpdate) {
    std::unique_ptr<TAnyDBRecordset> Result = FConnection->CreateDBRecordset(SQL, "", ForUpdate, nullptr);
    if (!Result)
        throw Exception("The connection makes no record sets");
    return Result;
}

std::unique_ptr<TAnyDBTransaction> TDataConnection_AbstractDB::DoCreateTransaction() {
    return FConnection->CreateDBTransaction();
}

void TDataConnection_AbstractDB::GiveRowTurns() {
    for (const std::string& Turn : FRowTurns)
        RowTurns().Give(Turn);
    // The list is emptied so that the next transaction takes its turns anew instead of believing
    // it still holds them.
    FRowTurns.clear();
}

bool TDataConnection_AbstractDB::IsLockTimeout(const std::exception& E) const {
    return HoldsAny(E.what(), LockTimeoutMarkers());
}

bool TDataConnection_AbstractDB::IsDeadlock(const std::exception& E) const {
    const std::string_view Message = E.what();
    // A lock timeout is excluded first because an engine's text may carry markers of both. The
    // fixed deadlock message counts as well, so an error already worded by HandleException is
    // still recognised.
    return !IsLockTimeout(E) &&
           (HoldsAny(Message, DeadlockMarkers()) || Message.find(cDeadlockMessage) != std::string_view::npos);
}

// Logs the error under the class and operation, as in "TDataConnection_MySql.GetObjects", and
// returns the text for the caller. Callers raise it or put it in an outcome; nothing is thrown
// from here on purpose.
std::string TDataConnection_AbstractDB::HandleException(std::string_view Operation, const std::exception& E) const {
    const std::string Info = std::string(ConnectionClassName(DatabaseKind())) + "." + std::string(Operation);
    if (IsLockTimeout(E)) {
        LogException(Info, E);
        return LockWaitMessage(FLockWaitSeconds);
    }
    if (IsDeadlock(E)) {
        LogException(Info, E);
        return std::string(cDeadlockMessage);
    }
    return LogDatabaseError(Info, E);
}

std::string TDataConnection_AbstractDB::HandleWriteException(std::string_view Operation, const JRV_Object& Entity,
                                                             const std::exception& E) const {
    // Keys the rule made equal meet in the unique index: the caller is told of the key, which
    // holds nothing for the log.
    if (HoldsAny(E.what(), DuplicateKeyMarkers()))
        return Entity.Caption() + " already exists.";
    return HandleException(Operation, E);
}

// The record set comes back unopened: the caller opens it and owns it.
std::unique_ptr<TAnyDBRecordset> TDataConnection_AbstractDB::GetRecordSet(std::string_view SQL) {
    return CreateRecordSet(SQL, false);
}

// AddObject and UpdateObject pass each column name through here before writing it into a
// statement; this form leaves the name unquoted.
std::string TDataConnection_AbstractDB::ColumnSQLName(std::string_view Column) const { return std::string(Column); }

void TDataConnection_AbstractDB::ExecuteStatement(std::string_view SQL) {
    try {
        std::unique_ptr<TAnyDBRecordset> Statement = CreateRecordSet(SQL, true);
        Statement->Execute();
    } catch (const std::exception& E) {
        LogException(std::string(ConnectionClassName(DatabaseKind())) + ".ExecuteStatement", E);
        // The engine's own text is passed on rather than the wording of HandleException, so
        // whoever runs a script sees why its statement failed.
        throw EDataAccessError(E.what());
    }
}

TObjectPage TDataConnection_AbstractDB::GetObjects(std::string_view Filter, TClass EntityClass,
                                                   std::span<const Variant> ParamValues,
                                                   std::span<const std::string> ParamNames, std::int32_t PageSize,
                                                   std::int32_t Offset, _JRV_ObjectList& List) {
    // The adapter is dereferenced at once, so the class must have one registered.
    return GetObjectsOf(*GetAdapterManager().GetAdapterByClass(EntityClass), Filter, ParamValues, ParamNames, PageSize,
                        Offset, List);
}

TObjectPage TDataConnection_AbstractDB::GetObjectsOf(const JRV_ObjectAdapter& Adapter, std::string_view Filter,
                                                     std::span<const Variant> ParamValues,
                                                     std::span<const std::string> ParamNames, std::int32_t PageSize,
                                                     std::int32_t Offset, _JRV_ObjectList& List) {
    // A negative offset reads from the first row; the arithmetic on the filter's limit and the
    // cursor below relies on an offset of at least 0.
    if (Offset < 0)
        Offset = 0;
    const TClass EntityClass = Adapter.GetAPIClass();
    TObjectPage Page;
    try {
        std::string Condition(Filter == NilString ? std::string_view() : Filter);
        std::int32_t FilterLimit = 0;
        // The limit leaves the text before the check and comes back as a number, because it has to
        // be combined with the page's own limit.
        ParseFilter(Condition, FilterLimit);
        const TDatabaseServiceConnector& Connector = FConnection->GetProperty_ServiceConnector();
        const TSqlFilterCheck Check =
            CheckSqlFilter(Condition, FilterRules(Connector, EntityClass, Adapter, ParamNames));
        if (!Check.Accepted)
            throw EDataAccessError("Invalid filter. " + Check.Reason);
        // The literals reach the database as parameters, never as statement text.
        const TBoundSqlFilter Bound =
            BindSqlFilterLiterals(Condition, Check, Adapter.GetTableName(), FilterLiteralForm(Connector));
        std::int32_t Limit = PageSize;
        if (FilterLimit >= 1) {
            const std::int32_t Rest = FilterLimit - Offset;
            if (Rest <= 0)
                return Page; // the filter's rows all lie before this page
            // With a filter limit of 25, a page size of 10 and an offset of 20, Rest is 5 and only
            // 5 rows are asked for. Without a page size, the page is all that remains of the
            // filter's rows.
            Limit = PageSize > 0 ? std::min(PageSize, Rest) : Rest;
        }
        std::unique_ptr<TAnyDBRecordset> RecordSet =
            CreateRecordSet(ConstructSelectStatement(Adapter.GetTableName(), Bound.Text,
                                                     BoundOrderByStart(Condition, Check, Bound), Limit, Offset),
                            false);
        // Each row becomes an entity and is not read again.
        RecordSet->SetProperty_Unidirectional(true);
        RecordSet->Prepare();
        // Values and names pair up by position; a surplus on either side is ignored. Binding comes
        // after Prepare and before Open, which runs the select.
        for (std::size_t I = 0; I < ParamValues.size() && I < ParamNames.size(); ++I)
            BindVariant(RecordSet->ParamByName(ParamNames[I]), ParamValues[I]);
        BindSqlFilterParameters(Bound, *RecordSet);
        RecordSet->Open();
        std::int32_t Rows = 0;
        // One reader serves all the rows, so NextRow must be called for each row before the
        // adapter imports from it.
        TRowFields Row(*RecordSet);
        while (!RecordSet->EOF_()) {
            TOwned<JRV_Object> Entity = CreateAs<JRV_Object>(EntityClass);
            Row.NextRow();
            Adapter.ImportFromRow(Entity.get(), Row);
            List.Add(std::move(Entity));
            ++Rows;
            RecordSet->Next();
        }
        // A full page is taken as a sign of more rows, without a count. When the rows end exactly
        // there, the next page simply comes back empty.
        if (PageSize > 0 && Rows == PageSize) {
            Page.MoreDataAvailable = true;
            // The cursor is the offset of the next page: size 50 at offset 100 gives "150". The
            // sum is made in 64 bits, so it cannot overflow for large offsets.
            Page.OutputCursor = std::to_string(static_cast<std::int64_t>(PageSize) + Offset);
        }
    } catch (const EDataAccessError&) {
        // Such an error, like the refused filter above, is already worded for the caller and is
        // neither logged nor reworded.
        throw;
    } catch (const std::exception& E) {
        throw EDataAccessError(HandleException("GetObjects", E));
    }
    return Page;
}

TObjectPage TDataConnection_AbstractDB::GetObjects(std::string_view Filter, TClass EntityClass, std::int32_t PageSize,
                                                   std::int32_t Offset, _JRV_ObjectList& List) {
    return GetObjects(Filter, EntityClass, {}, {}, PageSize, Offset, List);
}

// Builds a statement such as "insert into T (A,B) values (:A,:B)" from the adapter's two parallel
// lists. A failure comes back in the outcome instead of being raised, so WriteObjects can go on
// with the next entity.
TWriteOutcome TDataConnection_AbstractDB::AddObject(const JRV_ObjectAdapter& Adapter, JRV_Object& Entity) {
    try {
        std::vector<std::string> Columns, Parameters;
        Adapter.GetFieldsAndParameters(&Entity, Columns, true, Parameters);
        std::string SQL = "insert into " + Adapter.UpdateTableName() + " (";
        for (std::size_t I = 0; I < Columns.size(); ++I)
            SQL += (I ? "," : "") + ColumnSQLName(Columns[I]);
        SQL += ") values (";
        for (std::size_t I = 0; I < Parameters.size(); ++I)
            SQL += (I ? ",:" : ":") + Parameters[I];
        SQL += ")";
        std::unique_ptr<TAnyDBRecordset> Statement = CreateRecordSet(SQL, true);
        Statement->Prepare();
        // The flag must be the one given to GetFieldsAndParameters, here true for an insert, so
        // that the parameters set are those named in the statement.
        Adapter.SetParameters(&Entity, *Statement, true);
        Statement->Execute();
        return {Entity.GUID, true, {}};
    } catch (const std::exception& E) {
        return {Entity.GUID, false, HandleWriteException("AddObject", Entity, E)};
    }
}

void TDataConnection_AbstractDB::LockRow(const std::string& TableName, const std::string& GUID) {
    const std::string Lock = LockRowStatement(TableName);
    // Without a lock statement there is nothing to wait for. Outside a transaction the row lock
    // would not last until the update, and no commit or rollback would hand the turn back.
    if (Lock.empty() || !IsInTransaction())
        return;
    // Writers of one row wait here for each other, in turn, instead of colliding.
    const TDatabaseServiceConnector& Connector = FConnection->GetProperty_ServiceConnector();
    // Location and database are part of the name because the turns are shared beyond this
    // connection, and the same GUID may exist in another database.
    const std::string Turn = Connector.DBLocation + "/" + Connector.DBName + "/" + TableName + "/" + GUID;
    // A transaction that updates the same row twice already holds its turn; asking again would
    // make it wait for itself.
    if (std::find(FRowTurns.begin(), FRowTurns.end(), Turn) == FRowTurns.end()) {
        if (!RowTurns().Take(Turn, std::chrono::steady_clock::now() + std::chrono::seconds(FLockWaitSeconds)))
            throw EDataAccessError(LockWaitMessage(FLockWaitSeconds));
        FRowTurns.push_back(Turn);
    }
    // Measured from after the turn was taken, so that only the engine's own wait is compared with
    // the bound.
    const std::int64_t Start = MonotonicMilliseconds();
    try {
        std::unique_ptr<TAnyDBRecordset> Row = CreateRecordSet(Lock, false);
        Row->Prepare();
        Row->ParamByName("pGUID").SetProperty_AsString(GUID);
        Row->Open();
    } catch (const std::exception& E) {
        // The engine reports a wait that reached the transaction's bound as a conflict.
        if (!IsDeadlock(E) || MonotonicMilliseconds() - Start < 1000LL * FLockWaitSeconds - cLockWaitSlackMilliseconds)
            throw;
        LogException(std::string(ConnectionClassName(DatabaseKind())) + ".LockRow", E);
        throw EDataAccessError(LockWaitMessage(FLockWaitSeconds));
    }
}

TWriteOutcome TDataConnection_AbstractDB::UpdateObject(const JRV_ObjectAdapter& Adapter, JRV_Object& Entity) {
    // Without a GUID the where clause could not name the entity's row, so the outcome fails before
    // any SQL is built.
    if (Entity.GUID.empty())
        return {Entity.GUID, false, "Invalid " + Entity.Caption() + " GUID."};
    try {
        std::vector<std::string> Columns, Parameters;
        Adapter.GetFieldsAndParameters(&Entity, Columns, false, Parameters);
        std::string SQL = "update " + Adapter.UpdateTableName() + " set ";
        const std::size_t Pairs = std::min(Columns.size(), Parameters.size());
        for (std::size_t I = 0; I < Pairs; ++I)
            SQL += (I ? "," : "") + ColumnSQLName(Columns[I]) + " = :" + Parameters[I];
        SQL += " where GUID = :pGUID";
        // The lock comes before the update, so that a competing writer is met here, where a long
        // wait can be told from a deadlock.
        LockRow(Adapter.UpdateTableName(), Entity.GUID);
        std::unique_ptr<TAnyDBRecordset> Statement = CreateRecordSet(SQL, true);
        Statement->Prepare();
        Adapter.SetParameters(&Entity, *Statement, false);
        Statement->ParamByName("pGUID").SetProperty_AsString(Entity.GUID);
        Statement->Execute();
        return {Entity.GUID, true, {}};
    } catch (const EDataAccessError& E) {
        // The lock wait message from LockRow is already worded and logged where needed, so it goes
        // into the outcome as it is.
        return {Entity.GUID, false, E.Message()};
    } catch (const std::exception& E) {
        return {Entity.GUID, false, HandleWriteException("UpdateObject", Entity, E)};
    }
}

// Answers one outcome per entity, in list order, so callers can match them by index. It does not
// undo earlier writes after a failure; that is left to a transaction around the call.
std::vector<TWriteOutcome> TDataConnection_AbstractDB::WriteObjects(const TListItems<JRV_Object*>& List,
                                                                    bool StopOnError, bool IsInsert) {
    std::vector<TWriteOutcome> Outcomes;
    if (List.Count() == 0)
        return Outcomes;
    // The first entity's class chooses the adapter for the whole list, so all the entities must be
    // ones that adapter can write.
    const JRV_ObjectAdapter& Adapter = *GetAdapterManager().GetAdapterByClass(List.GetItems(0)->ClassType());
    for (std::int32_t I = 0; I < List.Count(); ++I) {
        JRV_Object& Entity = *List.GetItems(I);
        // A skipped entity is itself recorded as failed, which keeps the rest skipped. If the
        // second of three fails, the outcomes are success, failure with its message, and failure
        // with an empty message.
        const bool Stopped = StopOnError && !Outcomes.empty() && !Outcomes.back().Success;
        if (Stopped)
            Outcomes.push_back({Entity.GUID, false, {}});
        else
            Outcomes.push_back(IsInsert ? AddObject(Adapter, Entity) : UpdateObject(Adapter, Entity));
    }
    return Outcomes;
}

std::vector<TWriteOutcome> TDataConnection_AbstractDB::AddObjects(const TListItems<JRV_Object*>& List,
                                                                  bool StopOnError) {
    return WriteObjects(List, StopOnError, true);
}

std::vector<TWriteOutcome> TDataConnection_AbstractDB::UpdateObjects(const TListItems<JRV_Object*>& List,
                                                                     bool StopOnError) {
    return WriteObjects(List, StopOnError, false);
}

void TDataConnection_AbstractDB::DeleteObjects(const std::vector<std::string>& GUIDs, TClass EntityClass) {
    // An empty list would give "in ()", which is not valid SQL, so there is nothing to run.
    if (GUIDs.empty())
        return;
    const JRV_ObjectAdapter& Adapter = *GetAdapterManager().GetAdapterByClass(EntityClass);
    // The GUIDs are written into the statement as text, not bound, so each must have the exact
    // form. One misfit refuses the whole call before anything is deleted.
    if (!std::all_of(GUIDs.begin(), GUIDs.end(), IsObjectGUID))
        throw EDataAccessError("Invalid " + JRV_Object::Caption(EntityClass) + " GUID.");
    std::string List;
    for (const std::string& GUID : GUIDs)
        AppendQuotedString(List, GUID);
    try {
        std::unique_ptr<TAnyDBRecordset> Statement =
            CreateRecordSet("delete from " + Adapter.UpdateTableName() + " where GUID in (" + List + ")", true);
        Statement->Prepare();
        Statement->Execute();
    } catch (const std::exception& E) {
        throw EDataAccessError(HandleException("DeleteObjects", E));
    }
}

} // namespace ombrel
