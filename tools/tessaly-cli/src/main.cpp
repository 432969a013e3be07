// tessaly-cli: searches supplier plug-ins from the shell through Tessaly.so and prints the
// suppliers and result records as JSON lines; the errors the plug-ins report go to standard error.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <ole/ole.h>

#include "RecordJson.h"
#include "Tessaly.h"

namespace {

// Set once a plug-in or Tessaly.so reported an error through the host export below.
std::atomic<bool> ErrorReported{false};

} // namespace

// The host export through which the plug-ins hand over the errors of a search that answers without
// them (a table that failed, a missing mapping) and Tessaly.so the failures of its procedures: each
// is printed, and makes the run fail. Called from the search threads.
extern "C" HRESULT ClientAPI_SetSoftErrorInfo(const char16_t* message) {
    // The line is put together first and written in one call, so reports from several threads do
    // not mix within a line. A null message prints as an empty one.
    const std::string line = "tessaly-cli: " + ole::Utf16ToUtf8(message != nullptr ? message : u"") + "\n";
    std::fputs(line.c_str(), stderr);
    // main reads this flag last, so an error reported here makes the exit code 1 even when all
    // calls succeeded.
    ErrorReported = true;
    return S_OK;
}

namespace {

const char* const Usage =
    "usage: tessaly-cli (--folder DIR | --plugin FILE [--brand NAME]) [--options SUPPLIER=FILE]...\n"
    "                   [--list] [--mpn TEXT] [--spn TEXT [--skip SET]]\n"
    "                   [--keyword TEXT [--supplier NAME] [--count N] [--start N] [--filters SET]]\n"
    "       tessaly-cli --help\n"
    "Opens a manager over the plug-ins of a folder (or one plug-in library), hands each options\n"
    "file to its supplier, lists the suppliers and runs the searches asked for, printing one JSON\n"
    "object per line. SET is the one-byte set as a number. Errors the plug-ins report (a table or\n"
    "column that does not exist, a database that cannot be opened) go to standard error and make\n"
    "the exit code 1; finding nothing is no error.\n";

// One --options value, split at its first '='.
struct TOptionsFile {
    std::string supplier;
    std::string file;
};

// The parsed command line, with the defaults for options not given. Each search has a flag beside
// its text, so that --mpn "" still asks for a search, which an empty string alone could not show.
struct TArguments {
    std::string folder, plugin, brand;
    std::vector<TOptionsFile> options;
    bool list = false, help = false;
    bool mpnSearch = false, spnSearch = false, keywordSearch = false, supplierFilter = false;
    std::string mpn, spn, keyword, supplier;
    int32_t count = 10, start = 1;
    uint32_t skip = 0, filters = 0;
};

// Accepts text only if it is a number to its last character and lies within low and high. For 0 to
// 255, "12" passes, "12x" fails because only two characters were used, and "256" fails the range.
// stoll throws on text without digits or beyond long long, which also gives false. The value means
// something only when the result is true.
bool ParseInteger(const std::string& text, long long low, long long high, long long& value) {
    try {
        size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size() && value >= low && value <= high;
    } catch (...) {
        return false;
    }
}

// An option has to be listed here and also have a branch in ParseArguments: missing here it is
// unknown, missing there it is reported as a bad value.
bool TakesValue(const std::string& name) {
    static const char* const Names[] = {"--folder",  "--plugin",   "--brand", "--options", "--mpn",  "--spn",
                                        "--keyword", "--supplier", "--count", "--start",   "--skip", "--filters"};
    for (const char* known : Names)
        if (name == known)
            return true;
    return false;
}

// Reads the options from left to right and stops at the first error, whose text goes to error. A
// repeated option replaces the earlier value, except --options, which collects.
bool ParseArguments(int argc, char** argv, TArguments& a, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--list") {
            a.list = true;
            continue;
        }
        if (name == "--help" || name == "-h") {
            // Help ends the parsing at once, so nothing after it is checked and no folder or
            // plug-in is needed. An unknown option before it still fails.
            a.help = true;
            return true;
        }
        if (!TakesValue(name)) {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= argc) {
            error = "missing value after " + name;
            return false;
        }
        // The next argument is taken whatever it looks like: "--mpn --list" searches for the text
        // "--list".
        const std::string value = argv[++i];
        long long number = 0;
        if (name == "--folder") {
            a.folder = value;
        } else if (name == "--plugin") {
            a.plugin = value;
        } else if (name == "--brand") {
            a.brand = value;
        } else if (name == "--options") {
            size_t eq = value.find('=');
            // Only the first '=' splits, so "Acme=/tmp/a=b.ini" names the supplier "Acme" and the
            // file "/tmp/a=b.ini". An empty supplier name is refused; an empty file name is
            // noticed when the file is opened.
            if (eq == std::string::npos || eq == 0) {
                error = "--options wants SUPPLIER=FILE";
                return false;
            }
            a.options.push_back({value.substr(0, eq), value.substr(eq + 1)});
        } else if (name == "--mpn") {
            a.mpnSearch = true;
            a.mpn = value;
        } else if (name == "--spn") {
            a.spnSearch = true;
            a.spn = value;
        } else if (name == "--keyword") {
            a.keywordSearch = true;
            a.keyword = value;
        } else if (name == "--supplier") {
            a.supplierFilter = true;
            a.supplier = value;
        } else if (name == "--count" && ParseInteger(value, INT32_MIN, INT32_MAX, number)) {
            a.count = static_cast<int32_t>(number);
        } else if (name == "--start" && ParseInteger(value, INT32_MIN, INT32_MAX, number)) {
            a.start = static_cast<int32_t>(number);
        } else if (name == "--skip" && ParseInteger(value, 0, 255, number)) {
            a.skip = static_cast<uint32_t>(number);
        } else if (name == "--filters" && ParseInteger(value, 0, 255, number)) {
            a.filters = static_cast<uint32_t>(number);
        } else {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // The two are equal when both are missing or both are given. An empty value counts as missing.
    if (a.folder.empty() == a.plugin.empty()) {
        error = "give exactly one of --folder and --plugin";
        return false;
    }
    return true;
}

// The result is a temporary: its c_str() is good only until the end of the statement, so callers
// use it directly within a call.
std::u16string Wide(const std::string& text) { return ole::Utf8ToUtf16(text); }

// Treats every result but 0 as a failure and prints it, so a caller only has to pass the outcome
// on.
bool Failed(TSuppliersResult result, const char* what) {
    if (result == 0)
        return false;
    std::fprintf(stderr, "tessaly-cli: %s failed (0x%08X)\n", what, static_cast<unsigned>(result));
    return true;
}

using TGetNext = TSuppliersResult (*)(int32_t, void**, uint8_t*);
using TFinalize = TSuppliersResult (*)(int32_t);

// Prints every record of a result list and frees it.
bool PrintRecords(const char* search, int32_t list, TGetNext next, TFinalize finalize) {
    void* item = nullptr;
    uint8_t found = 0;
    bool ok = true;
    // Two ways out: a failed call sets ok to false, and found at 0 marks the normal end of the
    // list. Each record is printed before the next is fetched into item.
    while ((ok = !Failed(next(list, &item, &found), "GetNext")) && found)
        std::cout << tessaly_cli::SourceRecordJson(search, *static_cast<TSupplierSourceRecord*>(item)) << '\n';
    // finalize stands first so that the list is freed even after a failed GetNext; with ok in
    // front, the && would skip it.
    return !Failed(finalize(list), "Finalize") && ok;
}

// Hands the whole file, read as UTF-8, to the named supplier. An unreadable file, a failed call
// and a supplier the manager does not know all print a message and give false.
bool ApplyOptions(int32_t manager, const TOptionsFile& options) {
    std::ifstream file(options.file, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "tessaly-cli: cannot read %s\n", options.file.c_str());
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    uint8_t found = 0;
    if (Failed(Suppliers_Set_Info(manager, Wide(options.supplier).c_str(), Wide(text.str()).c_str(), &found),
               "Suppliers_Set_Info"))
        return false;
    if (!found)
        std::fprintf(stderr, "tessaly-cli: no supplier named %s\n", options.supplier.c_str());
    return found != 0;
}

// The number of suppliers the manager found, or -1 when it cannot tell.
int CountSuppliers(int32_t manager) {
    int32_t list = 0;
    if (Failed(Suppliers_Initialize_Info(manager, &list), "Suppliers_Initialize_Info"))
        return -1;
    void* item = nullptr;
    uint8_t found = 0;
    int count = 0;
    bool ok = true;
    while ((ok = !Failed(Suppliers_GetNext_Info(list, &item, &found), "Suppliers_GetNext_Info")) && found)
        ++count;
    return !Failed(Suppliers_Finalize_Info(list), "Suppliers_Finalize_Info") && ok ? count : -1;
}

bool ListSuppliers(int32_t manager) {
    int32_t list = 0;
    if (Failed(Suppliers_Initialize_Info(manager, &list), "Suppliers_Initialize_Info"))
        return false;
    void* item = nullptr;
    uint8_t found = 0;
    bool ok = true;
    while ((ok = !Failed(Suppliers_GetNext_Info(list, &item, &found), "Suppliers_GetNext_Info")) && found)
        std::cout << tessaly_cli::SupplierInfoJson(*static_cast<TSupplierInfo*>(item)) << '\n';
    return !Failed(Suppliers_Finalize_Info(list), "Suppliers_Finalize_Info") && ok;
}

// Runs the searches asked for in a fixed order, whatever their order on the command line. A failed
// search does not stop the ones after it, but makes the result false.
bool RunSearches(int32_t manager, const TArguments& a) {
    bool ok = true;
    int32_t list = 0;
    if (a.mpnSearch) {
        // The order of the conditions matters: a list is walked only if it was opened, and ok
        // comes last so that an earlier failure cannot skip this search.
        ok = !Failed(Suppliers_Initialize_SearchByMyManufacturePartNumber(manager, Wide(a.mpn).c_str(), &list),
                     "manufacturer part number search") &&
             PrintRecords("mpn", list, Suppliers_Getnext_SearchByMyManufacturePartNumber,
                          Suppliers_Finalize_SearchByMyManufacturePartNumber) &&
             ok;
    }
    if (a.spnSearch) {
        ok = !Failed(Suppliers_Initialize_SearchByMySupplierPartNumber(manager, Wide(a.spn).c_str(), a.skip, &list),
                     "supplier part number search") &&
             PrintRecords("spn", list, Suppliers_Getnext_SearchByMySupplierPartNumber,
                          Suppliers_Finalize_SearchByMySupplierPartNumber) &&
             ok;
    }
    if (a.keywordSearch) {
        // Both calls produce a keyword result list, so the same GetNext and Finalize serve either
        // one. The flag decides, not the supplier's text, so an empty name given with --supplier
        // still takes the first call.
        TSuppliersResult result =
            a.supplierFilter ? Suppliers_Initialize_SearchSupplierByMyKeyword(manager, Wide(a.supplier).c_str(),
                                                                              Wide(a.keyword).c_str(), a.count, a.start,
                                                                              a.filters, 0, 0, &list)
                             : Suppliers_Initialize_SearchByMyKeyword(manager, Wide(a.keyword).c_str(), a.count,
                                                                      a.start, a.filters, 0, 0, &list);
        ok = !Failed(result, "keyword search") &&
             PrintRecords("keyword", list, Suppliers_Getnext_SearchByMyKeyword, Suppliers_Finalize_SearchByMyKeyword) &&
             ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    TArguments arguments;
    std::string error;
    if (!ParseArguments(argc, argv, arguments, error)) {
        std::fprintf(stderr, "tessaly-cli: %s\n%s", error.c_str(), Usage);
        // Code 2 is kept for wrong arguments; the failures after this point return 1.
        return 2;
    }
    if (arguments.help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::error_code code;
    // Exactly one of the two is set once parsing has succeeded, so an empty folder means that a
    // plug-in file was given.
    const std::string& library = arguments.folder.empty() ? arguments.plugin : arguments.folder;
    // With an error code these tests do not throw; a path that is missing or of the wrong kind
    // gives false and the message below.
    if (arguments.folder.empty() ? !std::filesystem::is_regular_file(library, code)
                                 : !std::filesystem::is_directory(library, code)) {
        std::fprintf(stderr, "tessaly-cli: no %s %s\n", arguments.folder.empty() ? "plug-in file" : "folder",
                     library.c_str());
        return 1;
    }
    int32_t manager = 0;
    TSuppliersResult opened =
        arguments.folder.empty()
            ? Suppliers_Initialize_Single(Wide(arguments.plugin).c_str(), Wide(arguments.brand).c_str(), &manager)
            : Suppliers_Initialize(Wide(arguments.folder).c_str(), &manager);
    if (Failed(opened, "opening the manager"))
        return 1;

    // A manager can open over a folder without any plug-in, so the suppliers are counted here.
    // With --plugin this check is left out.
    if (!arguments.folder.empty()) {
        const int suppliers = CountSuppliers(manager);
        if (suppliers == 0)
            std::fprintf(stderr, "tessaly-cli: no supplier plug-in in %s\n", arguments.folder.c_str());
        // Covers both the empty folder and the -1 of a failed count, whose message is already
        // printed. The manager is open by now and has to be closed before leaving.
        if (suppliers <= 0) {
            Suppliers_Finalize(&manager);
            return 1;
        }
    }
    bool ok = true;
    // The options go in before the listing and the searches, so those see the suppliers
    // configured. The call stands before ok, so one bad file does not keep the others from being
    // applied.
    for (const TOptionsFile& options : arguments.options)
        ok = ApplyOptions(manager, options) && ok;
    if (arguments.list)
        ok = ListSuppliers(manager) && ok;
    // The searches run even if an options file or the listing failed; the failure still shows in
    // the exit code.
    ok = RunSearches(manager, arguments) && ok;
    // Sends the buffered records out before the manager is closed.
    std::cout.flush();
    ok = !Failed(Suppliers_Finalize(&manager), "Suppliers_Finalize") && ok;
    // Read after the manager is closed, so errors the plug-ins reported up to then count as well.
    return ok && !ErrorReported ? 0 : 1;
}
