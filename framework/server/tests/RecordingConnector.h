// A database connector for tests: it records every statement it is given with the values bound
// to its parameters, answers queries from canned rows and applies updates to them. A row
// answers a statement on its table when each bound parameter equals the row's column of that
// name; the selected columns are read from the statement's SELECT list and become the record
// set's fields, typed as the canned column says (what FormatDBField and the controls read).
// The connector outlives its connections; its rows and records are locked, so connections on
// several threads may use it at once.
#pragma once

#include <ombrel/server/ServiceConnector.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrel {

// How a canned column's text value reads: dates and times as day counts ("45000.5").
enum class TCannedKind { ckText, ckInteger, ckFloat, ckCurrency, ckDate, ckTime, ckDateTime };

struct TCannedColumn {
    std::string Name, Value;
    bool IsBlob = false;
    TCannedKind Kind = TCannedKind::ckText;
    bool IsNull = false;
    std::string DisplayLabel = {};
    int32_t TimeZoneOffset = 0;
};

struct TCannedRow {
    std::string Table;
    std::vector<TCannedColumn> Columns;
};

struct TRecordedStatement {
    std::string SQL, DatasourceName;
    bool ForUpdate = false;
    // Parameter name and the bound value as "<type>:<value>" (Boolean, Integer, Double,
    // Currency, DateTime, String, Blob).
    std::vector<std::pair<std::string, std::string>> Params;
    bool Opened = false, Executed = false;
};

class TRecordingServiceConnector : public TDatabaseServiceConnector {
    OMBREL_DECLARE_CLASS(TRecordingServiceConnector, TDatabaseServiceConnector)
public:
    TRecordingServiceConnector();
    TDatabaseCapabilities Capabilities() const override { return FCapabilities; }

    void SetCapabilities(TDatabaseCapabilities Value) { FCapabilities = Value; }
    void AddRow(TCannedRow Row);
    std::vector<TCannedRow> Rows() const;
    std::vector<TRecordedStatement> Statements() const;
    // When set, each statement run is also appended to this file as one line: the SQL, then
    // " | " and name=value for each parameter.
    std::string JournalFile;

    // Used by the connector's record sets.
    void Record(TRecordedStatement Statement);
    // The rows of Table matching every parameter; copies.
    std::vector<TCannedRow> Select(std::string_view Table, const TRecordedStatement& Statement) const;
    // In the rows of Table matching the statement's other parameters, sets the column of each
    // blob parameter's name to its bytes.
    void Update(std::string_view Table, const TRecordedStatement& Statement);

private:
    TDatabaseCapabilities FCapabilities;
    mutable std::mutex FLock;
    std::vector<TCannedRow> FRows;
    std::vector<TRecordedStatement> FStatements;
};

} // namespace ombrel
