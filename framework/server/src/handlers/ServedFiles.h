// Which files of the root directory the file handler may send: the request's file name is
// resolved below the root, and the archive, INI files, shared libraries, database files, the
// system node, hidden and backup files, the log and cache folders and the private and supplier
// resource folders are never sent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// The full path of RequestFileName ("\" read as "/") below Root, or empty when the name is
// refused: it holds a NUL, starts at a file-system root or drive, leads outside Root (after
// "." and ".." parts and links are resolved), lies inside one of ProtectedFolders, passes
// through a hidden name (beginning with "."), or names a file that is never sent (*.Ypk, *.ini,
// shared libraries, Firebird databases *.fdb and *.gdb, "system.node", backups ending in "~",
// ".bak", ".orig", ".swp", ".tmp").
// The file itself need not exist.
std::string ResolveServedFileName(std::string_view Root, std::string_view RequestFileName,
                                  const std::vector<std::string>& ProtectedFolders);

// The same for the running application: below its root directory, with its log and cache
// folders and the resource folder's "Private" and "Suppliers" protected.
std::string ResolveServedFileName(std::string_view RequestFileName);

} // namespace ombrel
