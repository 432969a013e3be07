#pragma once
// The Firebird back end of the data layer, over the Firebird client library: an embedded
// engine on a database file, or a Firebird server over TCP.
// Start-up and shut-down only (not synchronised) for ReleaseFirebirdAttachments at shut-down;
// CreateFirebirdDatabase may run on any thread.

#include <string>

namespace ombrel {

// Creates an empty dialect-3 database with default character set UTF8 at Path (a plain path
// for the embedded engine, or "host[/port]:path" on a server). Raises the client's error,
// "ISC ERROR CODE:..." with its lines, when the file exists or cannot be made.
void CreateFirebirdDatabase(const std::string& Path, const std::string& UserName = "SYSDBA",
                            const std::string& Password = "");

// Detaches every pooled and kept attachment (shut-down, or before a database file is removed).
void ReleaseFirebirdAttachments();

} // namespace ombrel
