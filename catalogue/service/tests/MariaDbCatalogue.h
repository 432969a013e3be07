#pragma once
// A catalogue database on the MariaDB server of scripts/services for a test: the catalogue's
// schema scripts in the test root's private folder and a data source on the fixture's own
// database, served as the process's data source with every adapter and request handler
// registered. Skipped with the reason without the server.

#include <memory>

#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "MariaDbServer.h"

namespace ombrel::test {

class CatalogueMariaDbTest : public MariaDbTest {
protected:
    void SetUp() override {
        MariaDbTest::SetUp();
        if (!Server)
            return;
        FreeGlobalConfig();
        Root = std::make_unique<TTestRoot>();
        CopyCatalogueScripts("MySQL", (Root->PrivateFolder() / "Init").string());
        auto Made = std::make_unique<TDataSource_MySql>();
        Made->ImportFromIni(TIniText::Parse("[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() +
                                            "\nUser=" + Server->User() + "\nPassword=" + Server->Password() +
                                            "\nDatabaseName=" + Server->Database() + "\n"),
                            "DataSource");
        ASSERT_NO_THROW(Made->Initialize());
        Source = Made.get();
        RegisterAllAdapters();
        RegisterAllRequestHandlers();
        GetConnectionManager().SetDataSource(std::move(Made));
    }
    void TearDown() override { FreeGlobalConfig(); }

    std::unique_ptr<TTestRoot> Root;
    TDataSource_MySql* Source = nullptr;
};

} // namespace ombrel::test
