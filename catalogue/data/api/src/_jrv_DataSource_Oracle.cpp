// The Oracle data source: its connector and settings.
#include <ombrel/api/_jrv_DataSource_Oracle.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/data/ZeosConnector.h>

namespace ombrel {

namespace {

TOwned<TDatabaseServiceConnector> NewOracleConnector() {
    TOwned<TZeosOracleServiceConnector> Connector = New<TZeosOracleServiceConnector>();
    Connector->DBCharSet = "UTF8";
    return Connector;
}

} // namespace

TDataSource_Oracle::TDataSource_Oracle() : TPlainServerDataSource(NewOracleConnector()) {}

// No DBLocation is read: the database name alone has to tell the Oracle client where to connect.
void TDataSource_Oracle::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    Connector().DBName = Ini.ReadString(Section, "DatabaseName", "");
    Connector().DBUserID = Ini.ReadString(Section, "User", "");
    Connector().DBPassword = Ini.ReadString(Section, "Password", "");
}

// Asks for the three values that ImportFromIni reads and leaves DBLocation out, as an empty one is
// normal here. Only their presence is checked, not whether they work.
bool TDataSource_Oracle::CheckConnectionParameters() const {
    const TDatabaseServiceConnector& C = Connector();
    return !C.DBName.empty() && !C.DBUserID.empty() && !C.DBPassword.empty();
}

} // namespace ombrel
