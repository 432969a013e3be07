#pragma once
// What the data sources over a database server through the connectors of the data layer (MySQL,
// SQL Server, Oracle) declare alike: their kind, their data connection class, and for the kinds
// without a set-up step the empty set-up, upgrade and export. Threads and ownership as for every
// data source (_jrv_DataSource_Abstract.h).

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

#include <memory>

namespace ombrel {

// A data connection of the database kind Kind.
template <TDatabaseKind Kind>
class TServerDataConnection : public TDataConnection_AbstractDB {
public:
    using TDataConnection_AbstractDB::TDataConnection_AbstractDB;
    TDatabaseKind DatabaseKind() const override { return Kind; }
};

// A data source of the kind Kind whose connections are TConnection. The kind reads its settings
// (ImportFromIni, CheckConnectionParameters) and names itself (ClassName, ServerName).
template <TDatabaseKind Kind, class TConnection>
class TServerDataSource : public TDataSource_AbstractDB {
public:
    using TDataSource_AbstractDB::TDataSource_AbstractDB;
    TDatabaseKind DatabaseKind() const override { return Kind; }

protected:
    std::unique_ptr<TDataConnection_AbstractDB>
    WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const override {
        return std::make_unique<TConnection>(std::move(Connection));
    }
};

// A server data source with no set-up or upgrade step that writes no settings: Initialize and
// Upgrade raise EActionFailed with no text.
template <TDatabaseKind Kind, class TConnection>
class TPlainServerDataSource : public TServerDataSource<Kind, TConnection> {
public:
    using TServerDataSource<Kind, TConnection>::TServerDataSource;
    void ExportToIni(TIniText&, std::string_view) const override {}
    void Initialize() override { throw EActionFailed(""); }
    std::string Upgrade(std::string_view) override { throw EActionFailed(""); }
};

} // namespace ombrel
