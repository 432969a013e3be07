#pragma once
// The server-side prepared statements one MariaDB connection keeps for reuse, by SQL text (the
// connection keeps its reads).
//
// A statement is prepared once and executed again for the same text: at most cCapacity of
// them, the least recently used idle one closed when a new one comes. A statement whose rows
// are being read is in use: the cache does not hand it out a second time (the caller prepares
// one of its own for that run) nor close it; it closes when its last holder lets it go. A text
// the server cannot prepare is remembered as such, so it goes straight to the text protocol.
//
// Schema statements (CREATE, ALTER, DROP, RENAME, TRUNCATE, USE) are never kept; running one
// through any connection of the process (NoteSchemaChange) makes every cache drop its
// statements before it hands out the next one, so a statement never runs on a table shape it
// was not prepared for. (A table another client changes is the server's news at the next run:
// the driver then prepares the statement anew.)
//
// Ownership: the connection owns its cache and the cache shares each statement with the
// results reading it; everything is closed before the connection's handle (the caller frees
// the cache first). Threads: the thread using the connection; NoteSchemaChange from any.

#include <mysql.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ombrel::mysqldriver {

// One statement prepared on the server, closed when the last holder lets it go.
class TPreparedStatement {
public:
    // Handle is the prepared statement (owned), or null for a text the server cannot prepare.
    explicit TPreparedStatement(MYSQL_STMT* Handle) : FHandle(Handle) {}
    ~TPreparedStatement();
    TPreparedStatement(const TPreparedStatement&) = delete;
    TPreparedStatement& operator=(const TPreparedStatement&) = delete;

    MYSQL_STMT* Handle() const { return FHandle; }
    // Set while a run of it executes or its rows are read.
    bool InUse = false;

private:
    MYSQL_STMT* FHandle;
};
using TPreparedStatementPtr = std::shared_ptr<TPreparedStatement>;

class TStatementCache {
public:
    static constexpr std::size_t cCapacity = 64;

    // The kept statement of SQL; null when there is none or when it is in use (Busy then says
    // so: the caller runs a statement of its own).
    TPreparedStatementPtr Acquire(std::string_view SQL, bool& Busy);
    // Keeps Statement for SQL (a text not kept yet), closing the least recently used idle one
    // when the cache is full.
    void Add(std::string_view SQL, TPreparedStatementPtr Statement);
    // Forgets Statement (a run of it failed): the next run prepares the text anew.
    void Remove(const TPreparedStatement* Statement);
    // Closes every idle statement; those in use close when their rows are done.
    void Clear();
    std::size_t Size() const { return FEntries.size(); }

private:
    struct TEntry {
        std::string SQL;
        TPreparedStatementPtr Statement;
    };
    using TEntries = std::list<TEntry>; // most recently used first

    void Erase(TEntries::iterator Entry);
    // Clears the cache when a schema statement ran since it last looked.
    void FollowSchema();

    TEntries FEntries;
    std::unordered_map<std::string_view, TEntries::iterator> FIndex; // views into FEntries' SQL
    std::uint64_t FSchemaGeneration = 0;
};

// The first word of SQL in capitals, after blanks and opening parentheses ("SELECT").
std::string StatementVerb(std::string_view SQL);
// Whether SQL changes the schema or the default database (its first word, any letter case).
bool IsSchemaStatement(std::string_view SQL);
// Tells every cache of the process that the schema changed.
void NoteSchemaChange();

} // namespace ombrel::mysqldriver
