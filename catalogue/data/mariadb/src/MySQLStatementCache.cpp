/*
 * Keeps prepared statements in a list ordered by last use, with a hash index whose keys are views
 * into the texts stored in that list. Acquire and Add first compare the cache's generation with
 * the process-wide counter and empty the cache when it has moved. List and index have to change
 * together, because a key must not be used after the string it views is gone.
 */
#include "MySQLStatementCache.h"

#include <atomic>
#include <cctype>

namespace ombrel::mysqldriver {

namespace {

std::atomic<std::uint64_t> SchemaGeneration{0};

} // namespace

TPreparedStatement::~TPreparedStatement() {
    if (FHandle)
        mysql_stmt_close(FHandle);
}

TPreparedStatementPtr TStatementCache::Acquire(std::string_view SQL, bool& Busy) {
    Busy = false;
    FollowSchema();
    auto Found = FIndex.find(SQL);
    if (Found == FIndex.end())
        return nullptr;
    // Splicing relinks the node without moving it, so the iterator and the key in the index stay
    // valid. A busy statement moves to the front as well.
    FEntries.splice(FEntries.begin(), FEntries, Found->second);
    TPreparedStatementPtr Statement = Found->second->Statement;
    if (Statement->InUse) {
        Busy = true;
        return nullptr;
    }
    return Statement;
}

void TStatementCache::Add(std::string_view SQL, TPreparedStatementPtr Statement) {
    FollowSchema();
    if (FIndex.count(SQL) != 0)
        return;
    if (FEntries.size() >= cCapacity) {
        // Walks from the least recently used end past statements in use: with 64 entries and only
        // the last one busy, the 63rd is closed.
        for (auto Entry = FEntries.end(); Entry != FEntries.begin();) {
            --Entry;
            if (!Entry->Statement->InUse) {
                Erase(Entry);
                break;
            }
        }
        if (FEntries.size() >= cCapacity)
            return; // every kept statement is being read: this one is not kept
    }
    FEntries.push_front(TEntry{std::string(SQL), std::move(Statement)});
    // The key views the string inside the list node, not the caller's SQL, which may be gone by
    // the next lookup.
    FIndex.emplace(FEntries.front().SQL, FEntries.begin());
}

void TStatementCache::Remove(const TPreparedStatement* Statement) {
    for (auto Entry = FEntries.begin(); Entry != FEntries.end(); ++Entry)
        if (Entry->Statement.get() == Statement) {
            Erase(Entry);
            return;
        }
}

void TStatementCache::Clear() {
    FIndex.clear();
    FEntries.clear();
}

void TStatementCache::Erase(TEntries::iterator Entry) {
    FIndex.erase(Entry->SQL);
    FEntries.erase(Entry);
}

void TStatementCache::FollowSchema() {
    const std::uint64_t Now = SchemaGeneration.load(std::memory_order_acquire);
    if (Now == FSchemaGeneration)
        return;
    Clear();
    FSchemaGeneration = Now;
}

std::string StatementVerb(std::string_view SQL) {
    std::size_t Start = 0;
    while (Start < SQL.size() && (std::isspace(static_cast<unsigned char>(SQL[Start])) || SQL[Start] == '('))
        ++Start;
    std::string Verb;
    for (std::size_t I = Start; I < SQL.size() && std::isalpha(static_cast<unsigned char>(SQL[I])); ++I)
        Verb += static_cast<char>(std::toupper(static_cast<unsigned char>(SQL[I])));
    return Verb;
}

bool IsSchemaStatement(std::string_view SQL) {
    const std::string Verb = StatementVerb(SQL);
    for (std::string_view Schema : {"CREATE", "ALTER", "DROP", "RENAME", "TRUNCATE", "USE"})
        if (Verb == Schema)
            return true;
    return false;
}

void NoteSchemaChange() { SchemaGeneration.fetch_add(1, std::memory_order_acq_rel); }

} // namespace ombrel::mysqldriver
