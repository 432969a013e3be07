#pragma once
// A catalogue database on embedded Firebird for a test: the build's template and the catalogue's
// schema scripts copied into the test root's private folder, and a data source initialised from
// them. The caller owns the data source; the root outlives it.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "FirebirdTestSupport.h"

namespace ombrel::test {

// Null (and the test failed) when the database cannot be made.
inline std::unique_ptr<TDataSource_Firebird> MakeFirebirdCatalogue(const TTestRoot& Root, const std::string& Template) {
    UseTestLockFolder();
    std::filesystem::copy_file(Template, Root.PrivateFolder() / "FirebirdDbTemplate.fdb");
    CopyCatalogueScripts("Firebird", (Root.PrivateFolder() / "Init").string());
    auto Source = std::make_unique<TDataSource_Firebird>();
    Source->ImportFromIni(
        TIniText::Parse("[DataSource]\nDataSourceType=Firebird\nDatabaseFile=Data\\catalogue.fdb\nUser=SYSDBA\n"),
        "DataSource");
    try {
        Source->Initialize();
    } catch (const std::exception& E) {
        ADD_FAILURE() << E.what();
        return nullptr;
    }
    return Source;
}

// Makes the catalogue database and serves it as the process's data source, with every adapter and
// request handler registered. The connection manager owns it until FreeGlobalConfig; null (and
// the test failed) when it cannot be made.
inline TDataSource_Firebird* InstallFirebirdCatalogue(const TTestRoot& Root, const std::string& Template) {
    FreeGlobalConfig();
    std::unique_ptr<TDataSource_Firebird> Made = MakeFirebirdCatalogue(Root, Template);
    if (!Made)
        return nullptr;
    TDataSource_Firebird* Source = Made.get();
    RegisterAllAdapters();
    RegisterAllRequestHandlers();
    GetConnectionManager().SetDataSource(std::move(Made));
    return Source;
}

} // namespace ombrel::test
