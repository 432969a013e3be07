#pragma once
// The Oracle data source and its data connection. Threads and ownership as for every data
// source (_jrv_DataSource_Abstract.h). It has no set-up or upgrade step.

#include <ombrel/_jrv_DataSource_AbstractDB.h>

namespace ombrel {

class TDataConnection_Oracle : public TDataConnection_AbstractDB {
public:
    using TDataConnection_AbstractDB::TDataConnection_AbstractDB;
    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkOracle; }

    // Row-number form; a filter's ORDER BY orders the numbering.
    std::string ConstructSelectStatement(std::string_view TableName, std::string_view Condition, std::int32_t Limit,
                                         std::int32_t Offset) const override;

protected:
    std::span<const std::string_view> DeadlockMarkers() const override {
        static constexpr std::string_view Markers[] = {"ORA-00060"};
        return Markers;
    }
};

// Settings: "DatabaseName", "User", "Password".
class TDataSource_Oracle : public TDataSource_AbstractDB {
public:
    TDataSource_Oracle();

    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkOracle; }
    void ExportToIni(TIniText& Ini, std::string_view Section) const override;
    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    // Nothing to do: Result stays failed with no message.
    void Initialize(JRV_Result& Result) override;
    void Upgrade(std::string_view CurrentVersion, JRV_Result& Result) override;

    bool CheckConnectionParameters() const override;

protected:
    std::string_view ClassName() const override { return "TDataSource_Oracle"; }
    std::string_view ServerName() const override { return "Oracle"; }
    std::unique_ptr<TDataConnection_AbstractDB>
    WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const override;
};

} // namespace ombrel
