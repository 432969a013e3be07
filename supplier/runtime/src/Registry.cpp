/*
 * Offers registry-style keys and values on top of ini files, one file per root, with each section
 * name holding a full key path. Reads load the file afresh and treat a failed load as an empty
 * registry. Writes load, change and save the whole file under one lock, and let load errors reach
 * the caller. Integers and booleans are stored as decimal text, so their functions go through the
 * string ones.
 */
#include "tessaly/Registry.h"

#include <cstdlib>
#include <mutex>

#include "AsciiText.h"
#include "EnvFolders.h"
#include "tessaly/IniFile.h"

namespace tessaly {

namespace {

// Serializes writers within this process, so that two threads cannot load the same state and lose
// one of the changes. Other processes are not held back by it.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

// Key text as stored: no leading or trailing backslashes.
std::string_view NormalKey(std::string_view key) {
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    return key;
}

// Whether `section` is `key` itself (rest empty) or lies below it (rest = the path after it).
bool UnderKey(std::string_view section, std::string_view key, std::string_view& rest) {
    section = NormalKey(section);
    // An empty key stands for the root, so every section lies below it.
    if (key.empty()) {
        rest = section;
        return true;
    }
    if (section.size() < key.size() || !detail::SameTextAscii(section.substr(0, key.size()), key))
        return false;
    if (section.size() == key.size()) {
        rest = {};
        return true;
    }
    // A matching prefix must end at a separator: "Software\Apple" is not below "Software\App",
    // while "Software\App\Forms" is, with "Forms" as the rest.
    if (section[key.size()] != '\\')
        return false;
    rest = section.substr(key.size() + 1);
    return true;
}

TIniFile LoadQuietly(TRegistryRoot root) {
    try {
        return TIniFile::Load(RegistryFile(root));
    } catch (const std::runtime_error&) {
        return {};
    }
}

} // namespace

std::filesystem::path RegistryFile(TRegistryRoot root) {
    const char* overrideVar =
        root == TRegistryRoot::LocalMachine ? "TESSALY_MACHINE_REGISTRY" : "TESSALY_USER_REGISTRY";
    // A non-empty environment variable replaces the default file of its root; an empty one is
    // ignored.
    if (const char* file = std::getenv(overrideVar); file && file[0])
        return file;
    if (root == TRegistryRoot::LocalMachine)
        return "/etc/tessaly/registry.ini";
    return detail::UserConfigFolder() / "tessaly" / "registry.ini";
}

bool RegistryKeyExists(TRegistryRoot root, std::string_view key) {
    key = NormalKey(key);
    // The root itself exists even when its file has no sections.
    if (key.empty())
        return true;
    std::string_view rest;
    for (const auto& section : LoadQuietly(root).SectionNames())
        if (UnderKey(section, key, rest))
            return true;
    return false;
}

std::optional<std::string> RegistryReadString(TRegistryRoot root, std::string_view key, std::string_view name) {
    return LoadQuietly(root).ReadString(NormalKey(key), name);
}

std::optional<int32_t> RegistryReadInteger(TRegistryRoot root, std::string_view key, std::string_view name) {
    const auto text = RegistryReadString(root, key, name);
    // Text that is not a decimal integer gives no value, just like a missing entry.
    return text ? detail::ParseDecimalInt32(*text) : std::nullopt;
}

std::optional<bool> RegistryReadBool(TRegistryRoot root, std::string_view key, std::string_view name) {
    const auto value = RegistryReadInteger(root, key, name);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

std::vector<std::string> RegistrySubKeyNames(TRegistryRoot root, std::string_view key) {
    key = NormalKey(key);
    std::vector<std::string> names;
    std::string_view rest;
    for (const auto& section : LoadQuietly(root).SectionNames()) {
        // An empty rest is the key's own section, which is not one of its children.
        if (!UnderKey(section, key, rest) || rest.empty())
            continue;
        // Keeps the next path level: for key "A", the section "A\B\C" yields "B".
        const auto child = rest.substr(0, rest.find('\\'));
        bool known = false;
        for (const auto& n : names)
            known = known || detail::SameTextAscii(std::string_view(n), child);
        // Names differing just in case count as one, and the first spelling found is kept.
        if (!known)
            names.emplace_back(child);
    }
    return names;
}

void RegistryWriteString(TRegistryRoot root, std::string_view key, std::string_view name, std::string_view value) {
    std::lock_guard guard(WriteLock());
    const auto file = RegistryFile(root);
    // Loads directly instead of through LoadQuietly: treating a failed load as empty here would
    // make Save replace the existing file with just this one value.
    auto ini = TIniFile::Load(file);
    ini.WriteString(NormalKey(key), name, value);
    ini.Save(file);
}

void RegistryWriteInteger(TRegistryRoot root, std::string_view key, std::string_view name, int32_t value) {
    RegistryWriteString(root, key, name, std::to_string(value));
}

void RegistryWriteBool(TRegistryRoot root, std::string_view key, std::string_view name, bool value) {
    RegistryWriteInteger(root, key, name, value ? 1 : 0);
}

} // namespace tessaly
