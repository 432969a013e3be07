/*
 * Answers statements from rows and errors scripted by a test instead of from a server. Connect
 * either throws the scripted refusal or returns a connection whose state object is shared with the
 * driver, so a test can still read its steps and closing after the connection is gone. Execute
 * keeps a fixed order: a dead connection throws, then the statement is recorded, then a matching
 * error is thrown, and last come the matching rows.
 */
#include "FakeDriver.h"

#include <ombrel/dbc/DbcStoredResult.h>
#include <ombrel/runtime/FrameworkUtils.h>

namespace ombrel::test {

namespace {

// Stored rows read column by column: Fetch moves to the next row, each column is read from it.
class TFakeColumnResult : public TDbcStoredResult {
public:
    bool ReadsColumns() const override { return true; }
    // The readers below take their values from FRow, so a Fetch must come first; before it FRow is
    // empty and at throws.
    bool Fetch() override { return Next(FRow); }
    void Column(std::size_t I, TDbcValue& Into) override { Into = FRow.at(I); }
    // False says that the column holds no text. A NULL of whatever type gives a view without a
    // data pointer, which tells it from an empty string. The view points into FRow and does not
    // outlast the row.
    bool TextOrNull(std::size_t I, std::string_view& Bytes) override {
        const TDbcValue& V = FRow.at(I);
        if (!V.IsNull && V.Type != TDbcType::String && V.Type != TDbcType::Memo && V.Type != TDbcType::Blob)
            return false;
        Bytes = V.IsNull ? std::string_view() : std::string_view(V.Bytes);
        return true;
    }
    bool DateTimeOrNull(std::size_t I, TDateTime& Value) override {
        const TDbcValue& V = FRow.at(I);
        // The type decides even for a NULL, unlike in TextOrNull: a NULL date returns true with 0,
        // a NULL number returns false.
        if (V.Type != TDbcType::Date && V.Type != TDbcType::Time && V.Type != TDbcType::DateTime)
            return false;
        Value = V.IsNull ? 0 : V.Float;
        return true;
    }

private:
    std::vector<TDbcValue> FRow;
};

std::unique_ptr<TDbcResult> FakeResult(const TFakeRows* Rows) {
    auto Result =
        Rows && Rows->ReadsColumns ? std::make_unique<TFakeColumnResult>() : std::make_unique<TDbcStoredResult>();
    // Columns and rows are copied, so one scripted answer can serve many statements. Without an
    // answer the statement counts as having changed one row.
    if (Rows) {
        Result->StoredColumns = Rows->Columns;
        Result->StoredRows = Rows->Rows;
    } else
        Result->Affected = 1;
    return Result;
}

class TFakeConnection : public TDbcConnection {
public:
    TFakeConnection(TFakeDriver& Driver, std::shared_ptr<TFakeConnectionState> State)
        : FDriver(Driver), FState(std::move(State)) {}
    ~TFakeConnection() override { FState->Closed = true; }

    void SetReadCommitted() override { Step("read committed"); }
    void StartTransaction() override { Step("start"); }
    void Commit() override { Step("commit"); }
    void Rollback() override {
        // Noted before the throw, so a failed rollback still shows among the steps.
        Step("rollback");
        if (FState->FailRollback || FState->Dead)
            throw EDbcError("Lost connection to server during query", 2013);
    }
    bool Ping() noexcept override {
        ++FState->Pings;
        return !FState->Dead;
    }
    std::string EscapeString(std::string_view Text) override {
        // The literal's content: QuotedStr without its enclosing quotes.
        std::string Quoted = QuotedStr(Text);
        return Quoted.substr(1, Quoted.size() - 2);
    }
    std::unique_ptr<TDbcResult> Execute(std::string_view SQL, std::span<const TDbcParam> Params) override {
        // Checked before recording, so a statement sent on a dead connection is missing from
        // Statements. NoteError gets the error before it is thrown.
        if (FState->Dead) {
            const EDbcError Gone("Lost connection to server during query", 2013);
            NoteError(Gone, {2006, 2013});
            throw Gone;
        }
        // Recorded before the error lookup, so failing statements are listed too. Text and
        // parameters are copied because the caller owns what the view and span point to.
        FDriver.Record(TFakeStatement{std::string(SQL), std::vector<TDbcParam>(Params.begin(), Params.end())});
        if (const EDbcError* Error = FDriver.ErrorFor(SQL))
            throw *Error;
        return FakeResult(FDriver.RowsFor(SQL));
    }

private:
    void Step(const char* Name) {
        std::lock_guard Lock(FState->Lock);
        FState->Steps.emplace_back(Name);
    }

    TFakeDriver& FDriver;
    std::shared_ptr<TFakeConnectionState> FState;
};

} // namespace

std::unique_ptr<TDbcConnection> TFakeDriver::Connect(const TDbcConnectParams& Params) {
    // Counted first, so refused attempts count as well.
    ++FConnectAttempts;
    std::lock_guard Lock(FLock);
    if (!FRefusal.empty() && FUnreachable)
        throw EDbcUnreachable(FRefusal, 2003);
    if (!FRefusal.empty())
        throw EDbcError(FRefusal, 2003);
    auto State = std::make_shared<TFakeConnectionState>();
    State->Params = Params;
    // The list takes a copy of the pointer before the next line moves it into the connection;
    // after the move State is null.
    FConnections.push_back(State);
    return std::make_unique<TFakeConnection>(*this, std::move(State));
}

void TFakeDriver::RefuseConnections(std::string Message, bool Unreachable) {
    std::lock_guard Lock(FLock);
    FRefusal = std::move(Message);
    FUnreachable = Unreachable;
}

void TFakeDriver::FailStatements(std::string Fragment, EDbcError Error) {
    std::lock_guard Lock(FLock);
    FErrors.emplace_back(std::move(Fragment), std::move(Error));
}

void TFakeDriver::AnswerRows(std::string Fragment, TFakeRows Rows) {
    std::lock_guard Lock(FLock);
    FRows.emplace_back(std::move(Fragment), std::move(Rows));
}

std::vector<TFakeStatement> TFakeDriver::Statements() const {
    std::lock_guard Lock(FLock);
    // Returns a copy made under the lock, which later statements do not change.
    return FStatements;
}

std::vector<std::shared_ptr<TFakeConnectionState>> TFakeDriver::Connections() const {
    std::lock_guard Lock(FLock);
    return FConnections;
}

void TFakeDriver::Record(TFakeStatement Statement) {
    std::lock_guard Lock(FLock);
    FStatements.push_back(std::move(Statement));
}

const TFakeRows* TFakeDriver::RowsFor(std::string_view SQL) const {
    std::lock_guard Lock(FLock);
    // The first fragment found in the statement wins, in the order added, so a narrow fragment
    // must be scripted before a wider one that also matches.
    for (const auto& [Fragment, Rows] : FRows)
        if (SQL.find(Fragment) != std::string_view::npos)
            return &Rows;
    return nullptr;
}

const EDbcError* TFakeDriver::ErrorFor(std::string_view SQL) const {
    std::lock_guard Lock(FLock);
    for (const auto& [Fragment, Error] : FErrors)
        if (SQL.find(Fragment) != std::string_view::npos)
            return &Error;
    return nullptr;
}

TFakeDriverRegistration::TFakeDriverRegistration(std::string Protocol, TDbcPlaceholderStyle Style)
    : FProtocol(std::move(Protocol)), FDriver(std::make_shared<TFakeDriver>(Style)) {
    // Keeps the driver that held the protocol until now, which the destructor puts back. Nested
    // registrations of one protocol must therefore end in reverse order.
    FPrevious = RegisterDbcDriver(FProtocol, FDriver);
}

TFakeDriverRegistration::~TFakeDriverRegistration() { RegisterDbcDriver(FProtocol, FPrevious); }

} // namespace ombrel::test
