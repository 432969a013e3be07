/*
 * Turns a requested file name into a full path, or into an empty string when it must not be sent.
 * The form with a root tests the raw text first, then resolves the root and the target and applies
 * the containment, name and protected-folder tests to the resolved path, so a link is judged by
 * where it leads. The form without a root takes root and protected folders from the catalogue and
 * the settings on each call.
 */
#include "ServedFiles.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/ServerSettings.h>

#include <filesystem>
#include <system_error>

namespace ombrel {

namespace fs = std::filesystem;

namespace {

// The absolute form of Path with every link, "." and ".." resolved as far as it exists.
bool Resolve(const fs::path& Path, fs::path& Resolved) {
    std::error_code Error;
    Resolved = fs::weakly_canonical(fs::absolute(Path, Error), Error);
    return !Error;
}

// Path is Folder or lies below it (whole parts compared, so /a/bc is not below /a/b).
bool IsWithin(const fs::path& Path, const fs::path& Folder) {
    // Folder "/srv/app/" has the parts "/", "srv", "app" and an empty last one; stopping at that
    // one lets "/srv/app/x" match.
    auto P = Path.begin(), F = Folder.begin();
    for (; F != Folder.end(); ++F, ++P) {
        if (F->empty() && std::next(F) == Folder.end())
            break; // trailing delimiter of the folder
        // A Path that ends first, such as "/a" against "/a/b", lies above Folder and fails; equal
        // paths pass.
        if (P == Path.end() || *P != *F)
            return false;
    }
    return true;
}

bool IsBackupName(const std::string& LowerName) {
    for (std::string_view Suffix : {"~", ".bak", ".orig", ".swp", ".tmp"})
        if (LowerName.size() >= Suffix.size() && LowerName.ends_with(Suffix))
            return true;
    return false;
}

// RelativePath is the path below the root: no part of it may be hidden (".name").
bool IsNeverServed(const fs::path& RelativePath) {
    for (const auto& Part : RelativePath)
        if (Part.string().starts_with('.'))
            return true;
    // Lower case makes "App.INI" match ".ini" below.
    std::string Name = LowerCase(RelativePath.filename().string());
    std::string Ext = LowerCase(RelativePath.extension().string());
    // A versioned library such as "libx.so.3" has the extension ".3", so it is found by ".so."
    // within the name.
    return Ext == ".ypk" || Ext == ".ini" || Ext == ".so" || Name.find(".so.") != std::string::npos || Ext == ".fdb" ||
           Ext == ".gdb" || Name == "system.node" || IsBackupName(Name);
}

} // namespace

std::string ResolveServedFileName(std::string_view Root, std::string_view RequestFileName,
                                  const std::vector<std::string>& ProtectedFolders) {
    if (Root.empty() || RequestFileName.find('\0') != std::string_view::npos)
        return {};
    std::string Name(RequestFileName);
    // Done before the tests below, so that "\x" counts as rooted and "..\x" splits into parts.
    for (char& C : Name)
        if (C == '\\')
            C = '/';
    bool DrivePrefix = Name.size() >= 2 && Name[1] == ':';
    // Joining an absolute name to Root with "/" would drop Root altogether, so such names are
    // refused before the join.
    if (Name.empty() || Name[0] == '/' || DrivePrefix)
        return {};

    fs::path ResolvedRoot, Resolved;
    if (!Resolve(fs::path(Root), ResolvedRoot) || !Resolve(fs::path(Root) / Name, Resolved))
        return {};
    // The name test gets the part below the root, so a hidden folder above the root does not block
    // every file.
    if (Resolved == ResolvedRoot || !IsWithin(Resolved, ResolvedRoot) ||
        IsNeverServed(Resolved.lexically_relative(ResolvedRoot)))
        return {};
    for (const auto& Folder : ProtectedFolders) {
        fs::path ResolvedFolder;
        if (!Folder.empty() && Resolve(fs::path(Folder), ResolvedFolder) && IsWithin(Resolved, ResolvedFolder))
            return {};
    }
    return Resolved.string();
}

std::string ResolveServedFileName(std::string_view RequestFileName) {
    auto& Cat = Catalog();
    const std::string Resources = ServerSettings().GetYarquenResourceFolder();
    return ResolveServedFileName(Cat.GetProperty_RootDirectory(), RequestFileName,
                                 {Cat.GetProperty_LogDirectory(), ServerSettings().GetYarquenCacheFolder(),
                                  Resources + "/Private", Resources + "/Suppliers"});
}

} // namespace ombrel
