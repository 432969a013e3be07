/*
 * Builds archives in memory from the fixture folder and reads them back through the server's own
 * reader, so packer and reader are held to the same format. One test decodes the records and
 * compares them with the samples the description was written from, then checks names, extensions
 * and bytes of the resources. The others pin the exact listing text and the error for a missing
 * folder.
 */
#include "Packer.h"
#include "SampleRecords.h"

#include <ombrel/server/ResourceArchive.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace ombrel::ypkpack {
namespace {

using namespace ombrel::testing;

std::string Fixture(const std::string& Name) {
    std::ifstream In(std::string(YPKPACK_FIXTURES) + "/" + Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Built from pointer and size, so zero bytes in the data don't end the string.
std::string Bytes(const TArchiveEntry& e) { return {reinterpret_cast<const char*>(e.Data), e.Size}; }

// Runs a record reader on a cursor over the entry's bytes; the cursor is a local variable, so the
// reader can take it by reference.
template <class F>
auto Decode(const TArchiveEntry& e, F Read) {
    TRecordCursor c(e.Data, e.Size);
    return Read(c);
}

TEST(Packer, ArchiveFromFolderAndDescriptionReadsBackWhole) {
    // Held in a named string so that its buffer outlives the entries read from it, whose Data is a
    // plain pointer.
    std::string Archive = BuildArchive(ParseArchiveDescription(Fixture("full-description.txt")),
                                       std::string(YPKPACK_FIXTURES) + "/resources");
    std::map<std::string, TArchiveEntry> ByName;
    // The map sorts by name, so the archive's own order is kept separately for the check on the
    // first entry.
    std::vector<std::string> Order;
    for (auto& e : ReadArchiveEntries(Archive.data(), Archive.size())) {
        Order.push_back(e.Name);
        ByName[e.Name] = e;
    }
    // at() throws for a missing record, which fails the test.
    auto Record = [&](const char* Name) { return ByName.at(CatalogRecordEntryName(Name)); };
    EXPECT_EQ(Order.front(), CatalogRecordEntryName(cGlobalCatalogName));
    EXPECT_EQ(Decode(Record(cGlobalCatalogName), ReadGlobalCatalogRecord), SampleGlobalRecord());
    EXPECT_EQ(Decode(Record(cXAppGUIDName), ReadXAppGUIDRecord), "{0B1C}");
    EXPECT_EQ(Decode(Record(cModuleCatalogName), ReadModuleCatalogRecord).at(0).Name, "Mod");
    EXPECT_EQ(Decode(Record(cTableCatalogName), ReadTableCatalogRecord), SampleTableCatalog());
    EXPECT_EQ(Decode(Record(cDocumentCatalogName), ReadDocumentCatalogRecord), SampleDocumentCatalog());
    EXPECT_EQ(Decode(Record(cPageCatalogName), ReadPageCatalogRecord), SamplePages());
    EXPECT_EQ(Decode(Record(cThemeDataName), ReadThemeDataRecord).at(0).Lines.size(), 2u);
    EXPECT_EQ(Decode(Record("LocalConstsBrowser0"), ReadLocalConstsRecord), SampleLocalConsts());
    EXPECT_EQ(Decode(Record(cJavaScriptFilesInfoName), ReadScriptFilesRecord), SampleScriptFiles());
    EXPECT_EQ(Decode(Record(cPackagesConfigName), ReadPackagesConfigRecord), SamplePackages());
    EXPECT_EQ(Decode(Record(cLocalesName), ReadLocalesRecord), (std::vector<std::string>{"en", "de"}));

    // Resources in path order with "\" between folders; the @debug folder gives debug modules.
    EXPECT_EQ(Bytes(ByName.at("css\\site.css")), "body{}");
    EXPECT_EQ(ByName.at("css\\site.css").Extension, "css");
    EXPECT_EQ(ByName.at("README").Extension, "");
    // The escape ends after 02 because "j" is not a hex digit, so the name is byte 2 followed by
    // "js\app.js".
    EXPECT_EQ(Bytes(ByName.at("\x02js\\app.js")), "debugger;");
    EXPECT_EQ(ByName.count("@debug\\js\\app.js"), 0u);
}

TEST(Packer, ListShowsEveryEntry) {
    TArchiveDescription d;
    d.XAppGUID = "g";
    std::ostringstream Out;
    ListArchive(BuildArchive(d, std::string(YPKPACK_FIXTURES) + "/resources"), Out);
    // Columns are kind, size, extension and name, parted by tabs; an empty extension leaves two
    // tabs together. The sizes can be checked by hand: "debugger;" has 9 bytes and "body{}" has 6.
    EXPECT_EQ(Out.str(), "record\t5\t\tXAPPGUID\n"
                         "debug\t9\tjs\tjs\\app.js\n"
                         "resource\t1\t\tREADME\n"
                         "resource\t6\tcss\tcss\\site.css\n");
}

TEST(Packer, MissingResourceFolderIsAnError) {
    EXPECT_THROW(BuildArchive({}, "/nonexistent/folder"), EDescriptionError);
}

} // namespace
} // namespace ombrel::ypkpack
