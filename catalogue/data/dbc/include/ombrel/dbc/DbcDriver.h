#pragma once
// The driver layer under the connection component: one driver per protocol ("mysql", "mssql",
// "oracle"), found by name in a process-wide table. A driver opens connections; a connection
// runs one statement at a time with its values bound, never written into the SQL text, and
// hands back its rows stored on the client side. Errors are EDbcError whose message begins
// with the server's own text.
//
// Ownership: the table shares each driver with its users; a connection belongs to whoever
// opened it and must outlive the results it made. One thread uses a connection at a time.
// Registering happens at start-up or in tests while no statement runs; finding is thread-safe.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

// A driver's or server's failure. ErrorCode is the server's error number (0 when none).
class EDbcError : public Exception {
public:
    EDbcError(std::string Msg, std::int32_t AErrorCode = 0) : Exception(std::move(Msg)), FErrorCode(AErrorCode) {}
    std::int32_t ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EDbcError"; }

private:
    std::int32_t FErrorCode;
};

// A connect that did not reach the server (refused, no route, a time-out): the server is down or
// cut off, not merely refusing this client. The pool answers its callers with
// cDatabaseUnreachableMessage while it backs off (ZDbcPooled.h).
class EDbcUnreachable : public EDbcError {
public:
    using EDbcError::EDbcError;
    const char* ClassName() const noexcept override { return "EDbcUnreachable"; }
};

inline constexpr std::string_view cDatabaseUnreachableMessage =
    "The database does not answer at the moment; please try again later.";

// The type of a column or of a bound value. Dates and times are day-count date-times;
// currency is scaled by 10 000; strings and memos are UTF-8 text, blobs raw bytes.
enum class TDbcType : std::uint8_t { Boolean, Integer, Float, Currency, Date, Time, DateTime, String, Memo, Blob };

// One value: its type, whether it is null, and its content in the member of its type
// (Integer for Boolean, Integer and Currency; Float for Float and the date-time types; Bytes
// for String, Memo and Blob).
struct TDbcValue {
    TDbcType Type = TDbcType::String;
    bool IsNull = true;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string Bytes;

    static TDbcValue Null(TDbcType Type) { return TDbcValue{Type, true, 0, 0, {}}; }
    static TDbcValue FromBoolean(bool Value) { return TDbcValue{TDbcType::Boolean, false, Value ? 1 : 0, 0, {}}; }
    static TDbcValue FromInteger(std::int64_t Value) { return TDbcValue{TDbcType::Integer, false, Value, 0, {}}; }
    static TDbcValue FromFloat(double Value) { return TDbcValue{TDbcType::Float, false, 0, Value, {}}; }
    static TDbcValue FromCurrency(std::int64_t Scaled) { return TDbcValue{TDbcType::Currency, false, Scaled, 0, {}}; }
    static TDbcValue FromDateTime(TDateTime Value, TDbcType Type = TDbcType::DateTime) {
        return TDbcValue{Type, false, 0, Value, {}};
    }
    static TDbcValue FromText(std::string Value) { return TDbcValue{TDbcType::String, false, 0, 0, std::move(Value)}; }
    static TDbcValue FromBlob(std::string Bytes) { return TDbcValue{TDbcType::Blob, false, 0, 0, std::move(Bytes)}; }
};

// A bound parameter: its name as the SQL wrote it (without the colon) and its value.
struct TDbcParam {
    std::string Name;
    TDbcValue Value;
};

// A result column: its name, type, size in characters or bytes (0 when unbounded) and scale.
struct TDbcColumn {
    std::string Name;
    TDbcType Type = TDbcType::String;
    std::int32_t Size = 0;
    std::int32_t Scale = 0;
};

// The rows of one statement, held by the client. A statement without rows has no columns.
class TDbcResult {
public:
    virtual ~TDbcResult() = default;
    virtual const std::vector<TDbcColumn>& Columns() const = 0;
    // Fills Row with the next row's values, one per column; false after the last row.
    virtual bool Next(std::vector<TDbcValue>& Row) = 0;
    // Rows changed by a statement without rows; -1 when unknown.
    virtual std::int64_t RowsAffected() const = 0;

    // Reading a row column by column, for results that can (ReadsColumns): Fetch moves to the
    // next row without converting it (false after the last row); Column gives column I of that
    // row as Next would, reusing Into's room; TextOrNull gives the bytes of a text column (String,
    // Memo, Blob) of that row, valid until the next Fetch, or empty for a NULL of any type, and
    // false for another type's value; DateTimeOrNull gives a Date, Time or DateTime column's
    // value, 0 for NULL (or a date no calendar has), and false for a column of another type.
    // Others raise EDbcError.
    virtual bool ReadsColumns() const { return false; }
    virtual bool Fetch();
    virtual void Column(std::size_t I, TDbcValue& Into);
    virtual bool TextOrNull(std::size_t I, std::string_view& Bytes);
    virtual bool DateTimeOrNull(std::size_t I, TDateTime& Value);
};

// How a driver's SQL marks a parameter: "?" for each use, in order (Params hold one entry per
// placeholder), or by name, "@name" or ":name" (Params hold one entry per distinct name).
enum class TDbcPlaceholderStyle : std::uint8_t { QuestionMark, AtName, ColonName };

// One open link to a server. Closing happens in the destructor.
class TDbcConnection {
public:
    virtual ~TDbcConnection() = default;
    virtual void SetReadCommitted() = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // False when the server no longer answers; never raises.
    virtual bool Ping() noexcept = 0;
    // The text as a string literal's content for this server (quotes doubled).
    virtual std::string EscapeString(std::string_view Text) = 0;
    // Runs SQL written with the driver's placeholders, Params bound as its style says.
    virtual std::unique_ptr<TDbcResult> Execute(std::string_view SQL, std::span<const TDbcParam> Params) = 0;
    // True once a call failed because the server closed or lost the connection: the connection
    // is of no further use (a pool closes it rather than handing it out again).
    bool Lost() const noexcept { return FLost; }

protected:
    // Drivers call this with each error they raise; ConnectionLost says which codes mean a
    // closed or lost connection.
    void NoteError(const EDbcError& Error, std::initializer_list<std::int32_t> ConnectionLost) noexcept {
        for (std::int32_t Code : ConnectionLost)
            FLost = FLost || Error.ErrorCode() == Code;
    }
    // A call was cancelled from another session: the connection is closed rather than reused.
    void NoteCancelled() noexcept { FLost = true; }

private:
    bool FLost = false;
};

// What a connection is opened with. Location is "host" or "host:port"; an empty Database
// connects to the server alone; CharSet "utf8", "UTF8" or empty means the full UTF-8 of the server.
struct TDbcConnectParams {
    std::string Location;
    std::string User;
    std::string Password;
    std::string Database;
    std::string CharSet;
    std::int32_t ConnectTimeoutSeconds = 10;
};

class TDbcDriver {
public:
    virtual ~TDbcDriver() = default;
    virtual TDbcPlaceholderStyle PlaceholderStyle() const = 0;
    // Raises EDbcUnreachable when the server cannot be reached, EDbcError when it refuses.
    virtual std::unique_ptr<TDbcConnection> Connect(const TDbcConnectParams& Params) = 0;
};

// Puts Driver under Protocol (exact, case-sensitive) and returns the driver it replaces; a
// null Driver removes the entry.
std::shared_ptr<TDbcDriver> RegisterDbcDriver(std::string_view Protocol, std::shared_ptr<TDbcDriver> Driver);
// Raises EDbcError "No database driver for protocol \"<protocol>\"" when none is registered.
std::shared_ptr<TDbcDriver> FindDbcDriver(std::string_view Protocol);

// Splits "host" or "host:port" (a bracketed IPv6 host keeps its colons); Port is 0 when absent.
// Raises EDbcError for a port that is not a number from 1 to 65535.
void SplitDbcLocation(std::string_view Location, std::string& Host, std::uint16_t& Port);

} // namespace ombrel
