// The database connector model every database back end implements, and the catalogue, the
// documents and the blob and upload handlers use: connector types, connectors (a database
// connector carries its connection settings and quoting rules), connections made from them, and
// the record sets, fields, parameters and transactions of those connections.
//
// Who owns what:
// - The catalogue owns its connector types and connectors (two typed lists that free their
//   items); they live from catalogue start to catalogue end. A connector outlives every
//   connection made from it: a connection keeps a plain reference to its connector.
// - CreateConnection, CreateDBRecordset and CreateDBTransaction hand the new object to the
//   caller. Record sets and transactions keep a plain pointer to their connection, so the caller
//   frees them before the connection.
// - A record set owns its fields and parameters (two typed lists that free their items); a
//   field or parameter keeps a plain pointer to its record set and dies with it.
//
// Threads: connectors are shared by all request threads and only read after start-up; the
// factory and loader setters below are called at start-up only, before the catalogue is made.
// A connection, its record sets, fields, parameters and transactions belong to one thread at a
// time; nothing here locks.
//
// What raises: every operation a class does not fill in raises EAbstractError ("Abstract
// Error"); FieldByName/ParamByName raise "Field not found : \"name\"" / "Param not found :
// \"name\""; an index outside a list raises the list's "Index error: ..."; a database
// connector whose connection class is no database connection raises from CreateConnection;
// connecting raises when the server cannot be reached; errors of the database pass unchanged.
#pragma once

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/Variant.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrel {

class TDBFieldInfo;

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
using TDatabaseCapabilities = uint16_t;
constexpr TDatabaseCapabilities CapabilityBit(TDatabaseCapability c) {
    return static_cast<TDatabaseCapabilities>(1u << c);
}

// The operation a record set serves.
enum TDBOperation : uint8_t { soSelect, soDelete, soInsert, soUpdate };

// ---------------------------------------------------------------------------------------------
// Connector types and connectors

class TServiceConnectorType : public TObject {
    OMBREL_DECLARE_CLASS(TServiceConnectorType, TObject)
public:
    std::string DisplayName;
    std::string ConnectorTypeID;
    bool MultiInstance = true;
};

class TDatabaseServiceConnectorType : public TServiceConnectorType {
    OMBREL_DECLARE_CLASS(TDatabaseServiceConnectorType, TServiceConnectorType)
};

class TRemoteDatabaseServiceConnectorType : public TDatabaseServiceConnectorType {
    OMBREL_DECLARE_CLASS(TRemoteDatabaseServiceConnectorType, TDatabaseServiceConnectorType)
};

class TServiceConnector;
class TDatabaseServiceConnector;

// A live link made from a connector; it keeps a plain reference to the connector.
class TServiceConnection {
public:
    explicit TServiceConnection(TServiceConnector& Connector) : fServiceConnector(Connector) {}
    TServiceConnection(const TServiceConnection&) = delete;
    TServiceConnection& operator=(const TServiceConnection&) = delete;
    virtual ~TServiceConnection() = default;
    virtual std::string_view ClassName() const { return "TServiceConnection"; }

    TServiceConnector& GetProperty_ServiceConnector() const { return fServiceConnector; }

protected:
    TServiceConnector& fServiceConnector;
};

// The connection class of a connector: its name and its constructor, which takes the connector.
struct TServiceConnectionClass {
    std::string_view Name;
    std::unique_ptr<TServiceConnection> (*Create)(TServiceConnector& Connector) = nullptr;
};

// The connection class of C, whose constructor takes the connector of type Connector.
template <class C, class Connector = TServiceConnector>
TServiceConnectionClass ConnectionClassOf(std::string_view Name) {
    return {Name, [](TServiceConnector& Owner) -> std::unique_ptr<TServiceConnection> {
                return std::make_unique<C>(static_cast<Connector&>(Owner));
            }};
}

class TServiceConnector : public TObject {
    OMBREL_DECLARE_CLASS(TServiceConnector, TObject)
public:
    TServiceConnector();

    // A new connection of ConnectionClass; the caller owns it.
    std::unique_ptr<TServiceConnection> CreateConnection() const;

    TServiceConnectionClass ConnectionClass;
    const TServiceConnectorType* ConnectorType = nullptr; // not owned
    std::string ConnectorID;                              // a GUID in braces; compared exactly
    std::string ReadableID;
    std::string DisplayName;
};

class TAnyDBRecordset;
class TAnyDBTransaction;

class TDatabaseServiceConnection : public TServiceConnection {
public:
    explicit TDatabaseServiceConnection(TDatabaseServiceConnector& Connector);
    std::string_view ClassName() const override { return "TDatabaseServiceConnection"; }

    TDatabaseServiceConnector& GetProperty_ServiceConnector() const;
    TDatabaseCapabilities GetProperty_Capabilities() const;

    // The base connection is never connected, setting Connected does nothing, it makes no
    // record set or transaction (null) and escapes nothing. Connecting raises when the server
    // cannot be reached.
    virtual bool GetProperty_Connected() const { return false; }
    virtual void SetProperty_Connected(bool) {}
    // A record set running SQL (or reading DatasourceName); the caller owns it and frees it
    // before this connection. Provider is the object asking for it (not owned, may be null).
    virtual std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                               bool ForUpdate, TObject* Provider);
    virtual std::string EscapeString(std::string_view Text) const { return std::string(Text); }
    virtual std::unique_ptr<TAnyDBTransaction> CreateDBTransaction() { return nullptr; }

    // SQL with one leading and one trailing quote mark removed names a catalogued query: that
    // query's system SQL; any other text comes back unchanged.
    std::string ValidateSQL(std::string_view SQL) const;

    bool IsDefault = false;
};

class TDatabaseServiceConnector : public TServiceConnector {
    OMBREL_DECLARE_CLASS(TDatabaseServiceConnector, TServiceConnector)
public:
    TDatabaseServiceConnector();

    // A new database connection of ConnectionClass, not yet connected; the caller owns it.
    // Raises when ConnectionClass makes no database connection (the base connector's).
    std::unique_ptr<TDatabaseServiceConnection> CreateConnection() const;
    // The name quoted as an identifier: split at DBSchemaDelimiter (a part in double quotes is
    // taken whole, without its quotes), each part between the identifier quotes with a right
    // quote inside it doubled; with an identifier quote empty, every character but an ASCII
    // letter, digit or "_" becomes "_".
    virtual std::string GetSQLID(std::string_view Name) const;
    // The parameter name between the parameter quotes (a right quote inside doubled); with a
    // parameter quote empty, the character replacement of GetSQLID.
    virtual std::string GetSQLParameterID(std::string_view Name) const;
    virtual TDatabaseCapabilities Capabilities() const { return 0; }
    // The SQL expression that joins the texts of Parts (SQL expressions) in order: Parts joined
    // with " || " here; connectors whose database reads "||" otherwise override it.
    virtual std::string SQLConcat(const std::vector<std::string>& Parts) const;
    // DBLocation, "/" and DBName; DBName alone when DBLocation is empty.
    std::string GetDBAddress() const;

    std::string DBDriverID, DBName, DBLocation, DBUserID, DBPassword, DBConnectionString;
    bool DBNeedToSetDir = false;
    std::string DBIdentifierLeftQuote = "\"", DBIdentifierRightQuote = "\"";
    std::string DBParameterLeftQuote = "\"", DBParameterRightQuote = "\"";
    std::string DBCharSet;
    char DBSchemaDelimiter = '.';
};

// The base of connectors reaching a database server over the network.
class TRemoteDatabaseServiceConnector : public TDatabaseServiceConnector {
    OMBREL_DECLARE_CLASS(TRemoteDatabaseServiceConnector, TDatabaseServiceConnector)
};

OMBREL_TYPED_LIST(_TServiceConnectorList, TServiceConnector*, "TServiceConnector");
OMBREL_TYPED_LIST(_TServiceConnectorTypeList, TServiceConnectorType*, "TServiceConnectorType");

// ---------------------------------------------------------------------------------------------
// Fields, parameters, record sets and transactions

// The common base of fields and parameters. Every value operation raises EAbstractError until
// a connector fills it in.
class TAnyDBColumn : public TObject {
    OMBREL_DECLARE_CLASS(TAnyDBColumn, TObject)
public:
    std::string Name;                     // quote marks removed
    TAnyDBRecordset* Recordset = nullptr; // the owner

    virtual Variant GetProperty_Value() const;
    virtual void SetProperty_Value(const Variant& Value);
    virtual std::string GetProperty_AsString() const;
    virtual void SetProperty_AsString(std::string_view Value);
    // Into takes the value's text (its room reused), or "" when the value is NULL: one call for
    // GetProperty_IsNull and GetProperty_AsString.
    virtual void AssignText(std::string& Into) const;
    // Into takes a date or time read straight from the row (0 when NULL), in one call; false, Into
    // untouched, when the column is not read so (then GetProperty_IsNull and GetProperty_AsDateTime).
    virtual bool AssignDateTime(TDateTime& Into) const;
    virtual std::u16string GetProperty_AsWideString() const;
    virtual void SetProperty_AsWideString(std::u16string_view Value);
    virtual double GetProperty_AsFloat() const;
    virtual void SetProperty_AsFloat(double Value);
    virtual double GetProperty_AsDouble() const;
    virtual void SetProperty_AsDouble(double Value);
    virtual Currency GetProperty_AsCurrency() const;
    virtual void SetProperty_AsCurrency(Currency Value);
    virtual long double GetProperty_AsExtended() const;
    virtual void SetProperty_AsExtended(long double Value);
    virtual TDateTime GetProperty_AsDateTime() const;
    virtual void SetProperty_AsDateTime(TDateTime Value);
    virtual TDateTime GetProperty_AsDate() const;
    virtual void SetProperty_AsDate(TDateTime Value);
    virtual int32_t GetProperty_AsInteger() const;
    virtual void SetProperty_AsInteger(int32_t Value);
    virtual int16_t GetProperty_AsSmallInt() const;
    virtual void SetProperty_AsSmallInt(int16_t Value);
    virtual bool GetProperty_AsBoolean() const;
    virtual void SetProperty_AsBoolean(bool Value);
    virtual bool GetProperty_IsNull() const;
    virtual void SetProperty_IsNull(bool Value);
};

class TAnyDBField : public TAnyDBColumn {
    OMBREL_DECLARE_CLASS(TAnyDBField, TAnyDBColumn)
public:
    // Minutes, signed.
    virtual int32_t GetProperty_TimeZoneOffset() const;
    virtual void SetProperty_TimeZoneOffset(int32_t Value);
    // A blob field replaces Stream's bytes with its own; other fields leave Stream alone.
    virtual void SaveToStream(std::string& Stream) const;
    // A blob field takes Stream's bytes as its content; other fields do nothing.
    virtual void LoadFromStream(std::string_view Stream);
    // The blob handler's address of this field's value (Description is the catalogue's column).
    virtual std::string AsURL(const TDBFieldInfo& Description, bool Hyperlink, bool XHTMLCompatible) const;
    virtual std::string DisplayName() const;
    virtual bool IsNumeric() const;
    virtual bool IsDateTime() const;
    virtual bool IsCurrency() const;
    virtual bool IsCurrencyDataType() const;
    virtual bool IsBlob() const;
    virtual bool IsText() const;
    virtual bool IsYRQGUID() const;
    virtual bool IsTimeStamp() const;
    virtual bool IsTime() const;
    virtual bool IsDate() const;
};

class TAnyDBParameter : public TAnyDBColumn {
    OMBREL_DECLARE_CLASS(TAnyDBParameter, TAnyDBColumn)
public:
    virtual void SaveToStream(std::string& Stream) const;
    // Binds Stream's bytes.
    virtual void LoadFromStream(std::string_view Stream);
    virtual bool IsBlob() const;
};

OMBREL_TYPED_LIST(_TAnyDBFieldList, TAnyDBField*, "TAnyDBField");
OMBREL_TYPED_LIST(_TAnyDBParameterList, TAnyDBParameter*, "TAnyDBParameter");

// The column object of a database pack that a native field or parameter forwards to.
using TDBColumnHandle = void*;

// The field and parameter classes of a record set: a name and a constructor taking the column's
// name, its handle and the record set. The new object goes to the record set's list.
struct TAnyDBFieldClass {
    std::string_view Name;
    TAnyDBField* (*Create)(std::string_view Name, TDBColumnHandle Handle, TAnyDBRecordset& Recordset) = nullptr;
};
struct TAnyDBParameterClass {
    std::string_view Name;
    TAnyDBParameter* (*Create)(std::string_view Name, TDBColumnHandle Handle, TAnyDBRecordset& Recordset) = nullptr;
};

template <class F>
TAnyDBFieldClass FieldClassOf(std::string_view Name) {
    return {Name,
            [](std::string_view N, TDBColumnHandle H, TAnyDBRecordset& R) -> TAnyDBField* { return new F(N, H, R); }};
}
template <class P>
TAnyDBParameterClass ParameterClassOf(std::string_view Name) {
    return {Name, [](std::string_view N, TDBColumnHandle H, TAnyDBRecordset& R) -> TAnyDBParameter* {
                return new P(N, H, R);
            }};
}

// A group of statements on one connection (a plain pointer to it: freed before the connection).
class TAnyDBTransaction {
public:
    explicit TAnyDBTransaction(TDatabaseServiceConnection* AConnection) : Connection(AConnection) {}
    TAnyDBTransaction(const TAnyDBTransaction&) = delete;
    TAnyDBTransaction& operator=(const TAnyDBTransaction&) = delete;
    virtual ~TAnyDBTransaction() = default;

    virtual void StartTransaction();
    virtual void Commit();
    virtual void RollBack();

    TDatabaseServiceConnection* Connection;
};

// One statement (or one table) on a connection, its columns as fields and its placeholders as
// parameters. Fields are found by name through a map from the case-folded name to the first
// field of that name, kept with the field list; readers that ask for the fields of each row in
// the same order are answered by checking the field after the last one found first.
class TAnyDBRecordset {
public:
    TAnyDBRecordset(TDatabaseServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                    std::string_view SQL, TObject* AProvider);
    TAnyDBRecordset(const TAnyDBRecordset&) = delete;
    TAnyDBRecordset& operator=(const TAnyDBRecordset&) = delete;
    virtual ~TAnyDBRecordset();

    virtual bool GetProperty_Active() const;
    virtual void SetProperty_Active(bool Value);
    virtual std::string GetProperty_SQL() const;
    virtual void SetProperty_SQL(std::string_view Value);
    // The connection's capabilities; none without a connection.
    virtual TDatabaseCapabilities GetProperty_Capabilities() const;
    virtual void ClearFields();
    virtual void ClearParams();
    virtual TAnyDBFieldClass FieldClass() const;
    virtual TAnyDBParameterClass ParameterClass() const;
    // Before Open: the rows will be read forward only, once each. A record set that can then keep
    // just the current row does; First past the first row, Last and moving back may raise.
    // Others read as ever.
    virtual void SetProperty_Unidirectional(bool) {}
    virtual TAnyDBTransaction* GetProperty_Transaction() const { return fTransaction; }
    virtual void SetProperty_Transaction(TAnyDBTransaction* Value) { fTransaction = Value; }
    // The first field (parameter) of that name, without regard to ASCII case; null when none.
    virtual TAnyDBField* FindField(std::string_view Name) const;
    virtual TAnyDBParameter* FindParam(std::string_view Name) const;
    virtual int32_t RecordCount();
    virtual int32_t RecordNo() const;
    virtual void Prepare();
    virtual void Open();
    virtual void Close();
    // Runs a statement that returns no rows.
    virtual void Execute();
    virtual void First();
    virtual void Last();
    virtual void Next();
    virtual void Prev();
    // The number of rows moved.
    virtual int32_t MoveBy(int32_t Count);
    virtual bool EOF_() const;
    virtual bool BOF() const;
    virtual void Append();
    virtual void Delete();
    virtual void Edit();
    virtual void Insert();
    virtual void Cancel();
    virtual void Post();

    int32_t FieldCount() const { return fFields.GetProperty_Count(); }
    int32_t ParamCount() const { return fParams.GetProperty_Count(); }
    // From 0; the list's index error outside 0 .. count - 1.
    TAnyDBField& GetProperty_Field(int32_t Index) const { return *fFields.GetItems(Index); }
    TAnyDBParameter& GetProperty_Param(int32_t Index) const { return *fParams.GetItems(Index); }
    std::string ParamName(int32_t Index) const { return fParams.GetItems(Index)->Name; }
    // Raise "Field not found : \"name\"" / "Param not found : \"name\"" when absent.
    TAnyDBField& FieldByName(std::string_view Name) const;
    TAnyDBParameter& ParamByName(std::string_view Name) const;

    TDatabaseServiceConnection* Connection; // not owned
    std::string DatasourceName;
    TDBOperation Operation = soSelect;
    TObject* Provider;             // not owned
    TObject* HTTPServer = nullptr; // the request handler it runs for; not owned

protected:
    // Append to the lists (and the name maps); the record set owns the new item.
    void AddField(TAnyDBField* Field);
    void AddParam(TAnyDBParameter* Param);

    _TAnyDBFieldList fFields{TAnyDBField::StaticClass()};
    _TAnyDBParameterList fParams{TAnyDBParameter::StaticClass()};
    TAnyDBTransaction* fTransaction = nullptr; // not owned

private:
    struct TFoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view S) const noexcept;
    };
    struct TFoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view A, std::string_view B) const noexcept;
    };
    using TNameMap = std::unordered_map<std::string, int32_t, TFoldedHash, TFoldedEqual>;
    TNameMap FFieldIndex, FParamIndex;
    // Per field: its name in lower case when it is the first of its name (the one FindField
    // answers), else empty.
    std::vector<std::string> FFoldedFirstNames;
    // Per field: the other spelling it was last found by (FindField compares it first).
    mutable std::vector<std::string> FAskedNames;
    // The field after the last one FindField found.
    mutable int32_t FNextFieldGuess = 0;
};

// ---------------------------------------------------------------------------------------------
// Start-up hooks

// The catalogue's default connector. The data layer installs a factory for its Firebird
// connector; without one the default connector is a plain database connector that cannot connect.
using TDefaultConnectorFactory = std::unique_ptr<TDatabaseServiceConnector> (*)();
void SetDefaultDBConnectorFactory(TDefaultConnectorFactory Factory);
std::unique_ptr<TDatabaseServiceConnector> CreateDefaultDBConnector();

// Registers the application's connector types and connectors with the catalogue (whose lists
// own them); the data layer installs the registration, without one nothing is registered.
using TConnectorsCatalogLoader = void (*)(_TServiceConnectorTypeList& Types, _TServiceConnectorList& Connectors);
void SetConnectorsCatalogLoader(TConnectorsCatalogLoader Loader);
void LoadConnectorsCatlogData(_TServiceConnectorTypeList& Types, _TServiceConnectorList& Connectors);

// Applies the debug channel's SQL monitor options; does nothing until the Firebird connector
// installs its monitor.
using TSQLMonitorSettingsHook = void (*)(bool Enabled, const std::vector<std::string>& Options);
void SetSQLDBMonitorSettingsHook(TSQLMonitorSettingsHook Hook);
void UpdateSQLDBMonitorSettings(bool Enabled, const std::vector<std::string>& Options);

// Detaches the database attachments the data layer holds idle or kept open: the master process
// does so before Apache starts, since Apache's serving process opens embedded databases itself
// and the embedded engine lets one process open a file. Does nothing until the Firebird connector
// installs it.
using TDBAttachmentsReleaseHook = void (*)();
void SetDBAttachmentsReleaseHook(TDBAttachmentsReleaseHook Hook);
void ReleaseDBAttachments();

} // namespace ombrel
