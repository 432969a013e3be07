// The SQL Server data source: its connector and settings.
#include <ombrel/api/_jrv_DataSource_MSSQL.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/data/ZeosConnector.h>

namespace ombrel {

namespace {

// The character set is put on the connector before the base class constructor receives it.
TOwned<TDatabaseServiceConnector> NewMSSQLConnector() {
    TOwned<TZeosMSSQLServiceConnector> Connector = New<TZeosMSSQLServiceConnector>();
    Connector->DBCharSet = "UTF8";
    return Connector;
}

} // namespace

TDataSource_MSSQL::TDataSource_MSSQL() : TPlainServerDataSource(NewMSSQLConnector()) {}

void TDataSource_MSSQL::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    ImportServerSettings(Ini, Section);
}

// Location, database, user and password must all be filled in. This looks only at the settings and
// opens no connection, so wrong values pass here and show up on connecting.
bool TDataSource_MSSQL::CheckConnectionParameters() const {
    const TDatabaseServiceConnector& C = Connector();
    return !C.DBLocation.empty() && !C.DBName.empty() && !C.DBUserID.empty() && !C.DBPassword.empty();
}

} // namespace ombrel
