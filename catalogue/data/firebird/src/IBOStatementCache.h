#pragma once
// Prepared statements kept for reuse, per attachment and SQL text, process-wide (thread-safe).
// A statement is held by one user at a time: Take hands an idle one out (it leaves the cache),
// Give takes it back once its cursor is closed. Each attachment keeps at most
// MaxPerAttachment idle statements whose texts take MaxTextPerAttachment bytes together; the least
// recently given back is freed first. A text longer than MaxKeptText is never kept: what a
// statement holds in the engine grows with its text (a caller's filter of 1,000 LIKE terms, some
// 40 KB, holds about 10 MB per attachment), and such texts are callers' filters, seldom run
// again, where the catalogue's own statements are short. The idle
// statements of an attachment are freed before it detaches (ReleaseAttachment, called by the
// one detach of the client layer).
// A schema change (any DDL run in this process) makes every kept statement stale: prepared
// statements keep the columns and plans they were prepared with, and the engine refuses to
// drop a table or index that a prepared statement uses. BeginSchemaChange frees every idle
// statement and nothing is kept until EndSchemaChange (the changing transaction ended); each
// bumps the generation, and a statement prepared under an older one is freed, not reused.
// Statement handles are freed under the cache's lock, so none is freed after its attachment
// detached (the client reuses handle numbers).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ibase.h>

namespace ombrel {

// A prepared server statement and its described output and input descriptors, as a statement
// hands it to the cache and takes it back.
struct TIB_PreparedStatement {
    isc_stmt_handle Handle = 0;
    int StmtType = 0;
    std::unique_ptr<char[]> Out, In;
    // The schema generation it was prepared under.
    std::uint64_t Generation = 0;
};

class TIB_StatementCache {
public:
    static constexpr std::size_t MaxPerAttachment = 100;
    static constexpr std::size_t MaxKeptText = 8 * 1024;
    static constexpr std::size_t MaxTextPerAttachment = 128 * 1024;

    // An idle statement prepared on Attachment for SQL under the current schema; null when none.
    std::unique_ptr<TIB_PreparedStatement> Take(isc_db_handle Attachment, const std::string& SQL);
    // Keeps the statement, or frees it: prepared under an older schema, a schema change running,
    // a kind of statement not kept (DDL, transaction control), or a text over MaxKeptText.
    void Give(isc_db_handle Attachment, const std::string& SQL, std::unique_ptr<TIB_PreparedStatement> Statement);
    // Frees the idle statements of an attachment that is about to detach; of one whose link is
    // lost, only forgets them (no client call: the detach releases them).
    void ReleaseAttachment(isc_db_handle Attachment, bool LinkLost = false);

    // Read without the lock: attachments ask on every hand-out.
    std::uint64_t Generation() const;
    void BeginSchemaChange();
    void EndSchemaChange();

    // Idle statements held, for tests and benchmarks.
    std::size_t IdleCount();

private:
    struct TEntry {
        std::string SQL;
        std::unique_ptr<TIB_PreparedStatement> Statement;
    };
    // Most recently given back first.
    using TEntries = std::list<TEntry>;

    void FreeAll();

    std::mutex FLock;
    std::map<isc_db_handle, TEntries> FIdle;
    // Raised under FLock.
    std::atomic<std::uint64_t> FGeneration{1};
    int FSchemaChanges = 0;
};

TIB_StatementCache& IBStatementCache();

// Frees a server statement, ignoring errors (its attachment may have lost its link).
void IBFreeStatement(isc_stmt_handle& Handle);

} // namespace ombrel
