#pragma once
// The preference registry: keys ("Software\Vormex2004\Lumbrook") hold named text values. Each
// root is one INI file whose sections are the keys; keys and names are compared without regard
// to ASCII case. A key exists when it or one of its subkeys has a section.
//
// Files: the machine-wide root is "/etc/tessaly/registry.ini", the per-user root
// "$XDG_CONFIG_HOME/tessaly/registry.ini" (or "~/.config/..."); the environment variables
// TESSALY_MACHINE_REGISTRY and TESSALY_USER_REGISTRY name other files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class TRegistryRoot { CurrentUser, LocalMachine };

std::filesystem::path RegistryFile(TRegistryRoot root);

// Reads answer "absent" when the file is missing or unreadable.
bool RegistryKeyExists(TRegistryRoot root, std::string_view key);
std::optional<std::string> RegistryReadString(TRegistryRoot root, std::string_view key, std::string_view name);
// A value that is not a decimal 32-bit integer reads as absent.
std::optional<int32_t> RegistryReadInteger(TRegistryRoot root, std::string_view key, std::string_view name);
// Stored as an integer; any non-zero integer reads as true.
std::optional<bool> RegistryReadBool(TRegistryRoot root, std::string_view key, std::string_view name);
// Names of the direct subkeys of `key`, in file order.
std::vector<std::string> RegistrySubKeyNames(TRegistryRoot root, std::string_view key);

// Writes change the file at once; they throw std::invalid_argument for a name or value the file
// cannot hold and std::runtime_error when the file cannot be read or written (nothing is lost).
void RegistryWriteString(TRegistryRoot root, std::string_view key, std::string_view name, std::string_view value);
void RegistryWriteInteger(TRegistryRoot root, std::string_view key, std::string_view name, int32_t value);
void RegistryWriteBool(TRegistryRoot root, std::string_view key, std::string_view name, bool value);

} // namespace tessaly
