#pragma once
// The "mysql" driver over the MariaDB client library: statements are prepared on the server
// (reads kept per connection for the next run of the same text, until a schema statement runs
// through any connection) and their rows stored on the client; every session runs with utf8mb4
// (for "utf8"), read committed once asked, and NO_BACKSLASH_ESCAPES added to its sql_mode, so a
// doubled quote is the only escape. There is no automatic reconnect: the pool pings instead.

namespace ombrel {

// Start-up: registers the driver under "mysql" (again: replaces it).
void RegisterMySQLDriver();

} // namespace ombrel
