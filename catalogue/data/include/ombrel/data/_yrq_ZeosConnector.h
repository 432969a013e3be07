#pragma once
// The MySQL, Oracle and SQL Server connectors over the connection component: connections made
// from them hold one component (pooled for MySQL and Oracle, a new one for SQL Server), record
// sets run read-only queries and tables of the dataset layer through the protocol's driver, and
// transactions start, commit and roll back on the component. Open and Execute write the
// slow-query line; a failing Execute writes the "Sql Error:" line (ZSqlLog.h).
//
// Connectors are shared by all threads and only read; a connection, its record sets and
// transactions belong to one thread at a time, and record sets and transactions are freed
// before their connection, which hands its component back when it is freed.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/dbc/ZConnection.h>
#include <ombrel/dbc/ZSqlLog.h>
#include <ombrel/data/_SystemConnectorsDB.h>

namespace ombrel {

class TZeosServiceConnector : public TRemoteDatabaseServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosServiceConnector, TRemoteDatabaseServiceConnector)
public:
    TZeosServiceConnector();
    // dcSupportsRecordset, dcSupportsSQL, dcSupportsTransaction, dcLimitParameters (39).
    TDatabaseCapabilities Capabilities() const override;
    // A connected component for this connector's server; raises EAbstractError here.
    virtual TZConnection* CreateZConnection() const;
    // Gives the component back and clears the reference; raises EAbstractError here.
    virtual void DestroyZConnection(TZConnection*& Connection) const;
};

// "mysql", pooled.
class TZeosMySQLServiceConnector : public TZeosServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosMySQLServiceConnector, TZeosServiceConnector)
public:
    // CONCAT(...): MySQL reads "||" as a logical OR.
    std::string SQLConcat(const std::vector<std::string>& Parts) const override;
    TZConnection* CreateZConnection() const override;
    void DestroyZConnection(TZConnection*& Connection) const override;
};

// "oracle", pooled.
class TZeosOracleServiceConnector : public TZeosServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosOracleServiceConnector, TZeosServiceConnector)
public:
    TZConnection* CreateZConnection() const override;
    void DestroyZConnection(TZConnection*& Connection) const override;
};

// "mssql", a new connection each time. Keeps dcSupportsCOM (167); there is no COM to start here.
class TZeosMSSQLServiceConnector : public TZeosServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosMSSQLServiceConnector, TZeosServiceConnector)
public:
    // CONCAT(...): SQL Server has no "||".
    std::string SQLConcat(const std::vector<std::string>& Parts) const override;
    TDatabaseCapabilities Capabilities() const override;
    TZConnection* CreateZConnection() const override;
    void DestroyZConnection(TZConnection*& Connection) const override;
};

class TZeosServiceConnection : public TDatabaseServiceConnection {
public:
    explicit TZeosServiceConnection(TZeosServiceConnector& Connector);
    ~TZeosServiceConnection() override;
    std::string_view ClassName() const override { return "TZeosServiceConnection"; }

    bool GetProperty_Connected() const override;
    void SetProperty_Connected(bool Value) override;
    std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                       bool ForUpdate, TObject* Provider) override;
    std::unique_ptr<TAnyDBTransaction> CreateDBTransaction() override;
    std::string EscapeString(std::string_view Text) const override;
    // A read-only query of SQL, or with an empty SQL the table named DatasourceName.
    std::unique_ptr<TDataset> CreateZeosDataset(std::string_view SQL, std::string_view DatasourceName, bool ForUpdate);

    TZConnection* Connection = nullptr; // the connector's; handed back when this goes
};

class TZeosDBField : public TDatasetDBField {
    OMBREL_DECLARE_CLASS(TZeosDBField, TDatasetDBField)
public:
    using TDatasetDBField::TDatasetDBField;
};

class TZeosDBParameter : public TDatasetDBParameter {
    OMBREL_DECLARE_CLASS(TZeosDBParameter, TDatasetDBParameter)
public:
    using TDatasetDBParameter::TDatasetDBParameter;
};

class TZeosRecordSet : public TDatasetDBRecordSet {
public:
    TZeosRecordSet(TZeosServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                   std::string_view SQL, TObject* AProvider);
    ~TZeosRecordSet() override;

    void* CreateHandle(std::string_view SQL, std::string_view DatasourceName, bool ForUpdate) override;
    // The query's SQL lines, each ended by CR LF.
    std::string GetProperty_SQL() const override;
    void SetProperty_SQL(std::string_view Value) override;
    void Init() override;
    // One parameter per query parameter, appended.
    void InitParameters();
    void Prepare() override;
    void Open() override;
    void Execute() override;
    TAnyDBFieldClass FieldClass() const override;
    TAnyDBParameterClass ParameterClass() const override;
    // name " = " value CR LF for each parameter.
    std::string GetParamsValues() const;

private:
    // The parameters as the log lines show them (null as empty).
    std::vector<TSqlLogParam> LogParams() const;
    void LogSlowQuery(std::int64_t Milliseconds) const;
    std::string StatementText() const;
};

class TZeosTransaction : public TNativeDBTransaction {
public:
    explicit TZeosTransaction(TZeosServiceConnection* AConnection);
    void* CreateHandle() override;
    void StartTransaction() override;
    void Commit() override;
    void RollBack() override;
};

} // namespace ombrel
