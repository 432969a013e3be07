// The catalogue's care for its embedded Firebird database across an unclean stop. A process
// serving the file keeps a marker beside it, ".<database file name>.serving" holding its process id: made at
// start, removed at a clean stop. A marker found at start tells that the last process serving the
// file ended without its shut-down (killed, or the machine stopped), unless that process still
// runs: the database is validated and its damaged indexes rebuilt before this process attaches it
// (CheckFirebirdDatabase). A database that cannot be mended fails the start-up, so the host
// answers 503, and the marker stays for the next start. Both run on the host's loading thread,
// from the start and shut-down handlers.
#pragma once

namespace ombrel {

// First in the start handler: the check when a marker was left, then this process's marker.
// Does nothing when the configuration names a server or another kind of database.
void CheckDatabaseAfterUncleanStop();
// Last in the shut-down handler: detaches this process's pooled attachments, then removes the
// marker when it is this process's.
void MarkDatabaseStoppedCleanly();

} // namespace ombrel
