#pragma once
// The Oracle data source and its data connection. Threads and ownership as for every data
// source (_jrv_DataSource_Abstract.h). It has no set-up or upgrade step.

#include <ombrel/api/_jrv_ServerDataSources.h>

namespace ombrel {

class TDataConnection_Oracle : public TServerDataConnection<TDatabaseKind::dkOracle> {
public:
    using TServerDataConnection::TServerDataConnection;

    // Row-number form; a filter's ORDER BY orders the numbering.
    std::string ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                         std::size_t OrderByStart, std::int32_t Limit,
                                         std::int32_t Offset) const override;

protected:
    std::span<const std::string_view> DeadlockMarkers() const override {
        static constexpr std::string_view Markers[] = {"ORA-00060"};
        return Markers;
    }
};

// Settings: "DatabaseName", "User", "Password".
class TDataSource_Oracle : public TPlainServerDataSource<TDatabaseKind::dkOracle, TDataConnection_Oracle> {
public:
    TDataSource_Oracle();

    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    bool CheckConnectionParameters() const override;

protected:
    std::string_view ClassName() const override { return "TDataSource_Oracle"; }
    std::string_view ServerName() const override { return "Oracle"; }
};

} // namespace ombrel
