#pragma once
// Idle attachments of the process, shared by all threads (thread-safe). Pooled attachments are
// kept by database name, user, password and character set. Acquire hands out an idle one of the
// same key that still answers and, for an embedded file (a name that is an absolute path), still
// holds the file the name gives now; else it attaches anew. A file removed or replaced under its
// name makes every idle and kept attachment of that name go first: the embedded engine joins a
// new attach to a database it still holds under that name. Give keeps one for reuse. Idle ones
// are detached after IdleSeconds (600), checked whenever the pool is used. Acquire also holds one
// more attachment per key open from the first successful connect until ReleaseAll (the embedded
// engine drops its page cache with the last attachment); ReleaseAll detaches everything (shut-down,
// before a master hands its embedded files to Apache, before a database file is removed or
// replaced). An attachment made before the process last changed the schema is detached instead of
// being handed out again: the engine keeps describing the former columns to it. Passwords are
// part of keys only and never leave the pool.
//
// A connection whose attachment lost its link gives it back with GiveLost: it is dropped, and with
// it every idle and kept attachment of that database and every attachment of it made before and
// given back later, none of them asked first (their links went with the server's). Dropping makes
// no client call but the detach that releases the client's side of the attachment. The kept
// attachment of a key is asked, replaced and dropped by one thread at a time.
//
// Over TCP, while the server cannot be reached (an attach failed with a network error), new
// attaches to it back off as the MariaDB pool's connects do (ZDbcPooled.h, PoolOptions' probe
// intervals): Acquire raises EDbcUnreachable with cDatabaseUnreachableMessage at once, one attach
// at a time goes as a probe, and the log has one line when the server stops answering and one
// when it answers again.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <ibase.h>

namespace ombrel {

class TPeerBreaker;

struct TIB_AttachmentKey {
    std::string DatabaseName, UserName, Password, CharSet;
    friend auto operator<=>(const TIB_AttachmentKey&, const TIB_AttachmentKey&) = default;
};

class TIB_AttachmentPool {
public:
    static constexpr int IdleSeconds = 600;

    TIB_AttachmentPool();
    ~TIB_AttachmentPool();

    // An attachment of Key for one connection: a pooled one as above, else a new one; raises the
    // client's error when attaching fails (EDbcUnreachable for a server that cannot be reached),
    // and raises when the new attachment still reaches the former file of its name (an attachment
    // in use elsewhere holds it; the next call may succeed).
    isc_db_handle Acquire(const TIB_AttachmentKey& Key);
    void Give(const TIB_AttachmentKey& Key, isc_db_handle Handle);
    // Drops an attachment of DatabaseName whose link is lost, and the others of that database;
    // the first loss since the last new attach of that database is logged with Reason.
    void GiveLost(const std::string& DatabaseName, isc_db_handle Handle, const std::string& Reason);
    void ReleaseAll();
    // Idle and kept attachments held, for tests and benchmarks.
    std::size_t IdleCount();
    std::size_t KeptCount();

private:
    struct TIdle {
        isc_db_handle Handle;
        std::chrono::steady_clock::time_point Since;
    };
    // Whether a pooled attachment may be handed out, is of a former schema, or has lost its link.
    enum class TStanding { Current, Stale, Lost };
    // What to do with attachments taken out of the pool: detach them, or drop those whose link is
    // lost.
    struct TTaken {
        std::vector<isc_db_handle> Gone, Lost;
    };

    void PurgeExpired(std::vector<isc_db_handle>& Expired);
    // Moves the idle and kept attachments of every key with that database name to Into. FKeptLock
    // and FLock held.
    void TakeAllOf(const std::string& DatabaseName, std::vector<isc_db_handle>& Into);
    // Asks the kept attachment of Key before a new attach (FKeptLock held); a kept attachment on a
    // former file, or without a link, is taken out. Whether it is on a former file.
    bool KeptMoved(const TIB_AttachmentKey& Key, TTaken& Taken);
    // Opens the kept attachment of Key when it has none; a failure leaves it without one.
    void Keep(const TIB_AttachmentKey& Key);
    // A new attachment of Key, through the back-off of its server when it is one over TCP.
    isc_db_handle AttachAnew(const TIB_AttachmentKey& Key);
    TPeerBreaker& BreakerOf(const std::string& DatabaseName);

    // How Handle stands; forgets it when it is not current.
    TStanding Standing(isc_db_handle Handle, const std::string& DatabaseName);
    void Attached(isc_db_handle Handle, const std::string& DatabaseName);
    // Forgets the attachments taken and detaches or drops them.
    void Release(TTaken& Taken);

    // Held while the kept attachments are asked or taken out, before FLock.
    std::mutex FKeptLock;
    std::mutex FLock;
    std::map<TIB_AttachmentKey, std::vector<TIdle>> FIdle;
    std::map<TIB_AttachmentKey, isc_db_handle> FKept;
    // The statement cache's schema generation and the database's lost links at which each pooled
    // attachment was made.
    struct TMade {
        std::uint64_t Generation = 0, LostLinks = 0;
    };
    std::map<isc_db_handle, TMade> FMade;
    // Per database name, the links lost so far, and whether the last loss is logged.
    std::map<std::string, std::uint64_t> FLostLinks;
    std::set<std::string> FLossLogged;
    // Per server over TCP ("host[/port]"), its back-off.
    std::map<std::string, std::unique_ptr<TPeerBreaker>> FBreakers;
};

TIB_AttachmentPool& IBAttachmentPool();

// Appends one item of a database parameter buffer; raises for a value over 255 bytes.
void IBAddDpbItem(std::string& Dpb, char Tag, std::string_view Value);

// Attaches with the key's settings; raises the client's error. A database whose forced writes
// are off (its pages may reach the disk late and out of order) gets a warning in the log, once
// per database name and process.
isc_db_handle IBAttach(const TIB_AttachmentKey& Key);
// Whether the attached database has forced writes on; raises the client's error.
bool IBForcedWrites(isc_db_handle Handle);
// Frees the attachment's kept statements and detaches, ignoring errors (the link may be gone).
void IBDetach(isc_db_handle Handle);
// Detaches an attachment whose link is lost, ignoring errors; its kept statements are only
// forgotten (the detach releases the client's side of them).
void IBDetachLost(isc_db_handle Handle);

} // namespace ombrel
