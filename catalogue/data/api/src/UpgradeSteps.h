#pragma once
// The steps of an upgrade script, what each statement leaves in the schema, and the schema
// version the database records. The upgrade (TDataSource_AbstractDB::UpgradeTables) runs a step
// by skipping each statement whose effect the schema already holds, so a step cut short runs
// again; a database made before versions were recorded is recognised by what its steps created.
// Used on the calling thread; nothing is kept between calls.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TDataConnection_AbstractDB;

// The table that records the schema version: one row, the version of the last step that ran.
inline constexpr const char* cSchemaVersionTable = "CAT_SchemaVersion";

// What a statement leaves in the schema, as far as the upgrade can check it.
struct TSchemaEffect {
    enum class TKind { None, Table, Index, Column };
    TKind Kind = TKind::None; // None: a statement whose effect is not checked (it runs each time)
    std::string Name;         // the table, index or column
    std::string Table;        // the index's or column's table; "" for a Firebird DROP INDEX
    bool Present = true;      // made (CREATE, ADD) or removed (DROP)
};

struct TUpgradeStatement {
    std::string SQL;
    TSchemaEffect Effect;
};

// The statements after one version marker, up to the next marker whose version parses.
struct TUpgradeStep {
    std::string Version;
    std::vector<TUpgradeStatement> Statements;
};

// Whether a script line (or command) is a version marker: it begins with "[Version".
bool IsVersionMarker(std::string_view Line);

// The effect of CREATE TABLE, CREATE [UNIQUE] INDEX, DROP TABLE, DROP INDEX, ALTER TABLE ... ADD
// or DROP [COLUMN]; None for any other statement.
TSchemaEffect SchemaEffectOf(const std::string& Statement);

// The steps of an upgrade script's lines in their order. Statements before the first marker
// belong to no step; those after a marker whose version does not parse belong to the step before.
std::vector<TUpgradeStep> UpgradeStepsOf(std::deque<std::string> Lines);

// The number of Steps whose version is Version or older: the steps a database of Version holds.
std::size_t StepsUpTo(const std::vector<TUpgradeStep>& Steps, const std::string& Version);

// Whether the schema seen through Connection (in its open transaction, if any) holds Effect.
bool SchemaHolds(TDataConnection_AbstractDB& Connection, const TSchemaEffect& Effect);

// How many steps a database that records no version holds, judged by what the steps create:
// a step holds when it creates nothing or all it creates exists. The count lies between Least
// (steps that create nothing and come last may not have run) and Most; Begun is set when the
// step after Most has made part of what it creates.
struct TRecognisedSteps {
    std::size_t Least = 0, Most = 0;
    bool Begun = false;
};
TRecognisedSteps RecogniseSteps(TDataConnection_AbstractDB& Connection, const std::vector<TUpgradeStep>& Steps);

// The version recorded, or "" when the table is missing or holds no row.
std::string RecordedSchemaVersion(TDataConnection_AbstractDB& Connection);
// Creates the version table when it is missing, committed on its own (Firebird writes a table's
// rows only once it is committed).
void MakeSchemaVersionTable(TDataConnection_AbstractDB& Connection);
// Replaces the recorded version by Version, in the connection's open transaction; raises on failure.
void WriteSchemaVersion(TDataConnection_AbstractDB& Connection, const std::string& Version);

} // namespace ombrel
