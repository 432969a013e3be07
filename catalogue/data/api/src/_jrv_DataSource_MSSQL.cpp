// The SQL Server data source: settings and connections; no set-up or upgrade step.
#include <ombrel/_jrv_DataSource_MSSQL.h>

#include <ombrel/IniText.h>
#include <ombrel/_yrq_ZeosConnector.h>

namespace ombrel {

namespace {

TOwned<TDatabaseServiceConnector> NewMSSQLConnector() {
    TOwned<TZeosMSSQLServiceConnector> Connector = New<TZeosMSSQLServiceConnector>();
    Connector->DBCharSet = "UTF8";
    return Connector;
}

} // namespace

TDataSource_MSSQL::TDataSource_MSSQL() : TDataSource_AbstractDB(NewMSSQLConnector()) {}

void TDataSource_MSSQL::ExportToIni(TIniText&, std::string_view) const {}

void TDataSource_MSSQL::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    ImportServerSettings(Ini, Section);
}

bool TDataSource_MSSQL::CheckConnectionParameters() const {
    const TDatabaseServiceConnector& C = Connector();
    return !C.DBLocation.empty() && !C.DBName.empty() && !C.DBUserID.empty() && !C.DBPassword.empty();
}

std::unique_ptr<TDataConnection_AbstractDB>
TDataSource_MSSQL::WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const {
    return std::make_unique<TDataConnection_MSSQL>(std::move(Connection));
}

void TDataSource_MSSQL::Initialize(JRV_Result& Result) { Result.Clear(); }

void TDataSource_MSSQL::Upgrade(std::string_view, JRV_Result& Result) { Result.Clear(); }

} // namespace ombrel
