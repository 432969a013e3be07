/*
 * Runs SQL on a MySQL or MariaDB server for the dbc layer, from connecting through binding values
 * to handing rows back. An execution passes through a statement watch and an error filter, picks a
 * kept or newly prepared statement, binds the values and returns a result object. That object is a
 * bare count, stored rows read through bound buffers, or text rows when the server cannot prepare
 * the statement. A result with prepared rows holds its statement in use until it is freed.
 * Sessions that cancel running statements are shared by the whole process behind one lock, while
 * everything else belongs to a single connection.
 */
#include <ombrel/mariadb/MySQLDriver.h>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <map>
#include <mutex>
#include <type_traits>

#include <ombrel/dbc/DbcValueText.h>
#include <ombrel/runtime/StatementWatch.h>

#include "MySQLStatementCache.h"
#include "MySQLValues.h"

namespace ombrel {

namespace {

using namespace mysqldriver;

// Message and code are read from the handle's last error, so this has to come before any other
// call on that handle. The code travels in the exception because Noted and DoExecute decide by it.
[[noreturn]] void RaiseConnectionError(MYSQL* Handle) {
    throw EDbcError(mysql_error(Handle), static_cast<std::int32_t>(mysql_errno(Handle)));
}

// The connect failures that mean the server is not there (down, refusing TCP, too slow to answer).
[[noreturn]] void RaiseConnectError(MYSQL* Handle) {
    // Failures outside this list, such as a refused password, fall through to the plain EDbcError:
    // the server did answer.
    switch (mysql_errno(Handle)) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
        throw EDbcUnreachable(mysql_error(Handle), static_cast<std::int32_t>(mysql_errno(Handle)));
    }
    RaiseConnectionError(Handle);
}

// A statement handle keeps an error of its own, apart from the connection's. The exception is
// built before unwinding destroys the TStatementRun, whose clean-up calls use the same handle.
[[noreturn]] void RaiseStatementError(MYSQL_STMT* Statement) {
    throw EDbcError(mysql_stmt_error(Statement), static_cast<std::int32_t>(mysql_stmt_errno(Statement)));
}

// A run of a prepared statement: in use from its execution until its rows are done, then
// ready for the next run.
class TStatementRun {
public:
    // Needs a statement with a handle; Run sends those without one to ExecuteText before it makes
    // a TStatementRun.
    explicit TStatementRun(TPreparedStatementPtr Statement) : FStatement(std::move(Statement)) {
        FStatement->InUse = true;
    }
    // The loop ends both when no result is left (-1) and on an error (above 0). InUse is cleared
    // last, so the statement is not offered for another run while it still has rows.
    ~TStatementRun() {
        MYSQL_STMT* S = FStatement->Handle();
        // Further result sets (procedure calls) are read away before the rows are freed.
        while (mysql_stmt_next_result(S) == 0) {
        }
        mysql_stmt_free_result(S);
        FStatement->InUse = false;
    }
    // A copy would clear InUse while the other one still reads rows.
    TStatementRun(const TStatementRun&) = delete;
    TStatementRun& operator=(const TStatementRun&) = delete;

    MYSQL_STMT* Handle() const { return FStatement->Handle(); }

private:
    // Shared with the cache, so the statement outlives its removal from there while a result is
    // still being read.
    TPreparedStatementPtr FStatement;
};

// A statement without rows: only its count of changed rows.
class TMySQLCountResult : public TDbcResult {
public:
    // Takes the count as a number, so the statement is free again as soon as Run returns.
    explicit TMySQLCountResult(std::int64_t Affected) : FAffected(Affected) {}
    const std::vector<TDbcColumn>& Columns() const override { return FColumns; }
    bool Next(std::vector<TDbcValue>&) override { return false; }
    std::int64_t RowsAffected() const override { return FAffected; }

private:
    std::vector<TDbcColumn> FColumns;
    std::int64_t FAffected;
};

// The stored rows of a prepared statement, read through one output binding per column.
class TMySQLStatementResult : public TDbcResult {
public:
    // Stores the rows first and binds afterwards, because the text buffers are sized from the
    // longest value that storing has found.
    explicit TMySQLStatementResult(std::unique_ptr<TStatementRun> Run) : FRun(std::move(Run)) {
        MYSQL_STMT* S = FRun->Handle();
        bool UpdateMaxLength = true;
        // Has to be set before the rows are stored; otherwise max_length is not computed from them
        // and the buffers below would start too small.
        mysql_stmt_attr_set(S, STMT_ATTR_UPDATE_MAX_LENGTH, &UpdateMaxLength);
        if (mysql_stmt_store_result(S) != 0)
            RaiseStatementError(S);
        // Fields points into this metadata, which is freed when the constructor ends; whatever is
        // needed later is taken into FColumns and the binds.
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> Meta(mysql_stmt_result_metadata(S), mysql_free_result);
        if (!Meta)
            RaiseStatementError(S);
        unsigned Count = mysql_num_fields(Meta.get());
        MYSQL_FIELD* Fields = mysql_fetch_fields(Meta.get());
        FColumns.reserve(Count);
        // Slots and binds get their final size before an address is taken. Growing FSlots later
        // would leave the binds pointing at freed memory.
        FSlots.resize(Count);
        FBinds.assign(Count, MYSQL_BIND{});
        for (unsigned I = 0; I < Count; ++I) {
            FColumns.push_back(DescribeColumn(Fields[I]));
            TSlot& Slot = FSlots[I];
            MYSQL_BIND& Bind = FBinds[I];
            Bind.is_null = &Slot.Null;
            Bind.length = &Slot.Length;
            Bind.error = &Slot.Error;
            switch (FColumns[I].Type) {
            case TDbcType::Boolean:
            case TDbcType::Integer:
                Bind.buffer_type = MYSQL_TYPE_LONGLONG;
                Bind.buffer = &Slot.Integer;
                Bind.is_unsigned = (Fields[I].flags & UNSIGNED_FLAG) != 0;
                break;
            case TDbcType::Float:
                // FLOAT and DOUBLE columns are fetched as binary doubles. Another column type
                // described as Float is read as text and converted in Column.
                if (Fields[I].type == MYSQL_TYPE_FLOAT || Fields[I].type == MYSQL_TYPE_DOUBLE) {
                    Bind.buffer_type = MYSQL_TYPE_DOUBLE;
                    Bind.buffer = &Slot.Float;
                    break;
                }
                [[fallthrough]];
            case TDbcType::Currency:
                // Fetched as text so that the decimal digits arrive exact. TextColumn stays false,
                // which makes TextOrNull decline a value that still needs converting.
                Slot.Text = true;
                break;
            case TDbcType::Date:
            case TDbcType::Time:
            case TDbcType::DateTime:
                Bind.buffer_type = Fields[I].type;
                Bind.buffer = &Slot.Time;
                break;
            default:
                Slot.Text = Slot.TextColumn = true;
                break;
            }
            if (Slot.Text) {
                Bind.buffer_type = MYSQL_TYPE_STRING;
                // At least one byte, so that a column holding just empty strings or nulls
                // (max_length 0) still has a valid buffer address.
                Slot.Room.resize(std::max<unsigned long>(Fields[I].max_length, 1));
                Bind.buffer = Slot.Room.data();
                Bind.buffer_length = Slot.Room.size();
            }
        }
        // The client copies the bind array here, so a later change to FBinds takes effect only
        // after another bind, as Fetch does.
        if (Count > 0 && mysql_stmt_bind_result(S, FBinds.data()) != 0)
            RaiseStatementError(S);
    }

    const std::vector<TDbcColumn>& Columns() const override { return FColumns; }

    // Row can be passed in again for each row: its values are overwritten in place, and it is left
    // untouched at the end of the rows.
    bool Next(std::vector<TDbcValue>& Row) override {
        if (!Fetch())
            return false;
        Row.resize(FColumns.size());
        for (size_t I = 0; I < FColumns.size(); ++I)
            Column(I, Row[I]);
        return true;
    }

    // Tells the caller that it may call Fetch and then read single columns, without building a
    // whole row through Next.
    bool ReadsColumns() const override { return true; }

    // Moves to the next row and fills the slots. A truncated value is reported by a status other
    // than 0, 1 and MYSQL_NO_DATA, so it gets past both checks and is repaired in the loop below.
    bool Fetch() override {
        MYSQL_STMT* S = FRun->Handle();
        int Status = mysql_stmt_fetch(S);
        if (Status == MYSQL_NO_DATA)
            return false;
        if (Status == 1)
            RaiseStatementError(S);
        for (size_t I = 0; I < FSlots.size(); ++I) {
            TSlot& Slot = FSlots[I];
            // Length is the value's full size even when the buffer was too small. With 4 bytes of
            // room and a value of 10, the room grows to 10 and the column is read again from
            // offset 0.
            if (!Slot.Text || Slot.Null || Slot.Length <= Slot.Room.size())
                continue;
            // Longer than every value counted at store time: read the column again.
            Slot.Room.resize(Slot.Length);
            MYSQL_BIND Again = FBinds[I];
            Again.buffer = Slot.Room.data();
            Again.buffer_length = Slot.Room.size();
            if (mysql_stmt_fetch_column(S, &Again, static_cast<unsigned>(I), 0) != 0)
                RaiseStatementError(S);
            // The resize may have moved the buffer, so the client must be given the new address
            // before the next fetch writes to the old one.
            FBinds[I].buffer = Slot.Room.data();
            FBinds[I].buffer_length = Slot.Room.size();
            mysql_stmt_bind_result(S, FBinds.data());
        }
        return true;
    }

    // Reads the row of the last successful Fetch, which has to come first. An index out of range
    // raises std::out_of_range from at(), before FColumns is indexed.
    void Column(std::size_t I, TDbcValue& Into) override {
        const TSlot& Slot = FSlots.at(I);
        const TDbcType Type = FColumns[I].Type;
        if (Slot.Null) {
            // The text room stays for the next value.
            Into.Type = Type;
            Into.IsNull = true;
            Into.Integer = 0;
            Into.Float = 0;
            Into.Bytes.clear();
            return;
        }
        if (Slot.Text) {
            // The view ends at Length, not at the size of the room: "ab" in a room of 10 bytes
            // gives 2 bytes, and the rest is left over from other rows.
            std::string_view Text(Slot.Room.data(), Slot.Length);
            if (Type == TDbcType::Currency || Type == TDbcType::Float)
                Into = DbcValueFromText(Text, Type);
            else {
                // Every member is set, since Into may still hold the value of another row or type.
                Into.Type = Type;
                Into.IsNull = false;
                Into.Integer = 0;
                Into.Float = 0;
                Into.Bytes.assign(Text);
            }
            return;
        }
        switch (Type) {
        case TDbcType::Float:
            Into = TDbcValue::FromFloat(Slot.Float);
            break;
        case TDbcType::Date:
        case TDbcType::Time:
        case TDbcType::DateTime:
            Into = ValueFromTime(Slot.Time, Type);
            break;
        default:
            Into = TDbcValue::FromInteger(Slot.Integer);
            // FromInteger alone would lose the column's type; this keeps a Boolean column Boolean.
            Into.Type = Type;
            break;
        }
    }

    // Gives a view straight into the slot's buffer, valid until the next Fetch overwrites or moves
    // it. False means that the column is not text and Bytes is unchanged. The null check comes
    // first, so a null in a number column also answers true with an empty view.
    bool TextOrNull(std::size_t I, std::string_view& Bytes) override {
        const TSlot& Slot = FSlots.at(I);
        if (Slot.Null) {
            Bytes = {};
            return true;
        }
        if (!Slot.TextColumn)
            return false;
        Bytes = std::string_view(Slot.Room.data(), Slot.Length);
        return true;
    }

    // Here the type is checked before the null, unlike in TextOrNull: a null in a column of
    // another type answers false. For a date or time column a null gives 0, as does a value that
    // ValueFromTime turns into a null.
    bool DateTimeOrNull(std::size_t I, TDateTime& Value) override {
        const TSlot& Slot = FSlots.at(I);
        const TDbcType Type = FColumns[I].Type;
        if (Type != TDbcType::Date && Type != TDbcType::Time && Type != TDbcType::DateTime)
            return false;
        if (Slot.Null) {
            Value = 0;
            return true;
        }
        const TDbcValue Time = ValueFromTime(Slot.Time, Type);
        Value = Time.IsNull ? 0 : Time.Float;
        return true;
    }

    std::int64_t RowsAffected() const override { return -1; }

private:
    // The buffers of one column. The client writes into them through the addresses in FBinds, so a
    // slot must not move once it is bound.
    struct TSlot {
        my_bool Null = 0;
        my_bool Error = 0;
        unsigned long Length = 0;
        bool Text = false;       // read as text
        bool TextColumn = false; // String, Memo or Blob
        std::int64_t Integer = 0;
        double Float = 0;
        MYSQL_TIME Time{};
        std::vector<char> Room;
    };

    std::unique_ptr<TStatementRun> FRun;
    std::vector<TDbcColumn> FColumns;
    std::vector<TSlot> FSlots;
    std::vector<MYSQL_BIND> FBinds;
};

// The rows of a statement the server cannot prepare, read over the text protocol.
class TMySQLTextResult : public TDbcResult {
public:
    // Takes ownership of Result, which already holds all rows on the client.
    explicit TMySQLTextResult(MYSQL_RES* Result) : FResult(Result, mysql_free_result) {
        unsigned Count = mysql_num_fields(Result);
        MYSQL_FIELD* Fields = mysql_fetch_fields(Result);
        for (unsigned I = 0; I < Count; ++I)
            FColumns.push_back(DescribeColumn(Fields[I]));
    }

    const std::vector<TDbcColumn>& Columns() const override { return FColumns; }

    bool Next(std::vector<TDbcValue>& Row) override {
        MYSQL_ROW Values = mysql_fetch_row(FResult.get());
        if (!Values)
            return false;
        // The lengths belong to the row just fetched and are asked for again each time. They are
        // needed because a value may contain zero bytes. A null is a null pointer, whereas an
        // empty string is a valid pointer with length 0.
        unsigned long* Lengths = mysql_fetch_lengths(FResult.get());
        Row.resize(FColumns.size());
        for (size_t I = 0; I < FColumns.size(); ++I)
            Row[I] = Values[I] ? DbcValueFromText(std::string_view(Values[I], Lengths[I]), FColumns[I].Type)
                               : TDbcValue::Null(FColumns[I].Type);
        return true;
    }

    std::int64_t RowsAffected() const override { return -1; }

private:
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> FResult;
    std::vector<TDbcColumn> FColumns;
};

// Input bindings for one execution; the values they point at live as long as this does.
class TParamBindings {
public:
    // Both vectors get their full size at once, so the slot addresses stored in the binds stay
    // good, and unset bind members are zero. The bytes of String, Memo and Blob values are not
    // copied: Params must live until the statement has been executed.
    explicit TParamBindings(std::span<const TDbcParam> Params) : FBinds(Params.size()), FSlots(Params.size()) {
        for (size_t I = 0; I < Params.size(); ++I) {
            const TDbcValue& Value = Params[I].Value;
            MYSQL_BIND& Bind = FBinds[I];
            TSlot& Slot = FSlots[I];
            if (Value.IsNull) {
                Bind.buffer_type = MYSQL_TYPE_NULL;
                continue;
            }
            switch (Value.Type) {
            case TDbcType::Boolean:
            case TDbcType::Integer:
                Slot.Integer = Value.Integer;
                Bind.buffer_type = MYSQL_TYPE_LONGLONG;
                Bind.buffer = &Slot.Integer;
                break;
            case TDbcType::Float:
                Slot.Float = Value.Float;
                Bind.buffer_type = MYSQL_TYPE_DOUBLE;
                Bind.buffer = &Slot.Float;
                break;
            case TDbcType::Currency:
                // Sent as decimal text, so that the amount does not pass through a double and get
                // rounded. The text lives in the slot because the bind keeps a pointer to it.
                Slot.Text = DbcCurrencyText(Value.Integer);
                Slot.Length = Slot.Text.size();
                Bind.buffer_type = MYSQL_TYPE_NEWDECIMAL;
                Bind.buffer = Slot.Text.data();
                Bind.buffer_length = Slot.Length;
                Bind.length = &Slot.Length;
                break;
            case TDbcType::Date:
            case TDbcType::Time:
            case TDbcType::DateTime:
                Slot.Time = TimeFromValue(Value);
                Bind.buffer_type = Value.Type == TDbcType::Date   ? MYSQL_TYPE_DATE
                                   : Value.Type == TDbcType::Time ? MYSQL_TYPE_TIME
                                                                  : MYSQL_TYPE_DATETIME;
                Bind.buffer = &Slot.Time;
                break;
            case TDbcType::String:
            case TDbcType::Memo:
            case TDbcType::Blob:
                Slot.Length = Value.Bytes.size();
                // Blob bytes are sent as binary data, the other two as text in the connection's
                // character set.
                Bind.buffer_type = Value.Type == TDbcType::Blob ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                // The client only reads input buffers, so casting const away changes nothing in
                // the caller's value.
                Bind.buffer = const_cast<char*>(Value.Bytes.data());
                Bind.buffer_length = Slot.Length;
                Bind.length = &Slot.Length;
                break;
            }
        }
    }

    MYSQL_BIND* Data() { return FBinds.data(); }

private:
    struct TSlot {
        std::int64_t Integer = 0;
        double Float = 0;
        MYSQL_TIME Time{};
        std::string Text;
        unsigned long Length = 0;
    };
    std::vector<MYSQL_BIND> FBinds;
    std::vector<TSlot> FSlots;
};

// The sessions that send KILL QUERY, one per server and account, opened at the first kill and
// kept, so that many statements cancelled at once are each stopped within a round trip. A kill
// that cannot be sent is left out (the statement then runs to its end). Any thread; one lock.
class TKillerSessions {
public:
    // Sends the kill over the kept session, with one more try if that session turns out to be
    // lost. For example, a session the server closed for idleness fails with CR_SERVER_GONE_ERROR,
    // is closed here, and the second pass opens a new one. The lock is held throughout, connecting
    // included, so kills go out one after another.
    void Kill(const TDbcConnectParams& Params, unsigned long Session) noexcept {
        std::lock_guard Guard(FLock);
        // A reference into the map: assigning to Killer below keeps or forgets the session. After
        // a failed Open it stays null, and the next kill tries to connect again.
        MYSQL*& Killer = FSessions[Params.Location + '\n' + Params.User + '\n' + Params.Password];
        const std::string Kill = "KILL QUERY " + std::to_string(Session);
        for (int Attempt = 0; Attempt < 2; ++Attempt) {
            if (!Killer)
                Killer = Open(Params);
            if (!Killer || mysql_real_query(Killer, Kill.data(), Kill.size()) == 0)
                return;
            const unsigned Error = mysql_errno(Killer);
            if (Error != CR_SERVER_GONE_ERROR && Error != CR_SERVER_LOST)
                return;          // the session had ended: nothing to stop
            mysql_close(Killer); // the kept session was lost: a new one sends it
            Killer = nullptr;
        }
    }

private:
    static MYSQL* Open(const TDbcConnectParams& Params) {
        MYSQL* Killer = mysql_init(nullptr);
        std::string Host;
        std::uint16_t Port = 0;
        try {
            SplitDbcLocation(Params.Location, Host, Port);
        } catch (const EDbcError&) {
            // Kill is noexcept, so an exception leaving here would end the process; a location
            // that cannot be split counts as a session that cannot be opened.
            mysql_close(Killer);
            return nullptr;
        }
        // In seconds. Kill holds the lock while it waits, so a server that does not answer delays
        // the kills for other servers too.
        const unsigned Timeout = 2;
        mysql_optionsv(Killer, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout);
        mysql_optionsv(Killer, MYSQL_OPT_READ_TIMEOUT, &Timeout);
        if (Killer && mysql_real_connect(Killer, Host.empty() ? nullptr : Host.c_str(), Params.User.c_str(),
                                         Params.Password.c_str(), nullptr, Port, nullptr, 0))
            return Killer;
        mysql_close(Killer);
        return nullptr;
    }

    std::mutex FLock;
    std::map<std::string, MYSQL*> FSessions;
};

// Never freed: kept sessions are closed by the process's end.
TKillerSessions& KillerSessions() {
    // A pointer rather than a static object: no destructor runs at exit, so a thread that still
    // cancels a statement then finds the map and its lock intact.
    static auto* Sessions = new TKillerSessions;
    return *Sessions;
}

class TMySQLConnection : public TDbcConnection {
public:
    explicit TMySQLConnection(const TDbcConnectParams& Params) : FParams(Params) {
        FHandle = mysql_init(nullptr);
        if (!FHandle)
            throw EDbcError("MySQL client cannot allocate a connection");
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here.
        try {
            Open(Params);
        } catch (...) {
            mysql_close(FHandle);
            throw;
        }
    }

    ~TMySQLConnection() override {
        // The kept statements belong to this handle and are let go before it is closed; as a
        // member, FStatements would otherwise be destroyed only after mysql_close.
        FStatements.Clear();
        mysql_close(FHandle);
    }

    void SetReadCommitted() override {
        Noted([&] { Run("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"); });
    }
    void StartTransaction() override {
        Noted([&] { Run("START TRANSACTION"); });
    }

    void Commit() override {
        Noted([&] {
            if (mysql_commit(FHandle) != 0)
                RaiseConnectionError(FHandle);
        });
    }

    void Rollback() override {
        Noted([&] {
            if (mysql_rollback(FHandle) != 0)
                RaiseConnectionError(FHandle);
        });
    }

    bool Ping() noexcept override { return mysql_ping(FHandle) == 0; }

    std::string EscapeString(std::string_view Text) override {
        // The client follows the session's NO_BACKSLASH_ESCAPES: quotes are doubled.
        std::string Result(Text.size() * 2 + 1, '\0');
        unsigned long Length = mysql_real_escape_string(FHandle, Result.data(), Text.data(), Text.size());
        if (Length == static_cast<unsigned long>(-1))
            RaiseConnectionError(FHandle);
        Result.resize(Length);
        return Result;
    }

    // A web request's statement runs under its statement watch: KILL QUERY from a session of its
    // own stops it, and the connection is closed afterwards, so that a kill arriving late
    // reaches no later statement.
    std::unique_ptr<TDbcResult> Execute(std::string_view SQL, std::span<const TDbcParam> Params) override {
        const unsigned long Session = FSession;
        // The kill may come from another thread while this one waits for the server, so it uses
        // just the const FParams and a copy of the session id, not the connection's handle.
        TStatementWatch Watch([this, Session] { KillQuery(FParams, Session); });
        std::unique_ptr<TDbcResult> Result;
        try {
            Result = Noted([&] { return DoExecute(SQL, Params); });
        } catch (const EDbcError&) {
            // A killed statement comes back as an ordinary server error; asking the watch tells
            // the two apart, and the caller then gets the cancellation instead of that error.
            if (const TStatementCancel Cancelled = Watch.Finish(); Cancelled != TStatementCancel::scNone) {
                NoteCancelled();
                Watch.Raise(Cancelled);
            }
            throw;
        }
        // The statement was finished before the kill could stop it. Its result is still good, but
        // the kill may yet arrive, so the connection is marked all the same.
        if (Watch.Finish() != TStatementCancel::scNone)
            NoteCancelled();
        return Result;
    }

private:
    // Stops the statement that session Session of the server runs (KillerSessions below).
    static void KillQuery(const TDbcConnectParams& Params, unsigned long Session) noexcept {
        KillerSessions().Kill(Params, Session);
    }

    // Runs Call; an error it raises that means the server is gone marks the connection lost.
    template <class TCall>
    std::invoke_result_t<TCall> Noted(TCall&& Call) {
        // Works for calls with and without a result, since a void call may be returned too. The
        // error goes on unchanged, and codes outside the list, such as a duplicate key, are not
        // among those that mean a lost connection.
        try {
            return Call();
        } catch (const EDbcError& Error) {
            NoteError(Error, {CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED});
            throw;
        }
    }

    // Runs SQL on its kept prepared statement, preparing (and keeping a read) first when there
    // is none; a run that fails forgets it. Only reads are kept: kept writes made concurrent
    // snapshot writers and clean-ups run out of deadlock retries. Schema statements run on a
    // statement of their own.
    std::unique_ptr<TDbcResult> DoExecute(std::string_view SQL, std::span<const TDbcParam> Params) {
        if (IsSchemaStatement(SQL)) {
            // Every connection's kept statements go, also when the change failed half-way.
            struct TSchemaChange {
                // Runs after Run has returned or thrown, so statements that were prepared while
                // the change was under way are covered as well.
                ~TSchemaChange() { NoteSchemaChange(); }
            } Change;
            return Run(SQL, Prepare(SQL, Params.empty()), Params);
        }
        bool Busy = false;
        TPreparedStatementPtr Statement = FStatements.Acquire(SQL, Busy);
        // A kept statement without a handle runs as text, which cannot carry bound values. When
        // values come with the same SQL it is prepared again, this time with the server's refusal
        // raised as an error.
        const bool Prepared = !Statement || (!Statement->Handle() && !Params.empty());
        if (Prepared) {
            Statement = Prepare(SQL, Params.empty());
            // When Acquire reports Busy, the new statement is not kept and lives just as long as
            // its run and result.
            if (!Busy && StatementVerb(SQL) == "SELECT")
                FStatements.Add(SQL, Statement);
        }
        try {
            return Run(SQL, Statement, Params);
        } catch (const EDbcError& Error) {
            FStatements.Remove(Statement.get());
            // The server refuses the kept statement, or its rows came in a shape another
            // client's schema change gave them: a read runs again, prepared anew.
            const bool Stale = Error.ErrorCode() == ER_NEED_REPREPARE ||
                               (Error.ErrorCode() == CR_NEW_STMT_METADATA && StatementVerb(SQL) == "SELECT");
            // A statement prepared in this very call is not tried again. The repeat below starts
            // with the kept statement removed and prepares anew, so a second failure ends here
            // instead of repeating without end.
            if (Prepared || !Stale)
                throw;
        }
        return DoExecute(SQL, Params);
    }

    // SQL prepared on the server. A text the server cannot prepare gives a statement without a
    // handle when CanRunAsText (it then runs over the text protocol), else the server's error.
    TPreparedStatementPtr Prepare(std::string_view SQL, bool CanRunAsText) {
        MYSQL_STMT* Handle = mysql_stmt_init(FHandle);
        if (!Handle)
            RaiseConnectionError(FHandle);
        // Wrapped before it is prepared, so that every way out below, by error or by retry, leaves
        // the handle to its owner.
        auto Statement = std::make_shared<TPreparedStatement>(Handle);
        if (mysql_stmt_prepare(Handle, SQL.data(), SQL.size()) != 0) {
            const unsigned Code = mysql_stmt_errno(Handle);
            // Run recognises the missing handle and sends the SQL as text.
            if (Code == ER_UNSUPPORTED_PS && CanRunAsText)
                return std::make_shared<TPreparedStatement>(nullptr);
            // Repeats at most once: after Clear the size is 0, so the same error is raised the
            // next time.
            if (Code == ER_MAX_PREPARED_STMT_COUNT_REACHED && FStatements.Size() > 0) {
                // The server's limit over all its sessions: this session's kept ones make room.
                FStatements.Clear();
                return Prepare(SQL, CanRunAsText);
            }
            RaiseStatementError(Handle);
        }
        return Statement;
    }

    std::unique_ptr<TDbcResult> Run(std::string_view SQL, const TPreparedStatementPtr& Statement,
                                    std::span<const TDbcParam> Params) {
        // No values are lost here: Prepare gives a statement without a handle only when there are
        // none to bind.
        if (!Statement->Handle())
            return ExecuteText(SQL);
        auto Running = std::make_unique<TStatementRun>(Statement);
        MYSQL_STMT* S = Running->Handle();
        // Binding reads as many entries as the statement has placeholders, whatever the array
        // holds. With 3 placeholders and 2 values it would read past the end, so the counts are
        // compared first.
        if (mysql_stmt_param_count(S) != Params.size())
            throw EDbcError("The statement has " + std::to_string(mysql_stmt_param_count(S)) + " placeholders but " +
                            std::to_string(Params.size()) + " values are bound");
        TParamBindings Bindings(Params);
        if (!Params.empty() && mysql_stmt_bind_param(S, Bindings.Data()) != 0)
            RaiseStatementError(S);
        if (mysql_stmt_execute(S) != 0)
            RaiseStatementError(S);
        // No columns means no rows to read: the count is taken while Running still holds the
        // statement, which is released on return.
        if (mysql_stmt_field_count(S) == 0)
            return std::make_unique<TMySQLCountResult>(static_cast<std::int64_t>(mysql_stmt_affected_rows(S)));
        return std::make_unique<TMySQLStatementResult>(std::move(Running));
    }

private:
    // The options have to be set before mysql_real_connect to count for this session; the sql_mode
    // follows once the session exists.
    void Open(const TDbcConnectParams& Params) {
        std::string Host;
        std::uint16_t Port = 0;
        SplitDbcLocation(Params.Location, Host, Port);
        unsigned Timeout = Params.ConnectTimeoutSeconds > 0 ? static_cast<unsigned>(Params.ConnectTimeoutSeconds) : 0;
        mysql_optionsv(FHandle, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout);
        // A silent reconnect would give a new session without the sql_mode set below, without the
        // prepared statements and under another id than FSession.
        my_bool Reconnect = 0;
        mysql_optionsv(FHandle, MYSQL_OPT_RECONNECT, &Reconnect);
        std::string CharSet = Params.CharSet;
        // The server's own "utf8" holds at most 3 bytes per character; utf8mb4 also carries those
        // of 4 bytes, such as emoji.
        if (CharSet.empty() || CharSet == "utf8" || CharSet == "UTF8")
            CharSet = "utf8mb4";
        mysql_optionsv(FHandle, MYSQL_SET_CHARSET_NAME, CharSet.c_str());
        if (!mysql_real_connect(FHandle, Host.empty() ? nullptr : Host.c_str(), Params.User.c_str(),
                                Params.Password.c_str(), Params.Database.empty() ? nullptr : Params.Database.c_str(),
                                Port, nullptr, 0))
            RaiseConnectError(FHandle);
        FSession = mysql_thread_id(FHandle);
        // Adds to the server's mode rather than replacing it: STRICT_TRANS_TABLES becomes
        // STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES. An empty mode is turned into NULL, which
        // CONCAT_WS skips, so that no leading comma appears.
        Run("SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')");
    }

    void Run(std::string_view SQL) {
        if (mysql_real_query(FHandle, SQL.data(), SQL.size()) != 0)
            RaiseConnectionError(FHandle);
        // Any rows are taken and dropped, as the connection accepts no further statement while a
        // result is unread.
        if (MYSQL_RES* Result = mysql_store_result(FHandle))
            mysql_free_result(Result);
    }

    std::unique_ptr<TDbcResult> ExecuteText(std::string_view SQL) {
        if (mysql_real_query(FHandle, SQL.data(), SQL.size()) != 0)
            RaiseConnectionError(FHandle);
        MYSQL_RES* Result = mysql_store_result(FHandle);
        // No result has two meanings: with a field count above 0, rows were due and could not be
        // read, which is an error; with 0 the statement returns none and its changed rows are
        // counted.
        if (!Result) {
            if (mysql_field_count(FHandle) != 0)
                RaiseConnectionError(FHandle);
            return std::make_unique<TMySQLCountResult>(static_cast<std::int64_t>(mysql_affected_rows(FHandle)));
        }
        return std::make_unique<TMySQLTextResult>(Result);
    }

    const TDbcConnectParams FParams; // for the session that kills a statement
    MYSQL* FHandle = nullptr;
    unsigned long FSession = 0; // the server's id of this connection
    TStatementCache FStatements;
};

class TMySQLDriver : public TDbcDriver {
public:
    TMySQLDriver() {
        static std::once_flag Once;
        // mysql_library_init must not run in two threads at once, and mysql_init would otherwise
        // call it on first use, possibly from several connecting threads.
        std::call_once(Once, [] { mysql_library_init(0, nullptr, nullptr); });
    }

    TDbcPlaceholderStyle PlaceholderStyle() const override { return TDbcPlaceholderStyle::QuestionMark; }

    // The constructor connects and sets up the session, so the caller gets a usable connection or
    // an exception.
    std::unique_ptr<TDbcConnection> Connect(const TDbcConnectParams& Params) override {
        return std::make_unique<TMySQLConnection>(Params);
    }
};

} // namespace

// One driver object serves all connections; it keeps no state of its own, so sharing it needs no
// lock.
void RegisterMySQLDriver() { RegisterDbcDriver("mysql", std::make_shared<TMySQLDriver>()); }

} // namespace ombrel
