/*
 * Builds the archive bytes in two passes over one TArchiveWriter, first the described catalogue
 * records and then the files of the resource folder, and lists the entries of an existing archive.
 * The first byte of an entry name tells the kinds apart: one mark for records, another for debug
 * modules, anything else for plain resources. AddResources therefore refuses files whose own names
 * begin with a mark, and ListArchive uses the same byte to label entries.
 */
#include "Packer.h"

#include <ombrel/runtime/Format.h>
#include <ombrel/server/ResourceArchive.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ombrel::ypkpack {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes unchanged on platforms that would otherwise translate line ends.
std::string ReadWholeFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw EDescriptionError(Format("cannot read \"%s\"", {Path.string()}));
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The order of the tests is the order of the entries, with the global record first. Lists depend
// on their Has flag rather than on their size.
void AddRecords(const TArchiveDescription& d, TArchiveWriter& w) {
    auto Add = [&](std::string_view Name, const std::string& Bytes) { w.Add(CatalogRecordEntryName(Name), "", Bytes); };
    if (d.Global)
        Add(cGlobalCatalogName, WriteGlobalCatalogRecord(*d.Global));
    if (d.XAppGUID)
        Add(cXAppGUIDName, WriteXAppGUIDRecord(*d.XAppGUID));
    if (d.HasModules)
        Add(cModuleCatalogName, WriteModuleCatalogRecord(d.Modules));
    if (d.HasTables)
        Add(cTableCatalogName, WriteTableCatalogRecord(d.Tables));
    if (d.HasDocuments)
        Add(cDocumentCatalogName, WriteDocumentCatalogRecord(d.Documents));
    if (d.HasPages)
        Add(cPageCatalogName, WritePageCatalogRecord(d.Pages));
    if (d.HasThemes)
        Add(cThemeDataName, WriteThemeDataRecord(d.Themes));
    if (d.HasScripts)
        Add(cJavaScriptFilesInfoName, WriteScriptFilesRecord(d.Scripts));
    if (d.HasPackages)
        Add(cPackagesConfigName, WritePackagesConfigRecord(d.Packages));
    if (d.Locales)
        Add(cLocalesName, WriteLocalesRecord(*d.Locales));
    // The position becomes the name's suffix, starting at 0, so each of these records gets its own
    // entry.
    for (std::size_t i = 0; i < d.LocalConsts.size(); ++i)
        Add(std::string(cLocalConstsBrowserPrefix) + std::to_string(i), WriteLocalConstsRecord(d.LocalConsts[i]));
}

// Joins the path parts with a backslash whatever the platform's separator, so "img/a.png" becomes
// "img\a.png" everywhere.
std::string ArchiveName(const fs::path& Relative) {
    std::string Name;
    for (const auto& Part : Relative) {
        if (!Name.empty())
            Name += '\\';
        Name += Part.string();
    }
    return Name;
}

void AddResources(const fs::path& ResourceDir, TArchiveWriter& w) {
    if (ResourceDir.empty())
        return;
    if (!fs::is_directory(ResourceDir))
        throw EDescriptionError(Format("\"%s\" is not a folder", {ResourceDir.string()}));
    std::vector<fs::path> Files;
    for (const auto& Item : fs::recursive_directory_iterator(ResourceDir))
        if (Item.is_regular_file())
            Files.push_back(fs::relative(Item.path(), ResourceDir));
    // Directory iteration has no specified order; sorting makes the same folder give the same
    // entry order each time.
    std::sort(Files.begin(), Files.end());
    for (const auto& Relative : Files) {
        std::string Name = ArchiveName(Relative);
        // Checked before the debug mark is put on below, so only names taken from disk are
        // refused.
        if (Name[0] == cCatalogRecordMark || Name[0] == cDebugModuleMark)
            throw EDescriptionError(Format("resource name \"%s\" begins with a reserved byte", {Name}));
        std::string Ext = Relative.extension().string();
        // The extension comes with its dot, which is dropped: "a.tar.gz" gives "gz". The entry
        // name keeps its full ending.
        if (!Ext.empty())
            Ext.erase(0, 1);
        auto First = Relative.begin();
        if (*First == cDebugModuleFolder) {
            // A plain file called "@debug" has nothing after the folder name and is skipped; the
            // substr below would start past its end and throw.
            if (Name.size() == std::string(cDebugModuleFolder).size())
                continue;
            // The mark replaces the folder and its separator: "@debug\lib\a.js" becomes the mark
            // followed by "lib\a.js".
            Name = cDebugModuleMark + Name.substr(std::string(cDebugModuleFolder).size() + 1);
        }
        w.Add(Name, Ext, ReadWholeFile(ResourceDir / Relative));
    }
}

// Drops the mark byte, since the kind column already shows what it means.
std::string Printable(const std::string& Name) {
    if (!Name.empty() && (Name[0] == cCatalogRecordMark || Name[0] == cDebugModuleMark))
        return Name.substr(1);
    return Name;
}

} // namespace

std::string BuildArchive(const TArchiveDescription& Description, const fs::path& ResourceDir) {
    TArchiveWriter w;
    AddRecords(Description, w);
    AddResources(ResourceDir, w);
    return w.Bytes();
}

void ListArchive(const std::string& Bytes, std::ostream& Out) {
    for (const auto& Entry : ReadArchiveEntries(Bytes.data(), Bytes.size())) {
        const char* Kind = "resource";
        if (!Entry.Name.empty() && Entry.Name[0] == cCatalogRecordMark)
            Kind = "record";
        else if (!Entry.Name.empty() && Entry.Name[0] == cDebugModuleMark)
            Kind = "debug";
        Out << Kind << '\t' << Entry.Size << '\t' << Entry.Extension << '\t' << Printable(Entry.Name) << '\n';
    }
}

} // namespace ombrel::ypkpack
