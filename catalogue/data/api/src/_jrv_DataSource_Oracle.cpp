// The Oracle data source: settings and connections; no set-up or upgrade step.
#include <ombrel/_jrv_DataSource_Oracle.h>

#include <ombrel/IniText.h>
#include <ombrel/_yrq_ZeosConnector.h>

namespace ombrel {

namespace {

TOwned<TDatabaseServiceConnector> NewOracleConnector() {
    TOwned<TZeosOracleServiceConnector> Connector = New<TZeosOracleServiceConnector>();
    Connector->DBCharSet = "UTF8";
    return Connector;
}

} // namespace

TDataSource_Oracle::TDataSource_Oracle() : TDataSource_AbstractDB(NewOracleConnector()) {}

void TDataSource_Oracle::ExportToIni(TIniText&, std::string_view) const {}

void TDataSource_Oracle::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    Connector().DBName = Ini.ReadString(Section, "DatabaseName", "");
    Connector().DBUserID = Ini.ReadString(Section, "User", "");
    Connector().DBPassword = Ini.ReadString(Section, "Password", "");
}

bool TDataSource_Oracle::CheckConnectionParameters() const {
    const TDatabaseServiceConnector& C = Connector();
    return !C.DBName.empty() && !C.DBUserID.empty() && !C.DBPassword.empty();
}

std::unique_ptr<TDataConnection_AbstractDB>
TDataSource_Oracle::WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const {
    return std::make_unique<TDataConnection_Oracle>(std::move(Connection));
}

void TDataSource_Oracle::Initialize(JRV_Result& Result) { Result.Clear(); }

void TDataSource_Oracle::Upgrade(std::string_view, JRV_Result& Result) { Result.Clear(); }

} // namespace ombrel
