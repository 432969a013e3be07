// The four back ends of the price-history statements.

#include "_CatalogueDatabaseDialect.h"

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>

namespace ombrel {

namespace {

// The plain insert is used by the Oracle back end when no row exists for the supplier item yet. It
// names the same four parameters as the update it alternates with, so ExecuteWithSnapshot can bind
// either text.
const std::string cSnapshotInsert = "INSERT INTO CAT_SItemHistoryOptimization(SItemGUID, HistoryGUID, "
                                    "AvailableQuantity, Currency) VALUES (:SItemGUID, :HistoryGUID, "
                                    ":AvailableQuantity, :Currency)";

class TFirebirdDialect : public TCatalogueDialect {
public:
    std::string DueItemsSQL(std::int32_t Limit) const override {
        // The limit has to follow SELECT directly in Firebird, so the text is built around it: a
        // Limit of 50 gives "SELECT FIRST 50 C.RefreshDate AS HistoryDate, ...". With the
        // ascending ORDER BY, the cut keeps the items that have waited longest.
        return "SELECT FIRST " + std::to_string(Limit) +
               " C.RefreshDate AS HistoryDate, M.* FROM CAT_MItemUpdateHistory C JOIN CAT_MItem M ON M.GUID = "
               "C.MItemGUID WHERE C.SupplierGUID = :SupplierGUID  AND     C.RefreshDate < :DueBefore ORDER BY "
               "C.RefreshDate ASC";
    }
    // Matches on the table's primary key SItemGUID.
    void WriteLatestSnapshot(TDataConnection_AbstractDB& Connection, const CAT_SItemHistory& History) const override {
        ExecuteWithSnapshot(Connection,
                            "UPDATE OR INSERT INTO CAT_SItemHistoryOptimization(SItemGUID, HistoryGUID, "
                            "AvailableQuantity, Currency)     VALUES (:SItemGUID, :HistoryGUID, :AvailableQuantity, "
                            ":Currency)",
                            History);
    }
    // Firebird 3 sorts every column of the joined rows at its declared width: with the
    // catalogue's texts of up to 2,000 characters, an ORDER BY over a few dozen pricing rows
    // costs more than the rest of the query.
    bool OrdersPricingRowsAfterReading() const override { return true; }
    std::string LeaseTableSQL() const override {
        // Firebird stores unquoted identifiers in upper case, so the name is compared in that
        // form; the mixed-case spelling would find no row.
        return "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CAT_REFRESHLEASE'";
    }
};

class TMySQLDialect : public TCatalogueDialect {
public:
    std::string DueItemsSQL(std::int32_t Limit) const override {
        return "SELECT C.RefreshDate AS HistoryDate, M.* FROM CAT_MItemUpdateHistory C JOIN CAT_MItem M ON M.GUID = "
               "C.MItemGUID WHERE C.SupplierGUID = :SupplierGUID AND C.RefreshDate < :DueBefore ORDER BY "
               "C.RefreshDate ASC LIMIT " +
               std::to_string(Limit);
    }
    void WriteLatestSnapshot(TDataConnection_AbstractDB& Connection, const CAT_SItemHistory& History) const override {
        // The insert turns into an update when it hits a unique key, so it relies on SItemGUID
        // being one; otherwise each call would add a row. VALUES(column) is the value the insert
        // would have stored, which lets each parameter appear just once in the text.
        ExecuteWithSnapshot(Connection,
                            "INSERT INTO CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, "
                            "Currency) VALUES (:SItemGUID, :HistoryGUID, :AvailableQuantity, :Currency) ON "
                            "DUPLICATE KEY UPDATE HistoryGUID = VALUES(HistoryGUID), AvailableQuantity = "
                            "VALUES(AvailableQuantity), Currency = VALUES(Currency)",
                            History);
    }
    // MariaDB takes no alias on the target of a single-table DELETE.
    std::vector<std::string> CleanUpSQL() const override {
        // With no alias to use, the subquery names the target table in full. The conditions are
        // those of the base class, and so is the order of the two deletes.
        return {"DELETE FROM CAT_SItemPricing WHERE NOT EXISTS (SELECT 0 FROM CAT_SItemHistoryOptimization O WHERE "
                "O.HistoryGUID = CAT_SItemPricing.SItemHistoryGUID)",
                "DELETE FROM CAT_SItemHistory WHERE NOT EXISTS (SELECT 0 FROM CAT_SItemHistoryOptimization O WHERE "
                "O.HistoryGUID = CAT_SItemHistory.GUID)"};
    }
    std::string LeaseTableSQL() const override {
        // The information schema lists the tables of each database the login can see, so the check
        // is narrowed to the current one. Without that, a lease table in a neighbouring database
        // would count.
        return "SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
               "'CAT_RefreshLease'";
    }
};

class TOracleDialect : public TCatalogueDialect {
public:
    std::string DueItemsSQL(std::int32_t Limit) const override {
        // A window function can't be used in the WHERE of its own query level, so the rows are
        // numbered inside and cut outside. The outer ORDER BY is needed as well, because a
        // subquery's order isn't guaranteed to carry over. The result has one extra column,
        // RowNumber.
        return "SELECT * FROM (SELECT           C.RefreshDate AS HistoryDate,           M.*,           ROW_NUMBER() "
               "OVER (ORDER BY C.RefreshDate ASC) AS RowNumber       FROM CAT_MItemUpdateHistory C           JOIN "
               "CAT_MItem M               ON M.GUID = C.MItemGUID       WHERE C.SupplierGUID = :SupplierGUID AND  "
               "         C.RefreshDate < :DueBefore      ) WHERE RowNumber <= " +
               std::to_string(Limit) + " ORDER BY RowNumber";
    }
    void WriteLatestSnapshot(TDataConnection_AbstractDB& Connection, const CAT_SItemHistory& History) const override {
        // The write takes two steps here: look for the supplier item's row, then choose the update
        // or the insert by what was found.
        bool Exists = false;
        {
            // The inner block releases the lookup's record set before the write starts; only the
            // flag outlives it.
            std::unique_ptr<TAnyDBRecordset> Query = Connection.CreateRecordSet(
                "SELECT SItemGUID FROM CAT_SItemHistoryOptimization WHERE SItemGUID = :SItemGUID", false);
            Query->Prepare();
            Query->ParamByName("SItemGUID").SetProperty_AsString(History.SItemGUID);
            Query->Open();
            Exists = !Query->EOF_();
        }
        // Both texts contain the four parameter names ExecuteWithSnapshot binds. A parameter
        // dropped from one of them would break the binding for that branch only.
        ExecuteWithSnapshot(Connection,
                            Exists ? "UPDATE CAT_SItemHistoryOptimization SET     HistoryGUID       = :HistoryGUID,  "
                                     "   AvailableQuantity = :AvailableQuantity,     Currency          = :Currency "
                                     "WHERE SItemGUID = :SItemGUID"
                                   : cSnapshotInsert,
                            History);
    }
    std::string LeaseTableSQL() const override {
        // USER_TABLES lists only the tables owned by the connected user. Oracle keeps unquoted
        // names in upper case, hence the spelling.
        return "SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = 'CAT_REFRESHLEASE'";
    }
};

class TMSSQLDialect : public TCatalogueDialect {
public:
    std::string DueItemsSQL(std::int32_t Limit) const override {
        // TOP without an ORDER BY would pick arbitrary rows; with the ascending refresh date it
        // takes the oldest ones.
        return "SELECT TOP(" + std::to_string(Limit) +
               ") C.RefreshDate AS HistoryDate, M.* FROM CAT_MItemUpdateHistory C     JOIN CAT_MItem M ON M.GUID = "
               "C.MItemGUID WHERE C.SupplierGUID = :SupplierGUID AND     C.RefreshDate < :DueBefore ORDER BY "
               "C.RefreshDate ASC";
    }
    // One batch.
    void WriteLatestSnapshot(TDataConnection_AbstractDB& Connection, const CAT_SItemHistory& History) const override {
        // @@ROWCOUNT holds the count of the statement just before it, so the IF must follow the
        // UPDATE directly. A count of 0 means the supplier item has no row yet, and the insert
        // runs. The parameters occur in both halves of the text but are bound once, by name.
        ExecuteWithSnapshot(Connection,
                            "UPDATE CAT_SItemHistoryOptimization SET     HistoryGUID = :HistoryGUID,     "
                            "AvailableQuantity = :AvailableQuantity,     Currency = :Currency WHERE SItemGUID = "
                            ":SItemGUID; IF @@ROWCOUNT = 0     INSERT INTO CAT_SItemHistoryOptimization(SItemGUID, "
                            "HistoryGUID, AvailableQuantity, Currency)         VALUES (:SItemGUID, :HistoryGUID, "
                            ":AvailableQuantity, :Currency); ",
                            History);
    }
    std::string LeaseTableSQL() const override {
        return "SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'CAT_RefreshLease'";
    }
};

} // namespace

std::vector<std::string> TCatalogueDialect::CleanUpSQL() const {
    // A snapshot is kept as long as CAT_SItemHistoryOptimization points to it, that is, while it
    // is some supplier item's latest. Both deletes test that table, and the breaks go first so
    // that a run that stops in between leaves no break pointing to a deleted snapshot.
    return {"DELETE FROM CAT_SItemPricing P WHERE NOT EXISTS (SELECT 0 FROM CAT_SItemHistoryOptimization O WHERE "
            "O.HistoryGUID = P.SItemHistoryGUID)",
            "DELETE FROM CAT_SItemHistory H WHERE NOT EXISTS (SELECT 0 FROM CAT_SItemHistoryOptimization O WHERE "
            "O.HistoryGUID = H.GUID)"};
}

const TCatalogueDialect& CatalogueDialect(TDatabaseKind Kind) {
    // The function-local statics are built on first use, which C++ makes thread-safe, and live
    // until the program ends, so callers may hold on to the reference.
    static const TFirebirdDialect Firebird;
    static const TMySQLDialect MySQL;
    static const TOracleDialect Oracle;
    static const TMSSQLDialect MSSQL;
    switch (Kind) {
    case TDatabaseKind::dkMySQL:
        return MySQL;
    case TDatabaseKind::dkOracle:
        return Oracle;
    case TDatabaseKind::dkMSSQL:
        return MSSQL;
    // Firebird leaves the switch and shares the final return, which also serves a value outside
    // the four kinds.
    case TDatabaseKind::dkFirebird:
        break;
    }
    return Firebird;
}

TDataConnection_AbstractDB& SQLConnection(TDataConnection_Abstract& Connection) {
    // The pointer form of the cast gives null for another kind of connection instead of throwing
    // std::bad_cast, so the caller gets the message below.
    if (auto* DB = dynamic_cast<TDataConnection_AbstractDB*>(&Connection))
        return *DB;
    throw Exception("The data connection runs no SQL statements");
}

bool IsRetryableDeadlock(TDataConnection_Abstract& Connection, const std::exception& E) {
    // The deadlock test comes first, so CanRetryRequest is asked only about errors that are
    // deadlocks. SQLConnection raises its own exception if the connection runs no SQL.
    return SQLConnection(Connection).IsDeadlock(E) && CanRetryRequest(&Connection, cDeadlockMessage);
}

void BindText(TAnyDBParameter& Param, std::string_view Value) {
    // Only text equal to NilString becomes NULL; any other text is bound as it stands. A NULL
    // bound in a "column = :Name" condition matches no row.
    if (Value == NilString)
        Param.SetProperty_IsNull(true);
    else
        Param.SetProperty_AsString(Value);
}

void ExecuteWithSnapshot(TDataConnection_AbstractDB& Connection, const std::string& SQL,
                         const CAT_SItemHistory& History) {
    // The flag is true for a statement that is executed, as here, and false for the queries that
    // are opened.
    std::unique_ptr<TAnyDBRecordset> Statement = Connection.CreateRecordSet(SQL, true);
    Statement->Prepare();
    // The parameters are looked up by name after Prepare, so their order in the text doesn't
    // matter, but each of the four names has to occur in it.
    Statement->ParamByName("SItemGUID").SetProperty_AsString(History.SItemGUID);
    Statement->ParamByName("HistoryGUID").SetProperty_AsString(History.GUID);
    Statement->ParamByName("AvailableQuantity").SetProperty_AsInteger(History.AvailableQuantity);
    // Currency alone goes through BindText, so a snapshot with a nil currency stores NULL.
    BindText(Statement->ParamByName("Currency"), History.Currency);
    Statement->Execute();
}

} // namespace ombrel
