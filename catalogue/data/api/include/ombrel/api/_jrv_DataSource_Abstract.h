#pragma once
// The two abstract bases of the API layer's database access and the filter helpers.
//
// A data connection (TDataConnection_Abstract) reads and writes entities for one request or
// background job: it owns its database connection and is used by one thread at a time. A data
// source (TDataSource_Abstract) is the configured database: it is shared by all request threads,
// which may call its const operations (CreateConnection, TestConnection, ExportToIni) at any
// time; ImportFromIni, Initialize and Upgrade run while no request uses it (configuration and
// the database tool). CreateConnection hands the new, connected data connection to the caller.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Variant.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

class TIniText;
class JRV_ObjectAdapter;

// A failure of the data layer, raised with the text its callers answer (a database's own text is
// logged where the failure is met).
class EDataAccessError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDataAccessError"; }
};

// Where a page of GetObjects ended: MoreDataAvailable when it came back full, with OutputCursor
// the decimal offset of the next page.
struct TObjectPage {
    bool MoreDataAvailable = false;
    std::string OutputCursor;
};

// What a write did to one entity: Success, or the text its caller answers in Message. GUID is
// the entity's.
struct TWriteOutcome {
    std::string GUID;
    bool Success = false;
    std::string Message;
};

// The database server behind a data connection; catalogue code picks its SQL dialect by it.
enum class TDatabaseKind : std::uint8_t { dkMySQL, dkFirebird, dkOracle, dkMSSQL };

class TDataConnection_Abstract {
public:
    TDataConnection_Abstract() = default;
    TDataConnection_Abstract(const TDataConnection_Abstract&) = delete;
    TDataConnection_Abstract& operator=(const TDataConnection_Abstract&) = delete;
    virtual ~TDataConnection_Abstract() = default;

    virtual TDatabaseKind DatabaseKind() const = 0;
    // FieldName + " = " + the Boolean's text between single quotes.
    virtual std::string GetBooleanFilter(std::string_view FieldName, bool Value) const = 0;
    // Nested transactions counted over one real transaction. Misuse raises
    // "Server transaction management error".
    virtual void StartTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual bool IsInTransaction() const = 0;
    // Appends one page of entities of EntityClass matching Filter to List and says where it ended.
    // ParamValues and ParamNames (same length) are the filter's ":name" parameters. A refused
    // filter or a database failure raises EDataAccessError; a class without adapter raises.
    virtual TObjectPage GetObjects(std::string_view Filter, TClass EntityClass, std::span<const Variant> ParamValues,
                                   std::span<const std::string> ParamNames, std::int32_t PageSize, std::int32_t Offset,
                                   _JRV_ObjectList& List) = 0;
    virtual TObjectPage GetObjects(std::string_view Filter, TClass EntityClass, std::int32_t PageSize,
                                   std::int32_t Offset, _JRV_ObjectList& List) = 0;
    // The same for the entity class of Adapter, which a caller that knows the class when it
    // compiles hands over in place of the registry's look-up; base: by the adapter's class.
    virtual TObjectPage GetObjectsOf(const JRV_ObjectAdapter& Adapter, std::string_view Filter,
                                     std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                                     std::int32_t PageSize, std::int32_t Offset, _JRV_ObjectList& List);
    // One insert or update per entity (all of one class), in order; one outcome each, in List's
    // order. An entity that fails does not stop the others unless StopOnError: then the entities
    // after it are not written (Success false, Message empty). A class without adapter raises.
    virtual std::vector<TWriteOutcome> AddObjects(const TListItems<JRV_Object*>& List, bool StopOnError) = 0;
    virtual std::vector<TWriteOutcome> UpdateObjects(const TListItems<JRV_Object*>& List, bool StopOnError) = 0;
    // One delete for all GUIDs of EntityClass. A GUID not in the object form or a database failure
    // raises EDataAccessError with the text callers answer, and nothing is deleted; a class without
    // adapter raises.
    virtual void DeleteObjects(const std::vector<std::string>& GUIDs, TClass EntityClass) = 0;
};

class TDataSource_Abstract {
public:
    TDataSource_Abstract() = default;
    TDataSource_Abstract(const TDataSource_Abstract&) = delete;
    TDataSource_Abstract& operator=(const TDataSource_Abstract&) = delete;
    virtual ~TDataSource_Abstract() = default;

    virtual TDatabaseKind DatabaseKind() const = 0;
    // Writes the settings into Section of Ini (in memory; the caller saves the file).
    virtual void ExportToIni(TIniText& Ini, std::string_view Section) const = 0;
    // Reads the settings of Section; a missing key reads as "".
    virtual void ImportFromIni(const TIniText& Ini, std::string_view Section) = 0;
    // A new data connection, connected; raises the kind's "Invalid connection to ..." text.
    virtual std::unique_ptr<TDataConnection_Abstract> CreateConnection() const = 0;
    // The life-cycle steps below raise EActionFailed with the text their caller shows (a refusal,
    // a setting, a failed script), EDataAccessError where the database itself fails.

    // Checks the settings and connects once; a refused connection raises the client's own message.
    virtual void TestConnection() const = 0;
    // Creates the database and its tables.
    virtual void Initialize() = 0;
    // Runs the steps of the upgrade script the database does not hold yet and answers what it did
    // ("" when there is nothing to tell). CurrentVersion "" takes the version the database records
    // (or shows); another may be older than it, not newer. A failed step raises, naming it.
    virtual std::string Upgrade(std::string_view CurrentVersion) = 0;
};

// Takes the last "limit <word>" pair (any case) outside literals, quoted names and parentheses
// out of Filter; Limit is the word as an integer (0 when none or not a number). Every other byte
// of Filter stays; the result is trimmed.
void ParseFilter(std::string& Filter, std::int32_t& Limit);
// True when the trimmed Filter begins with the trimmed Keyword, ignoring ASCII case.
bool FilterStartsWith(std::string_view Filter, std::string_view Keyword);
// True unless Filter begins with "limit" or "order by" (ignoring case).
bool FilterContainsCondition(std::string_view Filter);

} // namespace ombrel
