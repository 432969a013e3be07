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

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <ibase.h>

namespace ombrel {

struct TIB_AttachmentKey {
    std::string DatabaseName, UserName, Password, CharSet;
    friend auto operator<=>(const TIB_AttachmentKey&, const TIB_AttachmentKey&) = default;
};

class TIB_AttachmentPool {
public:
    static constexpr int IdleSeconds = 600;

    // An attachment of Key for one connection: a pooled one as above, else a new one; raises the
    // client's error when attaching fails, and raises when the new attachment still reaches the
    // former file of its name (an attachment in use elsewhere holds it; the next call may succeed).
    isc_db_handle Acquire(const TIB_AttachmentKey& Key);
    void Give(const TIB_AttachmentKey& Key, isc_db_handle Handle);
    void ReleaseAll();
    // Idle and kept attachments held, for tests and benchmarks.
    std::size_t IdleCount();
    std::size_t KeptCount();

private:
    struct TIdle {
        isc_db_handle Handle;
        std::chrono::steady_clock::time_point Since;
    };
    void PurgeExpired(std::vector<isc_db_handle>& Expired);
    // Moves the idle and kept attachments of every key with that database name to Gone.
    void TakeAllOf(const std::string& DatabaseName, std::vector<isc_db_handle>& Gone);
    // Opens the kept attachment of Key when it has none; a failure leaves it without one.
    void Keep(const TIB_AttachmentKey& Key);

    // Whether Handle was attached under the current schema generation; forgets it when not.
    bool Current(isc_db_handle Handle);
    void Attached(isc_db_handle Handle);
    void Forget(const std::vector<isc_db_handle>& Detached);

    std::mutex FLock;
    std::map<TIB_AttachmentKey, std::vector<TIdle>> FIdle;
    std::map<TIB_AttachmentKey, isc_db_handle> FKept;
    // The statement cache's schema generation at which each pooled attachment was made.
    std::map<isc_db_handle, std::uint64_t> FGenerations;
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

} // namespace ombrel
