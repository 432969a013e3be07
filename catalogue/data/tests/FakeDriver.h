#pragma once
// A driver for tests, registered under a protocol of a test's choosing or in place of "oracle"
// and "mssql". Its connections record every statement with its placeholders' bound values and
// every transaction step, answer canned rows, and raise canned server errors. Tests kill a
// connection (its pings fail) or make its rollback fail. Thread-safe: pool tests connect from
// many threads.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel::test {

struct TFakeStatement {
    std::string SQL;
    std::vector<TDbcParam> Params;
};

// What one fake connection shares with the test.
struct TFakeConnectionState {
    TDbcConnectParams Params;
    std::atomic<bool> Dead{false};
    std::atomic<bool> FailRollback{false};
    std::atomic<bool> Closed{false};
    std::atomic<int> Pings{0};
    std::mutex Lock;
    std::vector<std::string> Steps; // "read committed", "start", "commit", "rollback"
};

// Canned rows for statements containing a fragment; with ReadsColumns the result is read column
// by column (as the MySQL driver's is), else row by row.
struct TFakeRows {
    std::vector<TDbcColumn> Columns;
    std::vector<std::vector<TDbcValue>> Rows;
    bool ReadsColumns = false;
};

class TFakeDriver : public TDbcDriver {
public:
    explicit TFakeDriver(TDbcPlaceholderStyle Style = TDbcPlaceholderStyle::QuestionMark) : FStyle(Style) {}

    TDbcPlaceholderStyle PlaceholderStyle() const override { return FStyle; }
    std::unique_ptr<TDbcConnection> Connect(const TDbcConnectParams& Params) override;

    // Connect raises this error when its message is not empty: EDbcUnreachable when Unreachable.
    void RefuseConnections(std::string Message, bool Unreachable = false);
    // A statement whose text contains Fragment raises Error.
    void FailStatements(std::string Fragment, EDbcError Error);
    void AnswerRows(std::string Fragment, TFakeRows Rows);

    std::vector<TFakeStatement> Statements() const;
    std::vector<std::shared_ptr<TFakeConnectionState>> Connections() const;
    int ConnectAttempts() const { return FConnectAttempts; }

    // Used by the connections.
    void Record(TFakeStatement Statement);
    const TFakeRows* RowsFor(std::string_view SQL) const;
    const EDbcError* ErrorFor(std::string_view SQL) const;

private:
    TDbcPlaceholderStyle FStyle;
    mutable std::mutex FLock;
    std::string FRefusal;
    bool FUnreachable = false;
    std::vector<std::pair<std::string, EDbcError>> FErrors;
    std::vector<std::pair<std::string, TFakeRows>> FRows;
    std::vector<TFakeStatement> FStatements;
    std::vector<std::shared_ptr<TFakeConnectionState>> FConnections;
    std::atomic<int> FConnectAttempts{0};
};

// Registers a fake driver under Protocol for the life of this object and puts back what was
// there before.
class TFakeDriverRegistration {
public:
    TFakeDriverRegistration(std::string Protocol, TDbcPlaceholderStyle Style = TDbcPlaceholderStyle::QuestionMark);
    ~TFakeDriverRegistration();
    TFakeDriver& Driver() { return *FDriver; }

private:
    std::string FProtocol;
    std::shared_ptr<TFakeDriver> FDriver;
    std::shared_ptr<TDbcDriver> FPrevious;
};

} // namespace ombrel::test
