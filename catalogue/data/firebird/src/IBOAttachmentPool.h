#pragma once
// Idle attachments of the process, shared by all threads (thread-safe). Pooled attachments are
// kept by database name, user, password and character set; Take gives one of the same key
// that still answers, else 0; Give keeps one for reuse. Idle ones are detached after
// IdleSeconds (600), checked whenever the pool is used. Keep holds one more attachment per key
// open from the first successful connect until ReleaseAll (the embedded engine drops its page
// cache with the last attachment); ReleaseAll detaches everything (shut-down, or before a
// database file is removed). Passwords are part of keys only and never leave the pool.

#include <chrono>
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

    isc_db_handle Take(const TIB_AttachmentKey& Key);
    void Give(const TIB_AttachmentKey& Key, isc_db_handle Handle);
    // Opens the kept attachment of Key when it has none; a failure leaves it without one.
    void Keep(const TIB_AttachmentKey& Key);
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

    std::mutex FLock;
    std::map<TIB_AttachmentKey, std::vector<TIdle>> FIdle;
    std::map<TIB_AttachmentKey, isc_db_handle> FKept;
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
