// The kinds of data source and file storage the process's connection manager makes.
#include <ombrel/api/_jrv_ConnectionManager.h>

#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_DataSource_MSSQL.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_DataSource_Oracle.h>
#include <ombrel/api/_jrv_FileStorage_FileSystem.h>
#include <ombrel/api/_jrv_FileStorage_S3.h>

namespace ombrel {

// The four database kinds and the two file storages.
TDataProviderKinds BuiltInDataProviderKinds() {
    TDataProviderKinds Kinds;
    Kinds.DataSources = {
        {"MySQL", [] { return std::make_unique<TDataSource_MySql>(); }},
        {"Firebird", [] { return std::make_unique<TDataSource_Firebird>(); }},
        {"Oracle", [] { return std::make_unique<TDataSource_Oracle>(); }},
        {"MSSQL", [] { return std::make_unique<TDataSource_MSSQL>(); }},
    };
    Kinds.FileStorages = {
        {"S3", [] { return std::make_unique<TFileStorage_S3>(); }},
        {"FileSystem", [] { return std::make_unique<TFileStorage_FileSystem>(); }},
    };
    return Kinds;
}

} // namespace ombrel
