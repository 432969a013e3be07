/*
 * Finds the unique keys an upgrade script declares and rewrites the stored keys that the
 * natural-key rule changes. UniqueKeysOf turns the script's statements into TUniqueKey entries,
 * which NormalizeStoredKeys works through in one transaction. For each key the changed rows are
 * first read completely, then checked and updated one by one. TFindings collects the results over
 * all keys, and a single pair that would merge rolls everything back.
 */
#include "StoredKeys.h"

#include <map>
#include <optional>
#include <regex>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/api/NaturalKeys.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel {

namespace {

using TKeyValues = std::vector<std::optional<std::string>>; // one per column; empty for NULL

// A stored row whose key the rule changes.
struct TChangedRow {
    std::string GUID;
    // Both run parallel to TUniqueKey::Columns: index i is the same column in each, and a NULL
    // stays NULL in Normal.
    TKeyValues Stored, Normal;
};

// What the pass found over all keys.
struct TFindings {
    // Each entry begins with a line break, so the texts can be appended directly to a heading.
    std::string Merged, Refused;
    // Counts rows, so a key of two columns that both change adds 1.
    std::int32_t Rewritten = 0;
};

// ShownKey makes invisible characters readable, without which a stored key and its normal form
// could look the same in the message. The values "a" and NULL give 'a', NULL.
std::string Shown(const TKeyValues& Values) {
    std::string Text;
    for (const auto& Value : Values) {
        if (!Text.empty())
            Text += ", ";
        Text += Value ? "'" + EscapeLogText(ShownKey(*Value)) + "'" : "NULL";
    }
    return Text;
}

// "C1 = :K0 AND C2 IS NULL ..." over the key's columns, for the values given.
std::string KeyCondition(const TUniqueKey& Key, const TKeyValues& Values) {
    // NULL needs its own form because "= NULL" matches no row in SQL. The parameter number stays
    // the column's index: for columns A, B, C with B NULL the text is "A = :K0 AND B IS NULL AND C
    // = :K2".
    std::string Condition;
    for (std::size_t i = 0; i < Key.Columns.size(); ++i)
        Condition +=
            (i ? " AND " : "") + Key.Columns[i] + (Values[i] ? " = :K" + std::to_string(i) : std::string(" IS NULL"));
    return Condition;
}

// Skips NULLs and numbers by column index, exactly as KeyCondition and Rewrite name their
// parameters; the three must change together.
void BindValues(TAnyDBRecordset& Statement, const TKeyValues& Values) {
    for (std::size_t i = 0; i < Values.size(); ++i)
        if (Values[i])
            Statement.ParamByName("K" + std::to_string(i)).SetProperty_AsString(*Values[i]);
}

// The rows of the key's table whose stored key the rule changes; refused keys go to Findings.
// False when the table cannot be read.
bool ReadChangedRows(TDataConnection_AbstractDB& Connection, const TUniqueKey& Key, std::vector<TChangedRow>& Changed,
                     TFindings& Findings) {
    std::unique_ptr<TAnyDBRecordset> Rows;
    try {
        Rows = Connection.GetRecordSet("SELECT GUID, " + Key.ColumnList + " FROM " + Key.Table + " ORDER BY GUID");
        Rows->Open();
    } catch (const std::exception&) {
        // Only preparing and opening the query is covered. A failure while stepping through the
        // rows leaves this method and makes NormalizeStoredKeys roll back.
        return false;
    }
    for (; !Rows->EOF_(); Rows->Next()) {
        TChangedRow Row;
        Row.GUID = Rows->GetProperty_Field(0).GetProperty_AsString();
        bool Refused = false;
        // Field 0 is the GUID, so the key's columns start at 1.
        for (std::int32_t i = 1; i <= static_cast<std::int32_t>(Key.Columns.size()); ++i) {
            const TAnyDBField& Field = Rows->GetProperty_Field(i);
            Row.Stored.push_back(Field.GetProperty_IsNull() ? std::nullopt
                                                            : std::optional(Field.GetProperty_AsString()));
            Row.Normal.push_back(Row.Stored.back());
            if (Row.Normal.back() && NormalizeNaturalKey(*Row.Normal.back()) != TKeyFault::None)
                Refused = true;
        }
        // One refused column keeps the whole row out of Changed, even if the rule would alter its
        // other columns.
        if (Refused)
            Findings.Refused +=
                "\n" + Key.Table + " (" + Key.ColumnList + "): row " + Row.GUID + " holds " + Shown(Row.Stored);
        else if (Row.Normal != Row.Stored)
            Changed.push_back(std::move(Row));
    }
    return true;
}

// The GUID of another row holding Values as its key, as the database compares; empty when none.
std::string OtherRowOfKey(TDataConnection_AbstractDB& Connection, const TUniqueKey& Key, const TKeyValues& Values,
                          const std::string& GUID) {
    // The row itself is excluded because a database that ignores case or trailing spaces may find
    // its old key equal to the new one, and the row would be reported as its own duplicate.
    std::unique_ptr<TAnyDBRecordset> Query = Connection.CreateRecordSet(
        "SELECT GUID FROM " + Key.Table + " WHERE " + KeyCondition(Key, Values) + " AND GUID <> :RowGUID", false);
    Query->Prepare();
    BindValues(*Query, Values);
    Query->ParamByName("RowGUID").SetProperty_AsString(GUID);
    Query->Open();
    return Query->EOF_() ? std::string() : Query->GetProperty_Field(0).GetProperty_AsString();
}

void Rewrite(TDataConnection_AbstractDB& Connection, const TUniqueKey& Key, const TChangedRow& Row) {
    // Never stays empty: a row is in Changed only if Normal differs from Stored, which takes at
    // least one column that is not NULL.
    std::string Assignments;
    for (std::size_t i = 0; i < Key.Columns.size(); ++i)
        if (Row.Normal[i])
            Assignments += (Assignments.empty() ? "" : ", ") + Key.Columns[i] + " = :K" + std::to_string(i);
    std::unique_ptr<TAnyDBRecordset> Update =
        Connection.CreateRecordSet("UPDATE " + Key.Table + " SET " + Assignments + " WHERE GUID = :RowGUID", true);
    Update->Prepare();
    BindValues(*Update, Row.Normal);
    Update->ParamByName("RowGUID").SetProperty_AsString(Row.GUID);
    Update->Execute();
}

// Rewrites the changed rows of one key in the open transaction, or names the pairs it would merge.
void RewriteKey(TDataConnection_AbstractDB& Connection, const TUniqueKey& Key, const std::vector<TChangedRow>& Changed,
                TFindings& Findings) {
    // The pointers lead into Changed, which must not be altered while the map is in use. GUIDs are
    // put in upper case so that spellings differing only in case meet.
    std::map<std::string, const TKeyValues*> StoredOf;
    for (const TChangedRow& Row : Changed)
        StoredOf[UpperCase(Row.GUID)] = &Row.Stored;
    // Each lookup sees the rewrites made before it. With " a" in row 1 and "  a" in row 2, row 1
    // becomes "a"; row 2 then finds row 1 and is recorded as a merge. The loop goes on after a
    // merge so that the message names the later pairs too.
    for (const TChangedRow& Row : Changed) {
        const std::string Other = OtherRowOfKey(Connection, Key, Row.Normal, Row.GUID);
        if (Other.empty()) {
            Rewrite(Connection, Key, Row);
            ++Findings.Rewritten;
            continue;
        }
        // The other row may be one this pass has rewritten already: it is named as stored.
        const auto Earlier = StoredOf.find(UpperCase(Other));
        Findings.Merged += "\n" + Key.Table + " (" + Key.ColumnList + "): " + Shown(Row.Stored) + " of row " +
                           Row.GUID + " becomes " + Shown(Row.Normal) + ", the key of row " + Other +
                           (Earlier != StoredOf.end() ? " (stored as " + Shown(*Earlier->second) + ")" : "");
    }
}

} // namespace

// Lines is taken by value because GetNextSQLCommand uses it up; the loop ends at the first empty
// command.
std::vector<TUniqueKey> UniqueKeysOf(std::deque<std::string> Lines) {
    // Table and column names must be plain words: a name in quotes or with a schema in front does
    // not match, and its index is passed over.
    static const std::regex Statement(R"(^\s*CREATE\s+UNIQUE\s+INDEX\s+\w+\s+ON\s+(\w+)\s*\(([\w\s,]+)\))",
                                      std::regex::icase);
    static const std::regex Column(R"(\w+)");
    std::vector<TUniqueKey> Keys;
    for (std::string Command = TDataSource_AbstractDB::GetNextSQLCommand(Lines); !Command.empty();
         Command = TDataSource_AbstractDB::GetNextSQLCommand(Lines)) {
        std::smatch Match;
        if (!std::regex_search(Command, Match, Statement))
            continue;
        TUniqueKey Key{Match[1].str(), Trim(Match[2].str()), {}};
        for (std::sregex_iterator It(Key.ColumnList.begin(), Key.ColumnList.end(), Column), End; It != End; ++It)
            Key.Columns.push_back(It->str());
        Keys.push_back(std::move(Key));
    }
    return Keys;
}

std::string NormalizeStoredKeys(TDataConnection_AbstractDB& Connection, const std::vector<TUniqueKey>& Keys) {
    TFindings Findings;
    Connection.StartTransaction();
    try {
        for (const TUniqueKey& Key : Keys) {
            std::vector<TChangedRow> Changed;
            if (ReadChangedRows(Connection, Key, Changed, Findings))
                RewriteKey(Connection, Key, Changed, Findings);
        }
    } catch (const std::exception&) {
        Connection.RollbackTransaction();
        throw;
    }
    // Tested only after the last key, so one run reports the merges of every table that could be
    // read. The rollback also undoes the rewrites that met no other row.
    if (!Findings.Merged.empty()) {
        Connection.RollbackTransaction();
        throw EActionFailed("The key rule makes stored keys equal; merge their rows before the upgrade." +
                            Findings.Merged);
    }
    Connection.CommitTransaction();
    std::string Done;
    if (Findings.Rewritten > 0)
        Done = IntToStr(Findings.Rewritten) + " stored key(s) put in the key rule's form.";
    // Refused keys do not stop the upgrade: the rewrites are already committed, and these rows are
    // only listed in the answer.
    if (!Findings.Refused.empty())
        Done += std::string(Done.empty() ? "" : "\n") + "Keys the rule refuses, left as they are:" + Findings.Refused;
    return Done;
}

} // namespace ombrel
