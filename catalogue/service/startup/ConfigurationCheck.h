// The start's checks that the catalogue can serve, each failing the start-up (logged at fatal
// level, the host's start answers false with the reason, ombrel-host exits 1, Apache's child
// answers 503) instead of serving a catalogue whose every call would fail.
//
// Both run on the host's loading thread, from the start handler.
#pragma once

namespace ombrel {

// First in the start handler: LocalOrrin.ini must exist and be readable, and hold only the
// sections and keys the catalogue reads, each line a "[section]" header, a "name=value" entry, a
// comment (";" or "#") or blank. Each fault is logged at error level as "FILE:LINE: reason"; the
// start fails with the first (and how many more there are).
void CheckConfiguration();

// After the connection test: the data source must have been had. A database server that cannot
// be reached is tried again each second for up to 20 s (logged at warning level once). Otherwise
// the start fails with why (the Firebird database file missing, a folder, unreadable; the kind
// unknown; the engine's or the server's answer).
void RequireDataSource();

} // namespace ombrel
