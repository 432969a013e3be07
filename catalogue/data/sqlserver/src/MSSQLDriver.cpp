/*
 * Talks to SQL Server through db-lib and turns its callbacks and return codes into exceptions and
 * stored results. Execute clears the thread's pending error, sends a plain batch or, with
 * parameters, a procedure call, and then ReadResults consumes everything the server returns. The
 * two handlers only record an error; the code that made the db-lib call throws it afterwards. That
 * record belongs to the thread, so a call and the check of its outcome must stay on one thread.
 * Transaction commands and pings are ordinary statements on the same path.
 */
#include <ombrel/sqlserver/MSSQLDriver.h>

// Selects the Microsoft flavour of db-lib and must precede sybdb.h: the date fields that ReadRow
// uses, such as year and month, carry the names of that flavour.
#define MSDBLIB 1
#include <sybdb.h>

#include <cstdio>
#include <mutex>

#include <ombrel/dbc/DbcStoredResult.h>
#include <ombrel/dbc/DbcValueText.h>
#include <ombrel/runtime/FrameworkUtils.h>

#include "MSSQLParams.h"

namespace ombrel {

namespace {

using namespace mssqldriver;

// db-lib reports through process-wide handlers on the calling thread: the first error of the
// current call is kept here until the call raises it.
thread_local std::string tPendingMessage;
// Set and cleared together with the message.
thread_local std::int32_t tPendingCode = 0;

int MessageHandler(DBPROCESS*, DBINT MsgNo, int MsgState, int Severity, char* MsgText, char*, char*, int Line) {
    // Severity 10 and below are informational ("Changed database context ...").
    if (Severity > 10 && tPendingMessage.empty()) {
        char Head[96];
        std::snprintf(Head, sizeof(Head), "Msg %d, Level %d, State %d, Line %d\r\n", static_cast<int>(MsgNo), Severity,
                      MsgState, Line);
        tPendingMessage = std::string(Head) + (MsgText ? MsgText : "");
        tPendingCode = MsgNo;
    }
    return 0;
}

// db-lib often follows a server message with a general error of its own. Since the first record
// wins, the server's more precise text survives.
int ErrorHandler(DBPROCESS*, int, int DbErr, int, char* DbErrStr, char* OsErrStr) {
    if (tPendingMessage.empty()) {
        tPendingMessage = DbErrStr ? DbErrStr : "SQL Server client error";
        if (OsErrStr && *OsErrStr)
            tPendingMessage += std::string(": ") + OsErrStr;
        tPendingCode = DbErr;
    }
    // Makes the failing db-lib call return FAIL, which the callers test for.
    return INT_CANCEL;
}

void ClearPending() {
    tPendingMessage.clear();
    tPendingCode = 0;
}

// Copies the record before clearing it, so the next statement on this thread does not inherit the
// error. The fallback serves when no handler has recorded any text.
[[noreturn]] void RaisePending(const char* Fallback) {
    std::string Message = tPendingMessage.empty() ? Fallback : tPendingMessage;
    std::int32_t Code = tPendingCode;
    ClearPending();
    throw EDbcError(std::move(Message), Code);
}

// Used both for the column descriptions and for each row's values, so the two agree. Fixed and
// nullable codes, such as SYBINT4 and SYBINTN, map to the same type.
TDbcType ColumnType(int Type) {
    switch (Type) {
    case SYBBIT:
    case SYBBITN:
    case SYBINT1:
    case SYBINT2:
    case SYBINT4:
    case SYBINT8:
    case SYBINTN:
        return TDbcType::Integer;
    case SYBFLT8:
    case SYBREAL:
    case SYBFLTN:
        return TDbcType::Float;
    case SYBMONEY:
    case SYBMONEY4:
    case SYBMONEYN:
    case SYBDECIMAL:
    case SYBNUMERIC:
        return TDbcType::Currency;
    case SYBMSDATE:
        return TDbcType::Date;
    case SYBMSTIME:
        return TDbcType::Time;
    case SYBDATETIME:
    case SYBDATETIME4:
    case SYBDATETIMN:
    case SYBMSDATETIME2:
    case SYBMSDATETIMEOFFSET:
        return TDbcType::DateTime;
    case SYBTEXT:
    case SYBNTEXT:
        return TDbcType::Memo;
    case SYBBINARY:
    case SYBVARBINARY:
    case SYBIMAGE:
        return TDbcType::Blob;
    default:
        return TDbcType::String;
    }
}

class TMSSQLConnection : public TDbcConnection {
public:
    explicit TMSSQLConnection(const TDbcConnectParams& Params) {
        // An error left over from earlier work on this thread would otherwise be reported as the
        // cause of a failure here.
        ClearPending();
        LOGINREC* Login = dblogin();
        if (!Login)
            RaisePending("SQL Server client cannot allocate a login");
        DBSETLUSER(Login, Params.User.c_str());
        DBSETLPWD(Login, Params.Password.c_str());
        DBSETLAPP(Login, "Ombrel");
        DBSETLCHARSET(Login, "UTF-8");
        // This is a db-lib setting for the whole process and not part of the login record, so it
        // has to be made before dbopen.
        dbsetlogintime(Params.ConnectTimeoutSeconds);
        // FreeTDS takes "host:port" as the server name.
        FHandle = dbopen(Login, Params.Location.c_str());
        // Only dbopen needs the record; freeing it before the test covers success and failure
        // alike.
        dbloginfree(Login);
        if (!FHandle)
            RaisePending("Unable to connect to SQL Server");
        if (!Params.Database.empty() && dbuse(FHandle, Params.Database.c_str()) == FAIL) {
            // The destructor does not run when the constructor throws. The recorded error outlives
            // the handle because it is kept per thread.
            dbclose(FHandle);
            RaisePending("Unable to use the database");
        }
    }

    // The handle is not null here, because the constructor throws when dbopen fails.
    ~TMSSQLConnection() override { dbclose(FHandle); }

    void SetReadCommitted() override { Run("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"); }
    void StartTransaction() override { Run("BEGIN TRANSACTION"); }
    void Commit() override { Run("COMMIT TRANSACTION"); }
    // The server may already have ended the transaction after a serious error, and a bare ROLLBACK
    // would then fail for want of one.
    void Rollback() override { Run("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"); }

    bool Ping() noexcept override {
        // Makes a real round trip; the catch is needed because an exception leaving a noexcept
        // method ends the process.
        try {
            Run("SELECT 1");
            return true;
        } catch (...) {
            return false;
        }
    }

    std::string EscapeString(std::string_view Text) override {
        // The literal's content: QuotedStr without its enclosing quotes.
        std::string Quoted = QuotedStr(Text);
        return Quoted.substr(1, Quoted.size() - 2);
    }

    std::unique_ptr<TDbcResult> Execute(std::string_view SQL, std::span<const TDbcParam> Params) override {
        // ReadResults treats any pending message as a failure, so a stale one would fail a good
        // statement.
        ClearPending();
        // dbcmd needs a terminated string, which a string_view does not promise.
        std::string Text(SQL);
        if (Params.empty()) {
            if (dbcmd(FHandle, Text.c_str()) == FAIL || dbsqlexec(FHandle) == FAIL)
                Fail("SQL Server statement failed");
        } else
            SendExecuteSql(Text, Params);
        return ReadResults();
    }

private:
    void Run(const char* SQL) { Execute(SQL, {}); }

    [[noreturn]] void Fail(const char* Fallback) {
        // db-lib refuses a new command while results are outstanding, so they are dropped first to
        // leave the connection usable. The original error stays recorded, since the handlers do
        // not overwrite it.
        dbcancel(FHandle);
        RaisePending(Fallback);
    }

    // Builds the call in the order sp_executesql expects: statement, definition list, then the
    // values by name. Any failing step ends in Fail.
    void SendExecuteSql(const std::string& SQL, std::span<const TDbcParam> Params) {
        std::string Definitions = DefinitionList(Params);
        // Sized once, because db-lib is given pointers into these vectors and they must stay valid
        // until dbrpcsend has sent the call.
        std::vector<std::string> Texts(Params.size());
        std::vector<DBFLT8> Floats(Params.size());
        std::vector<DBBIT> Bits(Params.size());
        auto Bytes = [](const std::string& S) { return reinterpret_cast<BYTE*>(const_cast<char*>(S.data())); };
        auto Length = [](const std::string& S) { return static_cast<DBINT>(S.size()); };
        bool Ok = dbrpcinit(FHandle, "sp_executesql", 0) != FAIL &&
                  dbrpcparam(FHandle, "@stmt", 0, SYBNVARCHAR, -1, Length(SQL), Bytes(SQL)) != FAIL &&
                  dbrpcparam(FHandle, "@params", 0, SYBNVARCHAR, -1, Length(Definitions), Bytes(Definitions)) != FAIL;
        for (size_t I = 0; Ok && I < Params.size(); ++I) {
            const TDbcValue& V = Params[I].Value;
            // The name must equal the one in the definition list and in the SQL text.
            std::string Name = "@" + Params[I].Name;
            int Type = SYBNVARCHAR;
            DBINT MaxLen = -1, DataLen = 0;
            BYTE* Data = nullptr;
            // A null pointer with length 0 is how db-lib expresses NULL. A NULL blob still goes as
            // varbinary, because the server does not convert nvarchar to varbinary implicitly.
            if (!V.IsNull)
                switch (V.Type) {
                case TDbcType::Boolean:
                    Bits[I] = V.Integer != 0;
                    Type = SYBBIT;
                    // For a type of fixed size, db-lib takes -1 in place of a length.
                    DataLen = -1;
                    Data = &Bits[I];
                    break;
                case TDbcType::Integer:
                    Texts[I] = std::to_string(V.Integer);
                    break;
                case TDbcType::Float:
                    Floats[I] = V.Float;
                    Type = SYBFLT8;
                    DataLen = -1;
                    Data = reinterpret_cast<BYTE*>(&Floats[I]);
                    break;
                case TDbcType::Currency:
                    Texts[I] = DbcCurrencyText(V.Integer);
                    break;
                case TDbcType::Date:
                case TDbcType::Time:
                case TDbcType::DateTime:
                    Texts[I] = DbcTimePartsText(DbcTimePartsFromValue(V), V.Type);
                    break;
                case TDbcType::Blob:
                    // Raw bytes share the text path; the length travels separately, so zero bytes
                    // inside the value are kept.
                    Texts[I] = V.Bytes;
                    Type = SYBVARBINARY;
                    break;
                case TDbcType::String:
                case TDbcType::Memo:
                    Texts[I] = V.Bytes;
                    break;
                }
            else if (V.Type == TDbcType::Blob)
                Type = SYBVARBINARY;
            if (!V.IsNull && Data == nullptr) {
                // Numbers, dates and texts travel as text; the server converts them to the
                // declared type of the definition list.
                Data = Bytes(Texts[I]);
                DataLen = Length(Texts[I]);
                // The value abc gives 3 for both lengths; an empty one gives a data length of 0
                // and a maximum of 1.
                MaxLen = std::max<DBINT>(DataLen, 1);
            }
            Ok = dbrpcparam(FHandle, Name.c_str(), 0, Type, MaxLen, DataLen, Data) != FAIL;
        }
        // dbsqlok waits for the server's first answer, which leaves the connection where dbsqlexec
        // leaves it, so ReadResults can follow either.
        if (!Ok || dbrpcsend(FHandle) == FAIL || dbsqlok(FHandle) == FAIL)
            Fail("SQL Server call of sp_executesql failed");
    }

    // Reads to the very end even when nothing more is kept, since unread results would block the
    // next command.
    std::unique_ptr<TDbcResult> ReadResults() {
        auto Result = std::make_unique<TDbcStoredResult>();
        bool Taken = false;
        RETCODE Status;
        while ((Status = dbresults(FHandle)) != NO_MORE_RESULTS) {
            if (Status == FAIL)
                Fail("SQL Server statement failed");
            int Count = dbnumcols(FHandle);
            // Only the first result with columns is stored: an update followed by two selects
            // yields the rows of the first select.
            bool Keep = Count > 0 && !Taken;
            if (Keep) {
                Taken = true;
                for (int C = 1; C <= Count; ++C)
                    Result->StoredColumns.push_back(TDbcColumn{dbcolname(FHandle, C), ColumnType(dbcoltype(FHandle, C)),
                                                               static_cast<std::int32_t>(dbcollen(FHandle, C)), 0});
            }
            STATUS Row;
            // Rows of a result that is not kept are still fetched, and dropped.
            while ((Row = dbnextrow(FHandle)) != NO_MORE_ROWS) {
                if (Row == FAIL)
                    Fail("SQL Server fetch failed");
                if (Keep)
                    Result->StoredRows.push_back(ReadRow(Count));
            }
            // A negative count means that none is available. The last count wins, so updates of 3
            // and then 5 rows report 5.
            if (!Keep && dbcount(FHandle) >= 0)
                Result->Affected = dbcount(FHandle);
        }
        // An error can be recorded although the calls returned no FAIL, and this test is what
        // raises it.
        if (!tPendingMessage.empty())
            RaisePending("SQL Server statement failed");
        return Result;
    }

    // dbdata points into db-lib's own row buffer, which the next dbnextrow reuses, so each value
    // is copied or converted here.
    std::vector<TDbcValue> ReadRow(int Count) {
        std::vector<TDbcValue> Row(static_cast<size_t>(Count));
        for (int C = 1; C <= Count; ++C) {
            int Type = dbcoltype(FHandle, C);
            TDbcType Kind = ColumnType(Type);
            BYTE* Data = dbdata(FHandle, C);
            DBINT Length = dbdatlen(FHandle, C);
            TDbcValue& V = Row[static_cast<size_t>(C - 1)];
            // NULL has neither pointer nor length; an empty string has length 0 but a pointer, and
            // stays a value.
            if (Data == nullptr && Length == 0) {
                V = TDbcValue::Null(Kind);
                continue;
            }
            switch (Kind) {
            case TDbcType::Integer: {
                DBBIGINT Value = 0;
                // Widens every integer column, from bit to bigint, to one 8-byte form.
                dbconvert(FHandle, Type, Data, Length, SYBINT8, reinterpret_cast<BYTE*>(&Value), sizeof(Value));
                V = TDbcValue::FromInteger(Value);
                break;
            }
            case TDbcType::Float: {
                DBFLT8 Value = 0;
                dbconvert(FHandle, Type, Data, Length, SYBFLT8, reinterpret_cast<BYTE*>(&Value), sizeof(Value));
                V = TDbcValue::FromFloat(Value);
                break;
            }
            case TDbcType::Currency: {
                // Zero-filled, with only 63 of the 64 bytes offered to the conversion, so a
                // terminator always remains.
                char Text[64] = {};
                dbconvert(FHandle, Type, Data, Length, SYBCHAR, reinterpret_cast<BYTE*>(Text), sizeof(Text) - 1);
                V = TDbcValue::FromCurrency(DbcCurrencyFromText(Text));
                break;
            }
            case TDbcType::Date:
            case TDbcType::Time:
            case TDbcType::DateTime: {
                DBDATEREC2 Parts{};
                if (dbanydatecrack(FHandle, &Parts, Type, Data) == FAIL) {
                    V = TDbcValue::Null(Kind);
                    break;
                }
                TDbcTimeParts Time;
                Time.Year = static_cast<unsigned>(Parts.year);
                Time.Month = static_cast<unsigned>(Parts.month);
                Time.Day = static_cast<unsigned>(Parts.day);
                Time.Hour = static_cast<unsigned>(Parts.hour);
                Time.Minute = static_cast<unsigned>(Parts.minute);
                Time.Second = static_cast<unsigned>(Parts.second);
                // Nanoseconds are cut to microseconds: 123456700 becomes 123456.
                Time.Microsecond = static_cast<unsigned long>(Parts.nanosecond / 1000);
                V = DbcValueFromTimeParts(Time, Kind);
                break;
            }
            default:
                V.Type = Kind;
                V.IsNull = false;
                V.Bytes.assign(reinterpret_cast<const char*>(Data), static_cast<size_t>(Length));
                break;
            }
        }
        return Row;
    }

    // Owned by the connection, and closed once in the destructor.
    DBPROCESS* FHandle = nullptr;
};

class TMSSQLDriver : public TDbcDriver {
public:
    TMSSQLDriver() {
        // Registering again constructs another driver, but db-lib and its process-wide handlers
        // are set up only once, before any connection can be made.
        static std::once_flag Once;
        std::call_once(Once, [] {
            dbinit();
            dberrhandle(ErrorHandler);
            dbmsghandle(MessageHandler);
        });
    }

    TDbcPlaceholderStyle PlaceholderStyle() const override { return TDbcPlaceholderStyle::AtName; }

    std::unique_ptr<TDbcConnection> Connect(const TDbcConnectParams& Params) override {
        return std::make_unique<TMSSQLConnection>(Params);
    }
};

} // namespace

void RegisterMSSQLDriver() { RegisterDbcDriver("mssql", std::make_shared<TMSSQLDriver>()); }

} // namespace ombrel
