// The kinds of data source and file storage the process's connection manager makes.
#include <ombrel/_jrv_ConnectionManager.h>

#include <ombrel/_jrv_DataSource_Firebird.h>
#include <ombrel/_jrv_DataSource_MSSQL.h>
#include <ombrel/_jrv_DataSource_MySql.h>
#include <ombrel/_jrv_DataSource_Oracle.h>

namespace ombrel {

// The four database kinds. No file storage kind is built yet: every "FileStorageType" gives none.
TDataProviderKinds BuiltInDataProviderKinds() {
    TDataProviderKinds Kinds;
    Kinds.DataSources = {
        {"MySQL", [] { return std::make_unique<TDataSource_MySql>(); }},
        {"Firebird", [] { return std::make_unique<TDataSource_Firebird>(); }},
        {"Oracle", [] { return std::make_unique<TDataSource_Oracle>(); }},
        {"MSSQL", [] { return std::make_unique<TDataSource_MSSQL>(); }},
    };
    return Kinds;
}

} // namespace ombrel
