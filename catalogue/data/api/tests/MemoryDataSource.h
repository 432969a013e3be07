#pragma once
// A data source for tests that keeps entities in memory: its data connections share one store,
// understand the filters "" and "GUID = '<literal>'" (with '' for a quote), record every filter
// and write they are asked for, undo the writes of a rolled-back transaction and fail the
// writes a test queues. Nothing here is thread-safe; a test uses it from one thread.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel::test {

// A copy of the entity with every base field and its own fields (CopyTo).
TOwned<JRV_Object> CloneEntity(const JRV_Object& Entity);

struct TMemoryStore {
    // Stored entities by class name, then by GUID.
    std::map<std::string, std::map<std::string, std::shared_ptr<JRV_Object>>> Tables;
    // The filters of every GetObjects, in order.
    std::vector<std::string> Filters;
    // "add <GUID>", "update <GUID>", "delete <GUID>" per write statement asked for.
    std::vector<std::string> Writes;
    // Messages the next writes fail with instead of writing, in order.
    std::deque<std::string> FailingWrites;
    // Classes without adapter: their operations raise as the real data connection does.
    std::vector<std::string> ClassesWithoutAdapter;
    std::int32_t ConnectionsMade = 0;

    void Put(const JRV_Object& Entity);
    // The stored entity of Class with that GUID, or null.
    const JRV_Object* Find(TClass Class, const std::string& GUID) const;
    std::size_t Count(TClass Class) const;
};

class TMemoryDataConnection : public TDataConnection_Abstract {
public:
    explicit TMemoryDataConnection(std::shared_ptr<TMemoryStore> Store) : FStore(std::move(Store)) {}

    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkFirebird; }
    std::string GetBooleanFilter(std::string_view FieldName, bool Value) const override;
    void StartTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool IsInTransaction() const override { return FDepth > 0; }
    TObjectPage GetObjects(std::string_view Filter, TClass EntityClass, std::span<const Variant> ParamValues,
                           std::span<const std::string> ParamNames, std::int32_t PageSize, std::int32_t Offset,
                           _JRV_ObjectList& List) override;
    TObjectPage GetObjects(std::string_view Filter, TClass EntityClass, std::int32_t PageSize, std::int32_t Offset,
                           _JRV_ObjectList& List) override;
    std::vector<TWriteOutcome> AddObjects(const TListItems<JRV_Object*>& List, bool StopOnError) override;
    std::vector<TWriteOutcome> UpdateObjects(const TListItems<JRV_Object*>& List, bool StopOnError) override;
    void DeleteObjects(const std::vector<std::string>& GUIDs, TClass EntityClass) override;

private:
    void CheckAdapter(TClass EntityClass) const;
    // The queued message of the next failing write, if one is queued.
    std::optional<std::string> TakeFailure();
    std::vector<TWriteOutcome> Write(const TListItems<JRV_Object*>& List, bool StopOnError, bool Insert);

    std::shared_ptr<TMemoryStore> FStore;
    std::int32_t FDepth = 0;
    bool FRolledBack = false;
    // The tables as they were when the transaction started.
    std::map<std::string, std::map<std::string, std::shared_ptr<JRV_Object>>> FSnapshot;
};

class TMemoryDataSource : public TDataSource_Abstract {
public:
    explicit TMemoryDataSource(std::shared_ptr<TMemoryStore> Store) : FStore(std::move(Store)) {}

    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkFirebird; }
    void ExportToIni(TIniText&, std::string_view) const override {}
    void ImportFromIni(const TIniText&, std::string_view) override {}
    std::unique_ptr<TDataConnection_Abstract> CreateConnection() const override;
    void TestConnection() const override {}
    void Initialize() override {}
    std::string Upgrade(std::string_view) override { return ""; }

private:
    std::shared_ptr<TMemoryStore> FStore;
};

} // namespace ombrel::test
