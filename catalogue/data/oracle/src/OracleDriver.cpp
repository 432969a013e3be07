/*
 * Connects to Oracle through OCI and runs each statement to completion, returning a result that
 * holds its rows in memory. A connect obtains the shared environment, logs on and fixes the
 * session's date and number formats; binding and fetching rely on these, since both exchange most
 * values as text. Prepare, bind, execute and fetch all report through the connection's one error
 * handle, so a failure must be read before the next call. Whether a change commits at once depends
 * on a flag that StartTransaction raises and Commit or Rollback lowers.
 */
#include <ombrel/oracle/OracleDriver.h>

#include <cstdio>
#include <mutex>

#include <ombrel/dbc/DbcStoredResult.h>
#include <ombrel/dbc/DbcValueText.h>
#include <ombrel/runtime/FrameworkUtils.h>

#include "OciApi.h"

namespace ombrel {

namespace {

using namespace oci;

// Large objects and LONG columns are read up to this many bytes per value.
constexpr sb8 cLobBufferSize = 4 * 1024 * 1024;

// The process's OCI environment (threaded, AL32UTF8), made at the first connect.
OCIEnv* Environment(const TOciApi& Api) {
    // The lock covers both the test and the creation, so two threads making their first connect
    // cannot each create an environment.
    static std::mutex Lock;
    static OCIEnv* Env = nullptr;
    std::lock_guard Guard(Lock);
    if (!Env && Api.OCIEnvNlsCreate(&Env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, cAL32UTF8,
                                    cAL32UTF8) != OCI_SUCCESS) {
        // Cleared so that the next connect tries again instead of returning an unusable handle.
        Env = nullptr;
        throw EDbcError("Oracle client cannot create its environment");
    }
    return Env;
}

// ReadRows derives the fetch format and the buffer size from this answer, so changing a case also
// changes how the column is read.
TDbcType ColumnType(ub2 Type, sb2 Precision, signed char Scale) {
    switch (Type) {
    case SQLT_NUM:
        // Eighteen digits always fit a 64-bit integer, whose limit is about 9.22e18; nineteen may
        // not, so NUMBER(19) becomes Float. A reported precision of 0 ends up as Float too.
        if (Scale == 0 && Precision > 0 && Precision <= 18)
            return TDbcType::Integer;
        // NUMBER(12,2) becomes Currency, while NUMBER(12,6) has too many decimals and becomes
        // Float.
        if (Scale > 0 && Scale <= 4 && Precision <= 18)
            return TDbcType::Currency;
        return TDbcType::Float;
    case SQLT_INT:
        return TDbcType::Integer;
    case SQLT_FLT:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
        return TDbcType::Float;
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
        return TDbcType::DateTime;
    case SQLT_CLOB:
    case SQLT_LNG:
        return TDbcType::Memo;
    case SQLT_BLOB:
    case SQLT_BIN:
    case SQLT_LBI:
        return TDbcType::Blob;
    default:
        return TDbcType::String;
    }
}

class TOracleConnection : public TDbcConnection {
public:
    explicit TOracleConnection(const TDbcConnectParams& Params) : FApi(LoadOciApi()) {
        OCIEnv* Env = Environment(FApi);
        // The error handle comes first because the logon reports through it. Nothing else is held
        // yet, so a failure here needs no cleanup.
        if (FApi.OCIHandleAlloc(Env, reinterpret_cast<void**>(&FError), OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS)
            throw EDbcError("Oracle client cannot allocate an error handle");
        // "host[:port]/service" (easy connect), or a net service name alone.
        std::string Target = Params.Location.empty()   ? Params.Database
                             : Params.Database.empty() ? Params.Location
                                                       : Params.Location + "/" + Params.Database;
        sword Status =
            FApi.OCILogon2(Env, FError, &FService, Text(Params.User), Size(Params.User), Text(Params.Password),
                           Size(Params.Password), Text(Target), Size(Target), OCI_DEFAULT);
        // Success with info, such as a warning that the password will soon expire, still means a
        // usable session.
        if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO) {
            // The error text is read out of the handle before the handle is freed.
            EDbcError Error = LastError();
            FApi.OCIHandleFree(FError, OCI_HTYPE_ERROR);
            throw Error;
        }
        try {
            // Dates then travel as 2024-03-05 14:07:09 and numbers with a decimal point, whatever
            // the client's locale. BindParam writes dates in this same shape.
            Execute("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS' NLS_TIMESTAMP_FORMAT = "
                    "'YYYY-MM-DD HH24:MI:SS.FF6' NLS_NUMERIC_CHARACTERS = '.,'",
                    {});
        } catch (...) {
            // A constructor that throws gets no destructor call, so the session must be logged off
            // here.
            Close();
            throw;
        }
    }

    ~TOracleConnection() override { Close(); }

    void SetReadCommitted() override { Execute("ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED", {}); }
    // Oracle opens a transaction with the first change; until Commit or Rollback statements no
    // longer commit on success.
    void StartTransaction() override { FInTransaction = true; }
    void Commit() override {
        // Lowered before the call, so later statements commit on success again even if this commit
        // throws. Rollback keeps the same order.
        FInTransaction = false;
        Check(FApi.OCITransCommit(FService, FError, OCI_DEFAULT));
    }
    void Rollback() override {
        FInTransaction = false;
        Check(FApi.OCITransRollback(FService, FError, OCI_DEFAULT));
    }
    // The status is compared directly because Check would throw out of a noexcept method.
    bool Ping() noexcept override { return FApi.OCIPing(FService, FError, OCI_DEFAULT) == OCI_SUCCESS; }

    std::string EscapeString(std::string_view Text) override {
        // The first and last characters are the quotes that QuotedStr adds: 'abc' has 5
        // characters, and substr(1, 3) leaves abc.
        std::string Quoted = QuotedStr(Text);
        return Quoted.substr(1, Quoted.size() - 2);
    }

    std::unique_ptr<TDbcResult> Execute(std::string_view SQL, std::span<const TDbcParam> Params) override {
        OCIStmt* Statement = nullptr;
        Check(FApi.OCIStmtPrepare2(FService, &Statement, FError, reinterpret_cast<const OraText*>(SQL.data()),
                                   static_cast<ub4>(SQL.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
        // Declared once the prepare has succeeded, it releases the statement on every way out,
        // including a throw while binding, executing or fetching.
        struct TRelease {
            const TOciApi& Api;
            OCIStmt* Statement;
            OCIError* Error;
            ~TRelease() { Api.OCIStmtRelease(Statement, Error, nullptr, 0, OCI_DEFAULT); }
        } Release{FApi, Statement, FError};

        // Sized once and kept until after the execution: OCI stores the address of each slot and
        // reads the value only when the statement runs.
        std::vector<TBound> Bound(Params.size());
        for (size_t I = 0; I < Params.size(); ++I)
            BindParam(Statement, Params[I], Bound[I]);
        ub2 Kind = 0;
        FApi.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Kind, nullptr, OCI_ATTR_STMT_TYPE, FError);
        bool Select = Kind == OCI_STMT_SELECT;
        // Outside a transaction a change commits as part of its own execution, with no separate
        // commit call.
        ub4 Mode = Select || FInTransaction ? OCI_DEFAULT : OCI_COMMIT_ON_SUCCESS;
        // A query executes with 0 iterations because its output buffers are defined only later, in
        // ReadRows; other statements need 1 to run at all.
        Check(FApi.OCIStmtExecute(FService, Statement, FError, Select ? 0 : 1, 0, nullptr, nullptr, Mode));
        auto Result = std::make_unique<TDbcStoredResult>();
        if (Select)
            ReadRows(Statement, *Result);
        else {
            ub4 Count = 0;
            FApi.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_ROW_COUNT, FError);
            Result->Affected = Count;
        }
        return Result;
    }

private:
    // Storage for one bound value, which must outlive the bind call. The value's type decides
    // which of the three data fields OCI is pointed at.
    struct TBound {
        std::int64_t Integer = 0;
        double Float = 0;
        std::string Text;
        sb2 Indicator = 0;
    };

    static const OraText* Text(const std::string& S) { return reinterpret_cast<const OraText*>(S.c_str()); }
    static ub4 Size(const std::string& S) { return static_cast<ub4>(S.size()); }

    // Takes the first error record, so ORA-00942 gives the code 942, and trims the line end that
    // OCI puts after the text.
    EDbcError LastError() {
        OraText Buffer[3072] = {};
        sb4 Code = 0;
        FApi.OCIErrorGet(FError, 1, nullptr, &Code, Buffer, sizeof(Buffer), OCI_HTYPE_ERROR);
        std::string Message(reinterpret_cast<const char*>(Buffer));
        while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r'))
            Message.pop_back();
        return EDbcError(Message.empty() ? "Oracle call failed" : Message, Code);
    }

    // No data is an outcome and not an error, so it passes; a caller that cares must test for it
    // first.
    void Check(sword Status) {
        if (Status != OCI_SUCCESS && Status != OCI_SUCCESS_WITH_INFO && Status != OCI_NO_DATA)
            throw LastError();
    }

    void BindParam(OCIStmt* Statement, const TDbcParam& Param, TBound& Slot) {
        const TDbcValue& V = Param.Value;
        void* Data = nullptr;
        sb8 Length = 0;
        ub2 Type = SQLT_CHR;
        // With -1 OCI takes the value as NULL and ignores the data, but the type chosen below
        // still applies.
        Slot.Indicator = V.IsNull ? -1 : 0;
        switch (V.Type) {
        case TDbcType::Boolean:
        case TDbcType::Integer:
            Slot.Integer = V.Integer;
            Type = SQLT_INT;
            Data = &Slot.Integer;
            Length = sizeof(Slot.Integer);
            break;
        case TDbcType::Float:
            Slot.Float = V.Float;
            Type = SQLT_BDOUBLE;
            Data = &Slot.Float;
            Length = sizeof(Slot.Float);
            break;
        case TDbcType::Currency:
            // Text keeps decimal amounts exact, where a double could not hold 0.10 precisely.
            Slot.Text = V.IsNull ? "" : DbcCurrencyText(V.Integer);
            break;
        case TDbcType::Date:
        case TDbcType::Time:
        case TDbcType::DateTime:
            if (!V.IsNull) {
                TDbcTimeParts P = DbcTimePartsFromValue(TDbcValue::FromDateTime(V.Float));
                char Buffer[48];
                // Matches the NLS_DATE_FORMAT set at connect. Date and Time values are also
                // written with both parts, and seconds are the finest unit sent.
                std::snprintf(Buffer, sizeof(Buffer), "%04u-%02u-%02u %02u:%02u:%02u", P.Year, P.Month, P.Day, P.Hour,
                              P.Minute, P.Second);
                Slot.Text = Buffer;
            }
            break;
        case TDbcType::Blob:
            Slot.Text = V.Bytes;
            Type = SQLT_LBI;
            break;
        case TDbcType::String:
        case TDbcType::Memo:
            Slot.Text = V.Bytes;
            break;
        }
        // Only the fixed-size types have set Data. The text's address is taken here, after its
        // last assignment, because assigning could move its buffer.
        if (!Data) {
            Data = Slot.Text.data();
            Length = static_cast<sb8>(Slot.Text.size());
        }
        std::string Name = ":" + Param.Name;
        OCIBind* Handle = nullptr;
        Check(FApi.OCIBindByName2(Statement, &Handle, FError, Text(Name), static_cast<sb4>(Name.size()), Data, Length,
                                  Type, &Slot.Indicator, nullptr, nullptr, 0, nullptr, OCI_DEFAULT));
    }

    // Describes and defines all columns before the first fetch, since OCI writes every row into
    // buffers registered beforehand.
    void ReadRows(OCIStmt* Statement, TDbcStoredResult& Result) {
        ub4 Count = 0;
        Check(FApi.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_PARAM_COUNT, FError));
        struct TSlot {
            std::vector<char> Buffer;
            sb2 Indicator = 0;
            ub4 Length = 0;
        };
        // Must not grow after this point, because the defines keep pointers to each slot's
        // indicator and length.
        std::vector<TSlot> Slots(Count);
        for (ub4 I = 0; I < Count; ++I) {
            void* Param = nullptr;
            // OCI counts columns from 1, the slots from 0.
            Check(FApi.OCIParamGet(Statement, OCI_HTYPE_STMT, FError, &Param, I + 1));
            ub2 Type = 0, Size = 0;
            sb2 Precision = 0;
            signed char Scale = 0;
            OraText* Name = nullptr;
            ub4 NameLength = 0;
            FApi.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Type, nullptr, OCI_ATTR_DATA_TYPE, FError);
            FApi.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Size, nullptr, OCI_ATTR_DATA_SIZE, FError);
            FApi.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Precision, nullptr, OCI_ATTR_PRECISION, FError);
            FApi.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Scale, nullptr, OCI_ATTR_SCALE, FError);
            FApi.OCIAttrGet(Param, OCI_DTYPE_PARAM, &Name, &NameLength, OCI_ATTR_NAME, FError);
            FApi.OCIDescriptorFree(Param, OCI_DTYPE_PARAM);
            TDbcColumn Column{std::string(reinterpret_cast<const char*>(Name), NameLength),
                              ColumnType(Type, Precision, Scale), Size, Scale};
            // Everything but raw bytes is read as text in the session's formats.
            ub2 DefineType = Column.Type == TDbcType::Blob ? SQLT_LBI : SQLT_CHR;
            // A 20-byte String column gets 84 bytes, leaving room for characters that take more
            // bytes in UTF-8. Each memo or blob column reserves the full 4 MiB while the statement
            // is read, however short its values are.
            sb8 Capacity = Column.Type == TDbcType::Blob || Column.Type == TDbcType::Memo ? cLobBufferSize
                           : Column.Type == TDbcType::String                              ? sb8{Size} * 4 + 4
                                                                                          : 128;
            Slots[I].Buffer.resize(static_cast<size_t>(Capacity));
            OCIDefine* Define = nullptr;
            Check(FApi.OCIDefineByPos2(Statement, &Define, FError, I + 1, Slots[I].Buffer.data(), Capacity, DefineType,
                                       &Slots[I].Indicator, &Slots[I].Length, nullptr, OCI_DEFAULT));
            Result.StoredColumns.push_back(std::move(Column));
        }
        for (;;) {
            sword Status = FApi.OCIStmtFetch2(Statement, FError, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
            // Tested before Check, which lets this status pass; otherwise the loop would not end.
            if (Status == OCI_NO_DATA)
                break;
            Check(Status);
            std::vector<TDbcValue> Row(Count);
            for (ub4 I = 0; I < Count; ++I) {
                TDbcType Type = Result.StoredColumns[I].Type;
                // The length belongs to this row: the buffer is reused and may still hold the tail
                // of a longer earlier value.
                std::string_view Value(Slots[I].Buffer.data(), Slots[I].Length);
                Row[I] = Slots[I].Indicator == -1 ? TDbcValue::Null(Type) : DbcValueFromText(Value, Type);
            }
            Result.StoredRows.push_back(std::move(Row));
        }
    }

    void Close() {
        // The logoff uses the error handle, so that handle is freed last. Clearing both pointers
        // lets a second call do nothing.
        if (FService)
            FApi.OCILogoff(FService, FError);
        FService = nullptr;
        if (FError)
            FApi.OCIHandleFree(FError, OCI_HTYPE_ERROR);
        FError = nullptr;
    }

    const TOciApi& FApi;
    OCIError* FError = nullptr;
    OCISvcCtx* FService = nullptr;
    // Kept on the client only; Execute reads it to choose the commit mode.
    bool FInTransaction = false;
};

class TOracleDriver : public TDbcDriver {
public:
    // Agrees with BindParam, which binds a parameter named id as ":id".
    TDbcPlaceholderStyle PlaceholderStyle() const override { return TDbcPlaceholderStyle::ColonName; }
    std::unique_ptr<TDbcConnection> Connect(const TDbcConnectParams& Params) override {
        return std::make_unique<TOracleConnection>(Params);
    }
};

} // namespace

void RegisterOracleDriver() { RegisterDbcDriver("oracle", std::make_shared<TOracleDriver>()); }

} // namespace ombrel
