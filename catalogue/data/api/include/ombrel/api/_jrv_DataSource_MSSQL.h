#pragma once
// The SQL Server data source and its data connection. Threads and ownership as for every data
// source (_jrv_DataSource_Abstract.h). It has no set-up or upgrade step.

#include <ombrel/api/_jrv_ServerDataSources.h>

namespace ombrel {

class TDataConnection_MSSQL : public TServerDataConnection<TDatabaseKind::dkMSSQL> {
public:
    using TServerDataConnection::TServerDataConnection;

    // Row-number form with an outer alias; a filter's ORDER BY orders the numbering.
    std::string ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                         std::size_t OrderByStart, std::int32_t Limit,
                                         std::int32_t Offset) const override;

protected:
    std::span<const std::string_view> DeadlockMarkers() const override {
        static constexpr std::string_view Markers[] = {"Msg 1205"};
        return Markers;
    }
};

// Settings: "DBLocation", "User", "Password", "DatabaseName".
class TDataSource_MSSQL : public TPlainServerDataSource<TDatabaseKind::dkMSSQL, TDataConnection_MSSQL> {
public:
    TDataSource_MSSQL();

    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    bool CheckConnectionParameters() const override;

protected:
    std::string_view ClassName() const override { return "TDataSource_MSSQL"; }
    std::string_view ServerName() const override { return "MSSQL"; }
};

} // namespace ombrel
