/*
 * Keeps entities in maps and gives them the behaviour of a database connection. Entities go in and
 * come out as clones, so a caller's later changes to its object do not reach the store. Reads
 * parse the filter and page through one class's table; inserts and updates pass through Write,
 * which logs, takes a queued failure or stores. Transactions nest by a depth count, with one
 * snapshot taken at the outermost start. A write replaces the stored object instead of changing
 * it, so the snapshot can share its pointers with the live tables.
 */
#include "MemoryDataSource.h"

#include <algorithm>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeNumbers.h>

namespace ombrel::test {

TOwned<JRV_Object> CloneEntity(const JRV_Object& Entity) {
    // The copy gets the entity's runtime class, so a descendant passed as JRV_Object keeps its own
    // type.
    TOwned<JRV_Object> Copy = CreateAs<JRV_Object>(Entity.ClassType());
    Entity.CopyTo(Copy.get());
    Copy->CreatedAt = Entity.CreatedAt;
    Copy->LastModifiedAt = Entity.LastModifiedAt;
    Copy->CreatedByGUID = Entity.CreatedByGUID;
    Copy->LastModifiedByGUID = Entity.LastModifiedByGUID;
    return Copy;
}

namespace {
// The shared pointer takes over the clone and frees it through TFreeObject once neither a table
// nor a snapshot holds it.
std::shared_ptr<JRV_Object> Shared(const JRV_Object& Entity) {
    return std::shared_ptr<JRV_Object>(CloneEntity(Entity).release(), TFreeObject());
}

// The literal of "GUID = '<literal>'", or false for any other filter.
bool ParseGUIDFilter(std::string_view Filter, std::string& GUID) {
    constexpr std::string_view Prefix = "GUID = '";
    if (!Filter.starts_with(Prefix) || !Filter.ends_with('\''))
        return false;
    const std::string_view Body = Filter.substr(Prefix.size(), Filter.size() - Prefix.size() - 1);
    GUID.clear();
    for (std::size_t i = 0; i < Body.size(); ++i) {
        // A quote inside the literal must be doubled: a''b gives a'b. A single one means the
        // literal ended early, as in GUID = 'a' or GUID = 'b', and the filter is refused.
        if (Body[i] == '\'') {
            if (i + 1 >= Body.size() || Body[i + 1] != '\'')
                return false;
            ++i;
        }
        GUID += Body[i];
    }
    return true;
}
} // namespace

// Seeds or replaces an entity directly, without a line in Writes and without using up a queued
// failure.
void TMemoryStore::Put(const JRV_Object& Entity) {
    Tables[std::string(Entity.ClassName())][Entity.GUID] = Shared(Entity);
}

const JRV_Object* TMemoryStore::Find(TClass Class, const std::string& GUID) const {
    // find rather than [], which would add an empty table and cannot be used in a const method.
    const auto Table = Tables.find(std::string(Class->Name));
    if (Table == Tables.end())
        return nullptr;
    const auto It = Table->second.find(GUID);
    return It == Table->second.end() ? nullptr : It->second.get();
}

std::size_t TMemoryStore::Count(TClass Class) const {
    const auto Table = Tables.find(std::string(Class->Name));
    return Table == Tables.end() ? 0 : Table->second.size();
}

std::string TMemoryDataConnection::GetBooleanFilter(std::string_view FieldName, bool Value) const {
    return std::string(FieldName) + " = '" + (Value ? "1" : "0") + "'";
}

void TMemoryDataConnection::StartTransaction() {
    if (FRolledBack)
        throw Exception("Server transaction management error");
    // Only the outermost start takes the snapshot; a nested one would overwrite it with tables
    // that already hold this transaction's writes.
    if (FDepth == 0)
        FSnapshot = FStore->Tables;
    ++FDepth;
}

// Writes are in the shared tables from the moment they are made, so a commit only lowers the
// depth. When it raises, the depth stays, and the caller still has to roll back.
void TMemoryDataConnection::CommitTransaction() {
    if (FDepth == 0 || FRolledBack)
        throw Exception("Server transaction management error");
    --FDepth;
}

void TMemoryDataConnection::RollbackTransaction() {
    if (FDepth == 0)
        return;
    // An inner rollback restores nothing yet. From depth 2 it goes to 1 and sets the flag, which
    // makes further starts and commits raise until the outermost rollback goes from 1 to 0.
    if (FDepth-- > 1) {
        FRolledBack = true;
        return;
    }
    // This puts back the tables of every class, including what other connections wrote since the
    // start. The recorded filters and writes stay.
    FStore->Tables = FSnapshot;
    FRolledBack = false;
}

void TMemoryDataConnection::CheckAdapter(TClass EntityClass) const {
    const auto& Missing = FStore->ClassesWithoutAdapter;
    if (std::find(Missing.begin(), Missing.end(), EntityClass->Name) != Missing.end())
        throw Exception("Adapter for class " + std::string(EntityClass->Name) + " not found");
}

TObjectPage TMemoryDataConnection::GetObjects(std::string_view Filter, TClass EntityClass, std::span<const Variant>,
                                              std::span<const std::string>, std::int32_t PageSize, std::int32_t Offset,
                                              _JRV_ObjectList& List) {
    CheckAdapter(EntityClass);
    // Recorded before the check, so a refused filter is listed too.
    FStore->Filters.emplace_back(Filter);
    std::string GUID;
    const bool ByGUID = ParseGUIDFilter(Filter, GUID);
    if (!Filter.empty() && !ByGUID)
        throw EDataAccessError("Invalid filter. " + std::string(Filter));
    if (Offset < 0)
        Offset = 0;
    std::int32_t Index = 0, Added = 0;
    for (const auto& [Key, Entity] : FStore->Tables[std::string(EntityClass->Name)]) {
        if (ByGUID && Key != GUID)
            continue;
        // Index counts only entities that pass the filter, in GUID order, which keeps pages stable
        // between calls.
        if (Index++ < Offset)
            continue;
        // A page size of 0 or less means no limit.
        if (PageSize > 0 && Added == PageSize)
            break;
        List.Add(CloneEntity(*Entity));
        ++Added;
    }
    TObjectPage Page;
    // A full page reports more data without looking ahead. With 4 entities and a page size of 2,
    // offset 2 returns the last two and the cursor "4"; the page after that is empty and ends the
    // paging.
    if (PageSize > 0 && Added == PageSize) {
        Page.MoreDataAvailable = true;
        Page.OutputCursor = IntToStr(PageSize + Offset);
    }
    return Page;
}

TObjectPage TMemoryDataConnection::GetObjects(std::string_view Filter, TClass EntityClass, std::int32_t PageSize,
                                              std::int32_t Offset, _JRV_ObjectList& List) {
    return GetObjects(Filter, EntityClass, {}, {}, PageSize, Offset, List);
}

std::optional<std::string> TMemoryDataConnection::TakeFailure() {
    if (FStore->FailingWrites.empty())
        return std::nullopt;
    std::string Message = std::move(FStore->FailingWrites.front());
    FStore->FailingWrites.pop_front();
    return Message;
}

namespace {
TWriteOutcome WriteOne(std::map<std::string, std::shared_ptr<JRV_Object>>& Table, const JRV_Object& Entity,
                       bool Insert) {
    if (Insert && Table.count(Entity.GUID))
        return {Entity.GUID, false, "violation of PRIMARY or UNIQUE KEY constraint"};
    if (!Insert && Entity.GUID.empty())
        return {Entity.GUID, false, "Invalid " + Entity.Caption() + " GUID."};
    // An update of an unknown GUID stores nothing and still succeeds, like an SQL update that
    // matches no row.
    if (Insert || Table.count(Entity.GUID))
        Table[Entity.GUID] = Shared(Entity);
    return {Entity.GUID, true, {}};
}
} // namespace

std::vector<TWriteOutcome> TMemoryDataConnection::Write(const TListItems<JRV_Object*>& List, bool StopOnError,
                                                        bool Insert) {
    std::vector<TWriteOutcome> Outcomes;
    if (List.Count() == 0)
        return Outcomes;
    // The first entity's class stands for the whole list.
    CheckAdapter(List.GetItems(0)->ClassType());
    for (std::int32_t i = 0; i < List.Count(); ++i) {
        const JRV_Object& Entity = *List.GetItems(i);
        // After a failure the remaining entities get a failed outcome with no message, are not
        // logged and use up no queued failure. Outcomes thus stay one per entity, in list order.
        if (StopOnError && !Outcomes.empty() && !Outcomes.back().Success) {
            Outcomes.push_back({Entity.GUID, false, {}});
            continue;
        }
        FStore->Writes.push_back((Insert ? "add " : "update ") + Entity.GUID);
        if (std::optional<std::string> Failure = TakeFailure())
            Outcomes.push_back({Entity.GUID, false, std::move(*Failure)});
        else
            Outcomes.push_back(WriteOne(FStore->Tables[std::string(Entity.ClassName())], Entity, Insert));
    }
    return Outcomes;
}

std::vector<TWriteOutcome> TMemoryDataConnection::AddObjects(const TListItems<JRV_Object*>& List, bool StopOnError) {
    return Write(List, StopOnError, true);
}

std::vector<TWriteOutcome> TMemoryDataConnection::UpdateObjects(const TListItems<JRV_Object*>& List, bool StopOnError) {
    return Write(List, StopOnError, false);
}

void TMemoryDataConnection::DeleteObjects(const std::vector<std::string>& GUIDs, TClass EntityClass) {
    if (GUIDs.empty())
        return;
    CheckAdapter(EntityClass);
    for (const std::string& GUID : GUIDs)
        FStore->Writes.push_back("delete " + GUID);
    // One queued failure covers the whole call and is raised before anything is erased, so either
    // all the GUIDs go or none.
    if (std::optional<std::string> Failure = TakeFailure())
        throw EDataAccessError(*Failure);
    auto& Table = FStore->Tables[std::string(EntityClass->Name)];
    for (const std::string& GUID : GUIDs)
        Table.erase(GUID);
}

// Connections share the tables, but each has its own depth and snapshot.
std::unique_ptr<TDataConnection_Abstract> TMemoryDataSource::CreateConnection() const {
    ++FStore->ConnectionsMade;
    return std::make_unique<TMemoryDataConnection>(FStore);
}

} // namespace ombrel::test
