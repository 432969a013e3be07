/*
 * Turns an upgrade script into versioned steps and compares them with what a live database holds.
 * UpgradeStepsOf cuts the script at its version markers and stores with each statement the effect
 * SchemaEffectOf reads from its text. SchemaHolds checks such an effect by running a count from
 * CountQuery against the system tables, and RecogniseSteps builds on it to judge how far a
 * database without a recorded version has come. Where a version is recorded, StepsUpTo turns it
 * into a number of steps. The last three functions read, create and fill the version table, which
 * has to exist before WriteSchemaVersion runs.
 */
#include "UpgradeSteps.h"

#include <regex>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace {

// The version of a marker: from the ninth character, less a final "]", trimmed; "" when it does
// not parse.
std::string MarkerVersion(std::string_view Command) {
    // Needs a command of eight characters or more, since substr raises beyond the end;
    // UpgradeStepsOf asks IsVersionMarker first. For "[Version 1.2.3]" the rest is " 1.2.3]",
    // which ends up as "1.2.3".
    std::string_view Text = Command.substr(8);
    if (Text.ends_with(']'))
        Text.remove_suffix(1);
    std::string Version = Trim(Text);
    std::int32_t Major, Minor, Revision;
    return ParseVersionNumber(Version, Major, Minor, Revision) ? Version : std::string();
}

// The rows of a query, opened.
std::unique_ptr<TAnyDBRecordset> Opened(TDataConnection_AbstractDB& Connection, const std::string& SQL) {
    std::unique_ptr<TAnyDBRecordset> Rows = Connection.GetRecordSet(SQL);
    Rows->Open();
    return Rows;
}

// A query counting the schema objects that match Effect (names are word characters only).
std::string CountQuery(TDatabaseKind Kind, const TSchemaEffect& Effect) {
    using TKind = TSchemaEffect::TKind;
    // The names go into the SQL unescaped. That holds because the patterns in SchemaEffectOf
    // capture only \w characters, and a caller that builds an effect by hand must keep to the same
    // rule.
    if (Kind == TDatabaseKind::dkFirebird) {
        // Unquoted names are stored in capitals.
        const std::string Name = "'" + UpperCase(Effect.Name) + "'", Table = "'" + UpperCase(Effect.Table) + "'";
        switch (Effect.Kind) {
        case TKind::Table:
            return "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + Name;
        case TKind::Index:
            return "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = " + Name;
        case TKind::Column:
            return "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + Table +
                   " AND RDB$FIELD_NAME = " + Name;
        case TKind::None:
            break;
        }
    } else if (Kind == TDatabaseKind::dkMySQL) {
        // DATABASE() limits the count to the current schema, so a table of the same name in
        // another schema on the server is not counted. Index names are unique only within a table
        // in MySQL, hence the table name in this condition.
        const std::string Schema = "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + Effect.Table + "'";
        switch (Effect.Kind) {
        case TKind::Table:
            return "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                   Effect.Name + "'";
        case TKind::Index:
            // STATISTICS has one row for each column of an index, so a two-column index counts 2.
            // SchemaHolds therefore tests for more than zero, not for one.
            return "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE " + Schema + " AND INDEX_NAME = '" +
                   Effect.Name + "'";
        case TKind::Column:
            return "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE " + Schema + " AND COLUMN_NAME = '" +
                   Effect.Name + "'";
        case TKind::None:
            break;
        }
    }
    // Reached for other database kinds and also for an effect of kind None, so callers must leave
    // out None before they ask.
    throw Exception("The schema of this database kind is not checked.");
}

} // namespace

bool IsVersionMarker(std::string_view Line) { return Line.size() >= 8 && StringsEqual(Line.substr(0, 8), "[Version"); }

// Tries the patterns in turn and takes the first that fits. They are anchored at the start, so a
// statement with leading blanks or a comment in front gives None. The static patterns are compiled
// once, on the first call.
TSchemaEffect SchemaEffectOf(const std::string& Statement) {
    using TKind = TSchemaEffect::TKind;
    static const std::regex CreateTable(R"(^CREATE\s+TABLE\s+(\w+))", std::regex::icase);
    static const std::regex CreateIndex(R"(^CREATE\s+(?:UNIQUE\s+)?(?:(?:ASC|DESC)\w*\s+)?INDEX\s+(\w+)\s+ON\s+(\w+))",
                                        std::regex::icase);
    // The end anchor accepts a single name only: "DROP TABLE A, B" does not match and so gives
    // None, which means it is not checked.
    static const std::regex DropTable(R"(^DROP\s+TABLE\s+(\w+)\s*;?$)", std::regex::icase);
    static const std::regex DropIndex(R"(^DROP\s+INDEX\s+(\w+)(?:\s+ON\s+(\w+))?\s*;?$)", std::regex::icase);
    // ADD or DROP of a column; ADD CONSTRAINT, PRIMARY KEY, INDEX and the like are not columns.
    static const std::regex AlterColumn(R"(^ALTER\s+TABLE\s+(\w+)\s+(ADD|DROP)\s+(?:COLUMN\s+)?(\w+))",
                                        std::regex::icase);
    static const std::regex NotColumn(R"(^(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|INDEX|KEY|CHECK|FULLTEXT|SPATIAL)$)",
                                      std::regex::icase);
    std::smatch Match;
    if (std::regex_search(Statement, Match, CreateTable))
        return {TKind::Table, Match[1].str(), "", true};
    if (std::regex_search(Statement, Match, CreateIndex))
        return {TKind::Index, Match[1].str(), Match[2].str(), true};
    if (std::regex_search(Statement, Match, DropTable))
        return {TKind::Table, Match[1].str(), "", false};
    if (std::regex_search(Statement, Match, DropIndex))
        return {TKind::Index, Match[1].str(), Match[2].str(), false};
    // "ALTER TABLE T ADD COLUMN C INT" gives column C of table T, present. "ALTER TABLE T ADD
    // CONSTRAINT ..." captures CONSTRAINT as the third group, which NotColumn turns away.
    if (std::regex_search(Statement, Match, AlterColumn) && !std::regex_match(Match[3].str(), NotColumn))
        return {TKind::Column, Match[3].str(), Match[1].str(), StringsEqual(Match[2].str(), "ADD")};
    return {};
}

// Lines is taken by value because reading commands uses it up; an empty command ends the loop.
std::vector<TUpgradeStep> UpgradeStepsOf(std::deque<std::string> Lines) {
    std::vector<TUpgradeStep> Steps;
    for (std::string Command = TDataSource_AbstractDB::GetNextSQLCommand(Lines); !Command.empty();
         Command = TDataSource_AbstractDB::GetNextSQLCommand(Lines)) {
        if (IsVersionMarker(Command)) {
            if (std::string Version = MarkerVersion(Command); !Version.empty())
                Steps.push_back({std::move(Version), {}});
        } else if (!Steps.empty()) {
            Steps.back().Statements.push_back({Command, SchemaEffectOf(Command)});
        }
    }
    return Steps;
}

// Stops at the first newer step, so it relies on the script listing versions in ascending order.
// With steps 1.0.0, 1.1.0 and 1.2.0, version 1.1.0 gives 2.
std::size_t StepsUpTo(const std::vector<TUpgradeStep>& Steps, const std::string& Version) {
    std::size_t Count = 0;
    while (Count < Steps.size() && CompareVersionNumbers(Steps[Count].Version, Version) <= 0)
        ++Count;
    return Count;
}

bool SchemaHolds(TDataConnection_AbstractDB& Connection, const TSchemaEffect& Effect) {
    // The temporary recordset lives until the end of this full expression, long enough for the
    // field to be read.
    const bool Exists = Opened(Connection, CountQuery(Connection.DatabaseKind(), Effect))
                            ->GetProperty_Field(0)
                            .GetProperty_AsInteger() > 0;
    return Exists == Effect.Present;
}

TRecognisedSteps RecogniseSteps(TDataConnection_AbstractDB& Connection, const std::vector<TUpgradeStep>& Steps) {
    TRecognisedSteps Found;
    std::size_t Step = 0;
    for (; Step < Steps.size(); ++Step) {
        std::size_t Made = 0, Held = 0;
        // Only checkable creations are counted as evidence. A missing table, index or column may
        // never have been there, so drops prove nothing about whether a step ran.
        for (const TUpgradeStatement& Statement : Steps[Step].Statements)
            if (Statement.Effect.Kind != TSchemaEffect::TKind::None && Statement.Effect.Present) {
                ++Made;
                Held += SchemaHolds(Connection, Statement.Effect) ? 1 : 0;
            }
        // The first step with something missing ends the search, and later steps are not looked
        // at. Example: step 1 made its table, step 2 only updates rows, step 3 lacks its table.
        // Least stays at 1, because step 2 leaves no trace, and Most becomes 2. Had step 3 been
        // complete, Least would have risen to 3 and covered step 2 as well.
        if (Held < Made) {
            Found.Begun = Held > 0;
            break;
        }
        // A step that creates something shows it ran; one that runs only other statements does not.
        if (Made > 0 || Steps[Step].Statements.empty())
            Found.Least = Step + 1;
    }
    Found.Most = Step;
    return Found;
}

std::string RecordedSchemaVersion(TDataConnection_AbstractDB& Connection) {
    // Selecting from a missing table would raise, so its existence is checked first.
    if (!SchemaHolds(Connection, {TSchemaEffect::TKind::Table, cSchemaVersionTable, "", true}))
        return {};
    std::unique_ptr<TAnyDBRecordset> Rows =
        Opened(Connection, std::string("SELECT Version FROM ") + cSchemaVersionTable);
    return Rows->EOF_() ? std::string() : Trim(Rows->GetProperty_Field(0).GetProperty_AsString());
}

void MakeSchemaVersionTable(TDataConnection_AbstractDB& Connection) {
    if (SchemaHolds(Connection, {TSchemaEffect::TKind::Table, cSchemaVersionTable, "", true}))
        return;
    Connection.ExecuteStatement(std::string("CREATE TABLE ") + cSchemaVersionTable + " (Version VARCHAR(40) NOT NULL)");
}

void WriteSchemaVersion(TDataConnection_AbstractDB& Connection, const std::string& Version) {
    // Delete and insert together keep the table at one row. Both belong in one transaction, or a
    // failure between them would leave no version recorded.
    Connection.ExecuteStatement(std::string("DELETE FROM ") + cSchemaVersionTable);
    Connection.ExecuteStatement(std::string("INSERT INTO ") + cSchemaVersionTable + " (Version) VALUES ('" +
                                StringReplace(Version, "'", "''", rfReplaceAll) + "')");
}

} // namespace ombrel
