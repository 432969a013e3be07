// The database connector model the catalogue and the handlers use: connector types, connectors
// (a database connector carries its connection settings), connections made from them and the
// recordsets, fields and parameters of those connections. The data layer supplies the real
// connectors; the tests have connectors of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

enum TDatabaseCapability : uint8_t {
    dcSupportsRecordset = 0,
    dcSupportsSQL = 1,
    dcSupportsTransaction = 2,
    dcSupportsCountFunction = 3,
    dcSupportLinkedDocuments = 4,
    dcLimitParameters = 5,
    dcSupportsSystemFields = 6,
    dcSupportsCOM = 7,
    dcSupportsPooling = 8,
    dcSupportsAutoFetchFirst = 9,
    dcSimpleFiltering = 10
};

// One bit per capability ordinal.
using TDatabaseCapabilities = uint32_t;
constexpr TDatabaseCapabilities CapabilityBit(TDatabaseCapability c) { return 1u << c; }

class TServiceConnectorType {
public:
    std::string Name;
    std::string DisplayName;
    bool MultipleInstances = false;
};

class TServiceConnector {
public:
    virtual ~TServiceConnector() = default;
    virtual const char* ClassName() const { return "TServiceConnector"; }
    virtual bool IsDatabaseConnector() const { return false; }

    const TServiceConnectorType* ConnectorType = nullptr;
    std::string ConnectorID; // a GUID in braces; compared exactly
    std::string ReadableID;
    std::string DisplayName;
};

class TAnyDBField {
public:
    virtual ~TAnyDBField() = default;
    virtual bool IsBlob() const = 0;
    virtual std::string AsString() const = 0;
    // The column value's bytes.
    virtual std::string SaveToStream() const = 0;
};

class TAnyDBParameter {
public:
    virtual ~TAnyDBParameter() = default;
    virtual void SetProperty_AsBoolean(bool Value) = 0;
    virtual void SetProperty_AsInteger(int32_t Value) = 0;
    virtual void SetProperty_AsDouble(double Value) = 0;
    virtual void SetProperty_AsCurrency(int64_t Scaled) = 0;
    virtual void SetProperty_AsDateTime(double Value) = 0;
    virtual void SetProperty_AsString(std::string_view Value) = 0;
    virtual bool IsBlob() const = 0;
    virtual void LoadFromStream(std::string_view Bytes) = 0;
};

class TAnyDBRecordset {
public:
    virtual ~TAnyDBRecordset() = default;
    virtual void Prepare() = 0;
    virtual void SetProperty_Active(bool Value) = 0;
    virtual void First() = 0;
    virtual bool EOF_() const = 0;
    virtual void Next() = 0;
    virtual void Execute() = 0;
    // Raise "Param not found : \"name\"" / "Field not found : \"name\"" when absent.
    virtual TAnyDBParameter& ParamByName(std::string_view Name) = 0;
    virtual TAnyDBField& FieldByName(std::string_view Name) = 0;
    virtual TAnyDBField& GetProperty_Field(int32_t Index) = 0;
};

class TDatabaseServiceConnector;

class TDatabaseServiceConnection {
public:
    explicit TDatabaseServiceConnection(TDatabaseServiceConnector& Connector) : FConnector(Connector) {}
    virtual ~TDatabaseServiceConnection() = default;
    virtual const char* ClassName() const { return "TDatabaseServiceConnection"; }

    TDatabaseServiceConnector& GetProperty_ServiceConnector() const { return FConnector; }
    TDatabaseCapabilities GetProperty_Capabilities() const;
    // Connecting raises when the server cannot be reached.
    virtual void SetProperty_Connected(bool Value) = 0;
    virtual bool GetProperty_Connected() const = 0;
    virtual std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                               std::string_view Provider, bool ForUpdate) = 0;

private:
    TDatabaseServiceConnector& FConnector;
};

class TDatabaseServiceConnector : public TServiceConnector {
public:
    const char* ClassName() const override { return "TDatabaseServiceConnector"; }
    bool IsDatabaseConnector() const override { return true; }

    // A new connection of this connector's kind, not yet connected. A connector without a
    // database engine behind it raises.
    virtual std::unique_ptr<TDatabaseServiceConnection> CreateConnection();
    // The name between the identifier quotes, a closing quote inside it doubled.
    virtual std::string GetSQLID(std::string_view Name) const;
    virtual std::string GetSQLParameterID(std::string_view Name) const;
    virtual TDatabaseCapabilities Capabilities() const { return 0; }

    std::string DBDriverID, DBName, DBLocation, DBUserID, DBPassword, DBConnectionString;
    bool DBNeedToSetDir = false;
    std::string DBIdentifierLeftQuote, DBIdentifierRightQuote, DBParameterLeftQuote, DBParameterRightQuote, DBCharSet;
    char DBSchemaDelimiter = '.';
};

// The catalogue's default connector. The data layer installs a factory for its Firebird
// connector; without one the default connector cannot connect.
using TDefaultConnectorFactory = std::unique_ptr<TDatabaseServiceConnector> (*)();
void SetDefaultDBConnectorFactory(TDefaultConnectorFactory Factory);
std::unique_ptr<TDatabaseServiceConnector> CreateDefaultDBConnector();

// Registers the application's connector types and connectors with the catalogue; the data
// layer installs the registration, without one nothing is registered.
using TConnectorsCatalogLoader = void (*)(std::vector<std::unique_ptr<TServiceConnectorType>>& Types,
                                          std::vector<std::unique_ptr<TServiceConnector>>& Connectors);
void SetConnectorsCatalogLoader(TConnectorsCatalogLoader Loader);
void LoadConnectorsCatlogData(std::vector<std::unique_ptr<TServiceConnectorType>>& Types,
                              std::vector<std::unique_ptr<TServiceConnector>>& Connectors);

} // namespace ombrel
