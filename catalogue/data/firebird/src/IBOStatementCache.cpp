/*
 * Moves prepared statements between their users and a list of idle ones per attachment. Take
 * unlinks an entry, so its caller owns the handle until Give puts it at the front of the list or
 * frees it. Schema changes empty the lists and move the generation on, which Take and Give compare
 * with the statement's own.
 */
#include "IBOStatementCache.h"

#include <algorithm>

namespace ombrel {

namespace {

bool KeptKind(int StmtType) {
    switch (StmtType) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        return true;
    }
    return false;
}

} // namespace

void IBFreeStatement(isc_stmt_handle& Handle) {
    if (Handle == 0)
        return;
    ISC_STATUS_ARRAY Status;
    isc_dsql_free_statement(Status, &Handle, DSQL_drop);
    Handle = 0;
}

TIB_StatementCache& IBStatementCache() {
    // Never destroyed: attachments are released at process end, after static objects may be gone.
    static auto* Cache = new TIB_StatementCache;
    return *Cache;
}

std::unique_ptr<TIB_PreparedStatement> TIB_StatementCache::Take(isc_db_handle Attachment, const std::string& SQL) {
    std::lock_guard Guard(FLock);
    auto It = FIdle.find(Attachment);
    if (It == FIdle.end())
        return nullptr;
    TEntries& Entries = It->second;
    // The same text can stand here twice when two users held it at once; the search then finds the
    // one given back last.
    auto Found = std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& E) { return E.SQL == SQL; });
    if (Found == Entries.end())
        return nullptr;
    std::unique_ptr<TIB_PreparedStatement> Statement = std::move(Found->Statement);
    Entries.erase(Found);
    if (Statement->Generation != FGeneration) {
        IBFreeStatement(Statement->Handle);
        return nullptr;
    }
    return Statement;
}

void TIB_StatementCache::Give(isc_db_handle Attachment, const std::string& SQL,
                              std::unique_ptr<TIB_PreparedStatement> Statement) {
    std::lock_guard Guard(FLock);
    // The generation test also catches a statement prepared during a change: Begin raises 1 to 2,
    // End raises it to 3, so one prepared at 2 is freed when it comes back.
    if (FSchemaChanges > 0 || Statement->Generation != FGeneration || !KeptKind(Statement->StmtType) ||
        SQL.size() > MaxKeptText) {
        IBFreeStatement(Statement->Handle);
        return;
    }
    TEntries& Entries = FIdle[Attachment];
    Entries.push_front({SQL, std::move(Statement)});
    std::size_t Text = 0;
    for (const TEntry& E : Entries)
        Text += E.SQL.size();
    // The newest entry survives, as its text alone fits the limit. Sixteen texts of 8,192 bytes
    // make exactly 131,072 and stay; a seventeenth frees the oldest.
    while (Entries.size() > MaxPerAttachment || Text > MaxTextPerAttachment) {
        Text -= Entries.back().SQL.size();
        IBFreeStatement(Entries.back().Statement->Handle);
        Entries.pop_back();
    }
}

void TIB_StatementCache::ReleaseAttachment(isc_db_handle Attachment, bool LinkLost) {
    std::lock_guard Guard(FLock);
    auto It = FIdle.find(Attachment);
    if (It == FIdle.end())
        return;
    if (!LinkLost)
        for (TEntry& E : It->second)
            IBFreeStatement(E.Statement->Handle);
    FIdle.erase(It);
}

// The caller must hold FLock; the mutex is not recursive, so locking here would deadlock.
void TIB_StatementCache::FreeAll() {
    for (auto& [Attachment, Entries] : FIdle)
        for (TEntry& E : Entries)
            IBFreeStatement(E.Statement->Handle);
    FIdle.clear();
}

std::uint64_t TIB_StatementCache::Generation() const { return FGeneration.load(std::memory_order_acquire); }

void TIB_StatementCache::BeginSchemaChange() {
    std::lock_guard Guard(FLock);
    // A count, not a flag: with overlapping changes, keeping resumes only after the last one ends.
    ++FSchemaChanges;
    ++FGeneration;
    FreeAll();
}

void TIB_StatementCache::EndSchemaChange() {
    std::lock_guard Guard(FLock);
    ++FGeneration;
    --FSchemaChanges;
}

std::size_t TIB_StatementCache::IdleCount() {
    std::lock_guard Guard(FLock);
    std::size_t N = 0;
    for (auto& [Attachment, Entries] : FIdle)
        N += Entries.size();
    return N;
}

} // namespace ombrel
