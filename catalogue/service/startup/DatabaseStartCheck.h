// The catalogue's care for its embedded Firebird database across an unclean stop. A process
// serving the file holds a marker beside it, ".<database file name>.serving": made at start,
// locked (flock) for as long as the process lives, holding its process id, removed at a clean
// stop. A start that finds the marker locked refuses: another living process serves the file,
// named by the id it holds; the marker stays as it is. A marker found unlocked tells that the
// last process serving the file ended without its shut-down (killed, or the machine stopped):
// the database is validated and its damaged indexes rebuilt before this process attaches it
// (CheckFirebirdDatabase). A database that cannot be mended fails the start-up, and the marker
// stays for the next start. Both run on the host's loading thread, from the start and shut-down
// handlers.
#pragma once

namespace ombrel {

// First in the start handler: the refusal when another process holds the marker, the check when
// one was left, then this process's marker. Does nothing when the configuration names a server
// or another kind of database, or no file.
void CheckDatabaseAfterUncleanStop();
// Last in the shut-down handler: detaches this process's pooled attachments, then removes the
// marker this process holds.
void MarkDatabaseStoppedCleanly();

} // namespace ombrel
