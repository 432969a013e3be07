// The supplier road end to end, as an outside program drives it: Tessaly.so loaded with dlopen,
// a folder of plug-ins, options set by name, the three searches walked record by record.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <ole/errorinfo.h>
#include <ole/hresult.h>

#include "TessalyLibrary.h"

namespace fs = std::filesystem;
using namespace tessaly_test;

// This program is the design host as far as error information goes: it exports the host's error
// functions and records what Tessaly.so hands them.
namespace errorhost {
// Guards Events, which Take and Record both lock, so a record arriving from another thread cannot
// touch the vector while it is being emptied.
std::mutex Lock;
std::vector<std::string> Events;

// Hands out what was recorded since the last call and leaves the vector empty. A test calls it
// once to drop earlier records, then again after the call it measures.
std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(Lock);
    return std::exchange(Events, {});
}
void Record(std::string event) {
    std::lock_guard<std::mutex> hold(Lock);
    Events.push_back(std::move(event));
}
} // namespace errorhost

extern "C" {
// Answers 0 on every call, so Tessaly.so is told that no error is pending at the host. The extern
// "C" block keeps these names unmangled, so they can be found by name.
HRESULT ClientAPI_IsErrorInfoSet(int16_t* isSet) {
    *isSet = 0;
    return S_OK;
}
HRESULT ClientAPI_SetSoftErrorInfo(const char16_t*) {
    errorhost::Record("soft");
    return S_OK;
}
// Records only the kind of call, not its texts, so a test compares plain sequences such as {"set",
// "clear"}.
void ClientAPI_SetErrorInfo(const char16_t*, const char16_t*, void*) { errorhost::Record("set"); }
void ClientAPI_ClearErrorInfo() { errorhost::Record("clear"); }
}

namespace {

// Holds copies of a record's texts and numbers, so a row stays readable after its list is
// finalized. The null flags keep a nil array distinct from an empty one, which the vectors alone
// could not show.
struct Row {
    std::u16string supplier, source, spn, mpn, maker, description, currency, photo;
    int32_t stock = 0, priceCount = 0, parameterCount = 0, availabilityCount = 0;
    std::vector<std::pair<std::u16string, int32_t>> prices;
    std::vector<std::pair<std::u16string, std::u16string>> parameters;
    bool pricingNull = false, breaksNull = false, parametersNull = false, availabilityNull = false;
};

Row ToRow(const SourceRecord& r) {
    Row row;
    row.supplier = Text(r.SupplierName);
    row.source = Text(r.SupplierSource);
    row.spn = Text(r.SupplierPartNumber);
    row.mpn = Text(r.ManufacturerPartNumber);
    row.maker = Text(r.ManufacturerName);
    row.description = Text(r.Description);
    row.currency = Text(r.Currency);
    row.photo = Text(r.ProductPhotoURL);
    row.stock = r.QuantityInStock;
    row.priceCount = r.UnitPriceCount;
    row.parameterCount = r.ParametersCount;
    row.availabilityCount = r.AvailabilityCount;
    row.pricingNull = r.Pricing == nullptr;
    row.breaksNull = r.BreakQuantity == nullptr;
    row.parametersNull = r.Parameters == nullptr;
    // True only when both availability arrays are nil; one nil array beside a filled one gives
    // false.
    row.availabilityNull = r.Availability == nullptr && r.AvailabilityQuantity == nullptr;
    // The bound is the array's own count, not UnitPriceCount, which a plug-in may set to a value
    // like -3 while the array is nil. BreakQuantity is read at the same index, so it must be at
    // least as long as Pricing.
    for (int32_t i = 0; i < ArrayCount(r.Pricing); ++i)
        row.prices.emplace_back(Text(r.Pricing[i]), r.BreakQuantity[i]);
    for (int32_t i = 0; i < ArrayCount(r.Parameters); ++i)
        row.parameters.emplace_back(Text(r.Parameters[i].Name), Text(r.Parameters[i].Value));
    return row;
}

// One item per line, its fields parted by |: manufacturer part number, supplier part number,
// maker, description, stock, prices and parameters. "0.45@1,0.38@10" gives the price 0.45 from
// quantity 1 and 0.38 from 10. In "Formula=a=b" the name ends at the first equals sign, leaving
// the value "a=b". The second item has neither prices nor parameters.
const char* const StubOptions = "item=LM358N|SPN-1|TI|Dual op amp DIP|1200|0.45@1,0.38@10|Package=8-DIP;Formula=a=b\n"
                                "item=LM358DR|SPN-2|TI|Dual op amp SOIC|50||\n"
                                "item=NE555P|SPN-3|TI|Timer DIP|7|0.52@1|\n";

// Sends stderr to a file while alive and gives what was written.
class StderrCapture {
public:
    // The path depends only on the process id, so two captures in one process would share a file.
    // The first must be finished before the second is created, and O_TRUNC then starts the second
    // one empty.
    StderrCapture() : path_(fs::temp_directory_path() / ("tessaly-stderr-" + std::to_string(getpid()))) {
        // Text still buffered from before the capture goes to the real stderr, not into the file.
        std::fflush(stderr);
        // The swap is made on descriptor 2 itself, not on the stream object, so output written by
        // Tessaly.so and its plug-ins is caught too. The duplicate kept here is the way back to
        // the real stderr.
        saved_ = dup(2);
        int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { Restore(); }
    // Ends the capture before reading, because the flush in Restore pushes the last text into the
    // file. The file is deleted afterwards, so call this once and keep the result.
    std::string Text() {
        Restore();
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        fs::remove(path_);
        return text.str();
    }

private:
    void Restore() {
        // A saved_ of -1 means stderr is already back. The destructor runs Restore again after
        // Text, and without this check it would pass a closed descriptor to dup2.
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    fs::path path_;
    int saved_ = -1;
};

// Loads the library once per suite, while each test gets its own folder and its own managers.
// Managers listed in managers_ are finalized in TearDown.
class ExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Done before the library is loaded, so a value inherited from the calling shell does not
        // reach it.
        unsetenv("TESSALY_TESTMODE");
        // Runs once for ExportsTest and again for RogueTest, which inherits it. TearDownTestSuite
        // has deleted the earlier object by then, so the pointer can be overwritten.
        library_ = new TessalyLibrary(TESSALY_LIBRARY);
    }
    static void TearDownTestSuite() { delete library_; }

    void SetUp() override {
        // Process id and test name together keep parallel runs and different tests out of each
        // other's folders. The remove_all below clears what an earlier process with the same id
        // may have left.
        root_ = fs::temp_directory_path() / ("tessaly-exports-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        // Finalize gets the address of a copy, so the zero it writes back does not reach
        // managers_. This loop runs before the folder with the plug-in files is deleted.
        for (int32_t manager : managers_)
            T().Finalize(&manager);
        fs::remove_all(root_);
    }

    static TessalyLibrary& T() { return *library_; }

    // The second argument is a path relative to root_, with missing parent folders created on the
    // way. Existing files are overwritten, so do not name one that is already loaded as a library.
    fs::path Place(const char* plugin, const fs::path& where) {
        fs::create_directories(root_ / where.parent_path());
        fs::copy_file(plugin, root_ / where, fs::copy_options::overwrite_existing);
        return root_ / where;
    }

    // Expects success and a nonzero handle even for a folder that does not exist. The manager is
    // noted for TearDown, so a test that finalizes it itself clears managers_ afterwards.
    int32_t Open(const fs::path& folder) {
        int32_t manager = 0;
        EXPECT_EQ(T().Initialize(folder.u16string().c_str(), &manager), 0);
        EXPECT_NE(manager, 0);
        managers_.push_back(manager);
        return manager;
    }

    int32_t OpenStub() {
        Place(STUB_PLUGIN, "Supplier_Stub.so");
        return Open(root_);
    }

    // Widens each char to one UTF-16 unit, so the options must be plain ASCII. The result tells
    // whether the supplier name was found; the call itself is expected to succeed either way.
    bool SetOptions(int32_t manager, const char16_t* name, const std::string& options) {
        uint8_t found = 0;
        std::u16string text(options.begin(), options.end());
        EXPECT_EQ(T().SetInfo_(manager, name, text.c_str(), &found), 0);
        return found == 1;
    }

    // Gives name and enabled flag in the order the library lists them. The names are copied before
    // FinalizeInfo, as the infos belong to the list.
    std::vector<std::pair<std::u16string, bool>> Suppliers(int32_t manager) {
        int32_t list = 0;
        EXPECT_EQ(T().InitializeInfo(manager, &list), 0);
        std::vector<std::pair<std::u16string, bool>> suppliers;
        for (const SupplierInfo& info : T().Drain<SupplierInfo>(list, T().GetNextInfo))
            suppliers.emplace_back(Text(info.Name), info.Enabled == 1);
        EXPECT_EQ(T().FinalizeInfo(list), 0);
        return suppliers;
    }

    // Result rows of a search list, read before the list is finalized.
    std::vector<Row> Rows(int32_t list, TessalyLibrary::Next next, TessalyLibrary::FinList finalize) {
        std::vector<Row> rows;
        void* item = nullptr;
        uint8_t found = 0;
        // A failure code ends the walk just as the end of the list does, so a test that cares
        // about the code must call the function itself. Each record is copied at once, because
        // finalizing the list below gives it up.
        while (next(list, &item, &found) == 0 && found)
            rows.push_back(ToRow(*static_cast<SourceRecord*>(item)));
        EXPECT_EQ(finalize(list), 0);
        return rows;
    }

    std::vector<Row> ByMpn(int32_t manager, const char16_t* text) {
        int32_t list = 0;
        EXPECT_EQ(T().InitializeMpn(manager, text, &list), 0);
        return Rows(list, T().GetNextMpn, T().FinalizeMpn);
    }
    std::vector<Row> BySpn(int32_t manager, const char16_t* text) {
        int32_t list = 0;
        EXPECT_EQ(T().InitializeSpn(manager, text, 0, &list), 0);
        return Rows(list, T().GetNextSpn, T().FinalizeSpn);
    }
    // Start counts from 1: the default skips nothing, and a start of 2 skips the first match.
    std::vector<Row> ByKeyword(int32_t manager, const char16_t* text, int32_t count = 10, int32_t start = 1) {
        int32_t list = 0;
        EXPECT_EQ(T().InitializeKeyword(manager, text, count, start, 0, 0, 0, &list), 0);
        return Rows(list, T().GetNextKeyword, T().FinalizeKeyword);
    }

    fs::path root_;
    std::vector<int32_t> managers_;
    static TessalyLibrary* library_;
};

TessalyLibrary* ExportsTest::library_ = nullptr;

TEST_F(ExportsTest, ExportsExactlyTheSeventeenProcedures) {
    // Only defined dynamic symbols are listed, so a helper exported by accident raises the count
    // above 17.
    std::string command = std::string("nm -D --defined-only ") + TESSALY_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::vector<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // For a defined symbol nm prints address, kind and name, so the third field is the name.
        fields >> address >> kind >> name;
        names.push_back(name);
    }
    ASSERT_EQ(names.size(), 17u);
    for (const std::string& name : names)
        EXPECT_EQ(name.rfind("Suppliers_", 0), 0u) << name;
}

TEST_F(ExportsTest, ListsBothBrandsAndSetsOptionsByNameWithoutRegardToCase) {
    int32_t manager = OpenStub();
    EXPECT_EQ(Suppliers(manager), (std::vector<std::pair<std::u16string, bool>>{{u"StubA", true}, {u"StubB", true}}));
    EXPECT_TRUE(SetOptions(manager, u"stuba", StubOptions));
    // An unknown brand is no error: SetOptions still expects the result code 0, and only the found
    // flag says no.
    EXPECT_FALSE(SetOptions(manager, u"StubC", StubOptions));
}

TEST_F(ExportsTest, ManufacturerSearchGivesPricesStockAndParameters) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"stuba", StubOptions));
    // The lower-case text matches the start of LM358N and LM358DR without regard to case, while
    // NE555P stays out. Rows come in the order of the option lines, so rows[1] is the item without
    // prices.
    std::vector<Row> rows = ByMpn(manager, u"lm358");
    ASSERT_EQ(rows.size(), 2u);
    const Row& first = rows[0];
    EXPECT_EQ(first.supplier, u"StubA");
    EXPECT_EQ(first.source, u"StubA");
    EXPECT_EQ(first.mpn, u"LM358N");
    EXPECT_EQ(first.spn, u"SPN-1");
    EXPECT_EQ(first.maker, u"TI");
    EXPECT_EQ(first.currency, u"USD");
    EXPECT_EQ(first.photo, u"about:blank");
    EXPECT_EQ(first.stock, 1200);
    EXPECT_EQ(first.priceCount, 2);
    EXPECT_EQ(first.prices, (std::vector<std::pair<std::u16string, int32_t>>{{u"0.45", 1}, {u"0.38", 10}}));
    EXPECT_EQ(first.parameters,
              (std::vector<std::pair<std::u16string, std::u16string>>{{u"Package", u"8-DIP"}, {u"Formula", u"a=b"}}));
    // No prices, no parameters: counts 0 and nil arrays.
    EXPECT_EQ(rows[1].priceCount, 0);
    EXPECT_TRUE(rows[1].pricingNull);
    EXPECT_TRUE(rows[1].breaksNull);
    EXPECT_TRUE(rows[1].parametersNull);
}

TEST_F(ExportsTest, CountedArraysCarryTheirPrefix) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", StubOptions));
    int32_t list = 0;
    ASSERT_EQ(T().InitializeMpn(manager, u"LM358N", &list), 0);
    void* item = nullptr;
    uint8_t found = 0;
    ASSERT_EQ(T().GetNextMpn(list, &item, &found), 0);
    ASSERT_EQ(found, 1);
    // This test reads the record itself because a Row keeps neither the array prefix nor the
    // reference count. The record belongs to the list, so it is used only until FinalizeMpn and is
    // not freed here.
    auto* record = static_cast<SourceRecord*>(item);
    EXPECT_EQ(ArrayCount(record->Pricing), 2);
    // A reference count of 1 means the record is the only holder of the array.
    EXPECT_EQ(ArrayRefCount(record->Pricing), 1);
    EXPECT_EQ(ArrayCount(record->BreakQuantity), 2);
    EXPECT_EQ(ArrayCount(record->Parameters), 2);
    EXPECT_EQ(T().FinalizeMpn(list), 0);
}

TEST_F(ExportsTest, SupplierPartNumberSearchGivesTheOneMatchingItem) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", StubOptions));
    std::vector<Row> rows = BySpn(manager, u"SPN-3");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mpn, u"NE555P");
    // Unlike the manufacturer search, this one compares case exactly: "SPN-3" finds NE555P but
    // "spn-3" finds nothing.
    EXPECT_TRUE(BySpn(manager, u"spn-3").empty());
}

TEST_F(ExportsTest, KeywordSearchSkipsAndLimits) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", StubOptions));
    struct Case {
        int32_t count, start;
        std::vector<std::u16string> mpns;
    };
    // "dip" occurs in the descriptions of LM358N and NE555P, but not in that of LM358DR. With
    // count 10, start 2 skips one match and leaves NE555P, and start 3 skips both. A count of 0
    // still gives one row, and a start of 0 acts like 1.
    const Case cases[] = {
        {10, 1, {u"LM358N", u"NE555P"}}, {1, 1, {u"LM358N"}}, {10, 2, {u"NE555P"}}, {0, 1, {u"LM358N"}}, // at least one
        {10, 0, {u"LM358N", u"NE555P"}}, {10, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> mpns;
        for (const Row& row : ByKeyword(manager, u"dip", c.count, c.start))
            mpns.push_back(row.mpn);
        EXPECT_EQ(mpns, c.mpns) << "count " << c.count << " start " << c.start;
    }
}

TEST_F(ExportsTest, KeywordSearchOfOneNamedSupplier) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", StubOptions));
    ASSERT_TRUE(SetOptions(manager, u"StubB", "item=LM358B|B-1|TI|Dual op amp B|1||\n"));
    int32_t list = 0;
    // The supplier name is matched without case. StubA also has items with "op amp", so a single
    // row proves that only the named brand was asked.
    ASSERT_EQ(T().InitializeSupplierKeyword(manager, u"stubb", u"op amp", 10, 1, 0, 0, 0, &list), 0);
    std::vector<Row> rows = Rows(list, T().GetNextKeyword, T().FinalizeKeyword);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].supplier, u"StubB");
    // An empty name does not stand for all suppliers: the call succeeds with a list that has no
    // rows.
    ASSERT_EQ(T().InitializeSupplierKeyword(manager, u"", u"op amp", 10, 1, 0, 0, 0, &list), 0);
    EXPECT_TRUE(Rows(list, T().GetNextKeyword, T().FinalizeKeyword).empty());
    // Every supplier answers, supplier by supplier.
    std::vector<Row> all = ByKeyword(manager, u"op amp");
    // Two rows come from StubA, LM358N and LM358DR, and one from StubB. NE555P is a timer and does
    // not match.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].supplier, u"StubB");
}

TEST_F(ExportsTest, DisabledBrandIsListedButNeverSearched) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", std::string(StubOptions) + "disabled=1\n"));
    ASSERT_TRUE(SetOptions(manager, u"StubB", "item=LM358B|B-1|TI|Dual op amp B|1||\n"));
    EXPECT_EQ(Suppliers(manager), (std::vector<std::pair<std::u16string, bool>>{{u"StubA", false}, {u"StubB", true}}));
    std::vector<Row> rows = ByMpn(manager, u"LM358");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].supplier, u"StubB");
    // A new text without disabled=1 enables the brand again, and items do not accumulate.
    ASSERT_TRUE(SetOptions(manager, u"StubA", "item=LM358X|X|TI|x|1||\n"));
    // One row from each brand. Had StubA kept its earlier items, LM358N and LM358DR would match as
    // well and the count would be 4.
    EXPECT_EQ(ByMpn(manager, u"LM358").size(), 2u);
}

TEST_F(ExportsTest, FailingBrandContributesNothingWhileTheOtherAnswers) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", std::string(StubOptions) + "fail=1\n"));
    ASSERT_TRUE(SetOptions(manager, u"StubB", "item=LM358B|B-1|TI|Dual op amp B|1||\n"));
    // Both searches run before the first check, since the braced list is built first. The helpers
    // also expect result code 0, so the failure of StubA must not surface as a failure of the
    // call.
    for (const std::vector<Row>& rows : {ByMpn(manager, u"LM358"), ByKeyword(manager, u"op amp")}) {
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].supplier, u"StubB");
    }
    // Only the failing StubA holds SPN-1, so nobody is left to answer.
    EXPECT_TRUE(BySpn(manager, u"SPN-1").empty());
}

// A brand told to crash ends the process on its next search, not when it is told.
TEST_F(ExportsTest, CrashingBrandEndsTheProcessOnItsNextSearch) {
    // In this style the child process starts the test program anew instead of continuing from a
    // bare fork. It runs SetUp itself and, as the path holds the process id, works in a folder of
    // its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only SIGABRT passes. Exit code 1 means the options were refused, and 0 means the search came
    // back without a crash; either one fails the test.
    EXPECT_EXIT(
        {
            int32_t manager = OpenStub();
            if (!SetOptions(manager, u"StubB", std::string(StubOptions) + "crash=1\n"))
                std::exit(1);
            ByMpn(manager, u"LM358");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(ExportsTest, GetNextPastTheEndKeepsAnsweringNotFound) {
    int32_t manager = OpenStub();
    int32_t list = 0;
    ASSERT_EQ(T().InitializeMpn(manager, u"nothing", &list), 0);
    // A marker that is never dereferenced. It must still be there after the loop, which shows that
    // a not-found answer leaves the item pointer alone.
    void* item = reinterpret_cast<void*>(0x1234);
    for (int i = 0; i < 3; ++i) {
        // Set to a value that is neither 0 nor 1 before each call, so a 0 afterwards must have
        // been written by that call.
        uint8_t found = 7;
        EXPECT_EQ(T().GetNextMpn(list, &item, &found), 0);
        EXPECT_EQ(found, 0);
    }
    EXPECT_EQ(item, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(T().FinalizeMpn(list), 0);
}

// A zero manager counts as an empty one for listing, options and searches, which all succeed.
// Finalizing or walking with a zero handle fails.
TEST_F(ExportsTest, ZeroHandlesBehaveAsTheInterfaceSays) {
    int32_t list = 99;
    EXPECT_EQ(T().InitializeInfo(0, &list), 0);
    EXPECT_EQ(list, 0);
    uint8_t found = 9;
    EXPECT_EQ(T().SetInfo_(0, u"StubA", u"", &found), 0);
    EXPECT_EQ(found, 0);
    list = 77;
    EXPECT_EQ(T().InitializeMpn(0, u"x", &list), 0);
    EXPECT_EQ(T().InitializeSpn(0, u"x", 0, &list), 0);
    EXPECT_EQ(T().InitializeKeyword(0, u"x", 1, 1, 0, 0, 0, &list), 0);
    EXPECT_EQ(T().InitializeSupplierKeyword(0, u"s", u"x", 1, 1, 0, 0, 0, &list), 0);
    // The four searches succeed yet do not write their out argument, so 77 survives.
    // InitializeInfo above differs: it overwrites 99 with 0.
    EXPECT_EQ(list, 77);
    int32_t manager = 0;
    EXPECT_EQ(T().Finalize(&manager), Failure);
    EXPECT_EQ(manager, 0);
    void* item = nullptr;
    found = 9;
    EXPECT_EQ(T().GetNextMpn(0, &item, &found), Failure);
    // Even on failure the found flag is written, so a caller that looks only at the flag stops its
    // loop.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(T().FinalizeKeyword(0), Failure);
    EXPECT_EQ(T().FinalizeInfo(0), Failure);
}

TEST_F(ExportsTest, UnknownStaleAndWronglyTypedHandlesFailCleanly) {
    int32_t manager = OpenStub();
    int32_t info = 0, results = 0;
    ASSERT_EQ(T().InitializeInfo(manager, &info), 0);
    ASSERT_EQ(T().InitializeMpn(manager, u"LM", &results), 0);
    void* item = nullptr;
    uint8_t found = 0;
    int32_t list = 0;
    // Of another family.
    EXPECT_EQ(T().GetNextMpn(info, &item, &found), Failure);
    EXPECT_EQ(T().GetNextInfo(results, &item, &found), Failure);
    EXPECT_EQ(T().InitializeMpn(info, u"x", &list), Failure);
    EXPECT_EQ(T().FinalizeInfo(manager), Failure);
    // Finalize takes an address and may zero what is there, so a copy is passed. The real handle
    // in results is needed again below.
    int32_t notAManager = results;
    EXPECT_EQ(T().Finalize(&notAManager), Failure);
    // Never issued.
    for (int32_t bogus : {-1, 1, 0x7FFFFFFF, manager + 1, static_cast<int32_t>(0x80000000u)}) {
        // The values cover negatives, both ends of the 32-bit range and the direct neighbour of a
        // live manager handle.
        EXPECT_EQ(T().GetNextKeyword(bogus, &item, &found), Failure) << bogus;
        EXPECT_EQ(T().InitializeInfo(bogus, &list), Failure) << bogus;
    }
    // Finalized twice.
    EXPECT_EQ(T().FinalizeInfo(info), 0);
    EXPECT_EQ(T().FinalizeInfo(info), Failure);
    EXPECT_EQ(T().FinalizeSpn(results), 0); // any family's Finalize frees a result list
    EXPECT_EQ(T().FinalizeMpn(results), Failure);
    EXPECT_EQ(T().GetNextMpn(results, &item, &found), Failure);
    // Finalize zeroes the variable it is given, so the old value is kept here to try it a second
    // time. That must fail, not free something else.
    int32_t copy = manager;
    EXPECT_EQ(T().Finalize(&manager), 0);
    EXPECT_EQ(manager, 0);
    EXPECT_EQ(T().Finalize(&copy), Failure);
    // The manager is already finalized, so TearDown has nothing left to do for it.
    managers_.clear();
}

TEST_F(ExportsTest, NullOutArgumentsFail) {
    int32_t manager = OpenStub();
    EXPECT_EQ(T().Initialize(u"x", nullptr), Failure);
    EXPECT_EQ(T().InitializeMpn(manager, u"x", nullptr), Failure);
    EXPECT_EQ(T().SetInfo_(manager, u"StubA", u"", nullptr), Failure);
    // Here the argument is both input and output, so a null address is refused in the same way as
    // a null out argument.
    EXPECT_EQ(T().Finalize(nullptr), Failure);
}

TEST_F(ExportsTest, NullStringsAreEmpty) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", StubOptions));
    int32_t list = 0;
    ASSERT_EQ(T().InitializeMpn(manager, nullptr, &list), 0); // every item begins with ""
    // The three rows are the whole of StubA's options; StubB was given no items in this test.
    EXPECT_EQ(Rows(list, T().GetNextMpn, T().FinalizeMpn).size(), 3u);
}

TEST_F(ExportsTest, ListsOutliveTheirManager) {
    int32_t manager = OpenStub();
    ASSERT_TRUE(SetOptions(manager, u"StubA", StubOptions));
    int32_t list = 0;
    ASSERT_EQ(T().InitializeMpn(manager, u"NE555", &list), 0);
    // The manager goes away between the search and the walk. The list must therefore hold by
    // itself whatever its records need.
    ASSERT_EQ(T().Finalize(&manager), 0);
    managers_.clear();
    std::vector<Row> rows = Rows(list, T().GetNextMpn, T().FinalizeMpn);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mpn, u"NE555P");
}

TEST_F(ExportsTest, SingleLibraryWithABrandFilter) {
    fs::path stub = Place(STUB_PLUGIN, "Supplier_Stub.so");
    int32_t manager = 0;
    // The filter is compared without case and keeps StubB alone, although the library offers both
    // brands. The null filter further down keeps both.
    ASSERT_EQ(T().InitializeSingle(stub.u16string().c_str(), u"stubb", &manager), 0);
    managers_.push_back(manager);
    EXPECT_EQ(Suppliers(manager), (std::vector<std::pair<std::u16string, bool>>{{u"StubB", true}}));
    int32_t all = 0;
    ASSERT_EQ(T().InitializeSingle(stub.u16string().c_str(), nullptr, &all), 0);
    managers_.push_back(all);
    EXPECT_EQ(Suppliers(all).size(), 2u);
}

TEST_F(ExportsTest, RelativePathsAreTakenFromTheCurrentDirectory) {
    Place(STUB_PLUGIN, "plugins/Supplier_Stub.so");
    fs::path previous = fs::current_path();
    fs::current_path(root_);
    int32_t manager = 0;
    // EXPECT is used until the directory is restored: an ASSERT would leave the test early, with
    // the process still inside root_, which TearDown deletes.
    EXPECT_EQ(T().Initialize(u"plugins", &manager), 0);
    int32_t single = 0;
    EXPECT_EQ(T().InitializeSingle(u"plugins/Supplier_Stub.so", u"", &single), 0);
    fs::current_path(previous);
    // Both managers are listed only after the directory has changed back, so the relative paths
    // matter only while the managers are created.
    managers_ = {manager, single};
    EXPECT_EQ(Suppliers(manager).size(), 2u);
    EXPECT_EQ(Suppliers(single).size(), 2u);
}

TEST_F(ExportsTest, EmptyOrMissingFolderGivesAnEmptyManager) {
    // Open itself expects code 0 and a nonzero handle, so a missing folder counts as an empty one.
    int32_t manager = Open(root_ / "missing");
    EXPECT_TRUE(Suppliers(manager).empty());
    EXPECT_TRUE(ByMpn(manager, u"x").empty());
    EXPECT_FALSE(SetOptions(manager, u"StubA", ""));
}

TEST_F(ExportsTest, BadFileInAFolderShowsOneMessageAndSkipsTheRestOfThatFolder) {
    // Folder a: the bad file comes first (names compare without case), so the stub after it is
    // skipped; folder b, a sibling, is still walked.
    fs::create_directories(root_ / "a");
    std::ofstream(root_ / "a" / "Supplier_0bad.so") << "not an ELF file";
    Place(STUB_PLUGIN, "a/Supplier_Stub.so");
    // Lower-case prefix and upper-case extension: the file must be picked up all the same, as its
    // name is matched without case.
    Place(ROGUE_PLUGIN, "b/supplier_rogue.SO");
    // Started before Open, because the message is written while the folder is walked.
    StderrCapture capture;
    int32_t manager = Open(root_);
    std::string messages = capture.Text();
    EXPECT_EQ(Suppliers(manager), (std::vector<std::pair<std::u16string, bool>>{{u"Rogue", true}}));
    EXPECT_NE(messages.find("Error Processing File"), std::string::npos);
    EXPECT_NE(messages.find((root_ / "a" / "Supplier_0bad.so").string()), std::string::npos);
}

TEST_F(ExportsTest, LibraryWithoutFactoryFailsInAFolderAndLeavesASingleManagerEmpty) {
    fs::path noFactory = Place(NOFACTORY_PLUGIN, "a/Supplier_NoFactory.so");
    Place(STUB_PLUGIN, "b/Supplier_Stub.so");
    {
        // The inner block ends this capture before the second one opens the same file. In a folder
        // the library without a factory is reported, and folder b is still loaded.
        StderrCapture capture;
        int32_t manager = Open(root_);
        EXPECT_NE(capture.Text().find("Error Processing File"), std::string::npos);
        EXPECT_EQ(Suppliers(manager).size(), 2u);
    }
    StderrCapture capture;
    int32_t single = 0;
    EXPECT_EQ(T().InitializeSingle(noFactory.u16string().c_str(), u"", &single), 0);
    managers_.push_back(single);
    // Loaded as a single library, the same file gives no message and no failure code, only a
    // manager without suppliers.
    EXPECT_TRUE(capture.Text().empty());
    EXPECT_TRUE(Suppliers(single).empty());
}

TEST_F(ExportsTest, SymbolicLinkLoopsAreNotFollowed) {
    Place(STUB_PLUGIN, "plugins/Supplier_Stub.so");
    // The link leads from plugins back to root_, so a walk that followed it would come to plugins
    // again and again.
    fs::create_directory_symlink(root_, root_ / "plugins" / "loop");
    int32_t manager = Open(root_);
    EXPECT_EQ(Suppliers(manager).size(), 2u);
}

TEST_F(ExportsTest, SameBrandInTwoLibrariesIsRegisteredOnce) {
    Place(STUB_PLUGIN, "Supplier_Stub.so");
    Place(STUB_PLUGIN, "Supplier_Stub2.so");
    int32_t manager = Open(root_);
    // Each file offers StubA and StubB, so listing by file would give 4.
    EXPECT_EQ(Suppliers(manager).size(), 2u);
}

// Drives the Rogue plug-in, whose behaviour is chosen by the option "mode=...".
class RogueTest : public ExportsTest {
protected:
    // May be called several times in one test. Each call opens a further manager over the same
    // folder, and TearDown finalizes them all.
    int32_t OpenRogue(const std::string& mode) {
        // A loaded library is never written over: it is placed once per test.
        if (!fs::exists(root_ / "Supplier_Rogue.so"))
            Place(ROGUE_PLUGIN, "Supplier_Rogue.so");
        int32_t manager = Open(root_);
        EXPECT_TRUE(SetOptions(manager, u"rogue", "mode=" + mode));
        return manager;
    }
};

TEST_F(RogueTest, RaisingOrNilSearchesGiveEmptyLists) {
    for (const char* mode : {"raise", "nil"}) {
        int32_t manager = OpenRogue(mode);
        EXPECT_TRUE(ByMpn(manager, u"x").empty()) << mode;
        EXPECT_TRUE(BySpn(manager, u"x").empty()) << mode;
        EXPECT_TRUE(ByKeyword(manager, u"x").empty()) << mode;
    }
}

TEST_F(RogueTest, ASearchThatRaisesIsLoggedNamingItsSupplier) {
    int32_t manager = OpenRogue("raise");
    // Created after OpenRogue, so only what the three searches write is caught.
    StderrCapture capture;
    EXPECT_TRUE(ByMpn(manager, u"x").empty());
    EXPECT_TRUE(BySpn(manager, u"x").empty());
    EXPECT_TRUE(ByKeyword(manager, u"x").empty());
    const std::string text = capture.Text();
    const std::string line = "Tessaly.so: the search of supplier Rogue failed; the search answers without it: ";
    size_t lines = 0;
    // Each hit is followed by a search one character further on, so every occurrence is counted
    // once. Three searches must give three lines.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << text;
}

TEST_F(RogueTest, NegativeCountsAreKeptWithNilArrays) {
    int32_t manager = OpenRogue("negative");
    std::vector<Row> rows = ByMpn(manager, u"x");
    ASSERT_EQ(rows.size(), 1u);
    // The counts pass through unchanged, so a reader of the records must not use them as array
    // lengths without checking the sign.
    EXPECT_EQ(rows[0].priceCount, -3);
    EXPECT_TRUE(rows[0].pricingNull);
    EXPECT_TRUE(rows[0].breaksNull);
    EXPECT_EQ(rows[0].parameterCount, -1);
    EXPECT_TRUE(rows[0].parametersNull);
    EXPECT_EQ(rows[0].availabilityCount, -2);
    EXPECT_TRUE(rows[0].availabilityNull);
}

TEST_F(RogueTest, TextsWithNulInsideAreKeptWhole) {
    int32_t manager = OpenRogue("nul");
    std::vector<Row> rows = BySpn(manager, u"x");
    ASSERT_EQ(rows.size(), 1u);
    // The length is given because a plain literal would end at the NUL: 6 letters, the NUL and 5
    // letters make 12. The parameter value below counts 2, 1 and 3.
    EXPECT_EQ(rows[0].description, std::u16string(u"before\0after", 12));
    ASSERT_EQ(rows[0].parameters.size(), 1u);
    EXPECT_EQ(rows[0].parameters[0].second, std::u16string(u"va\0lue", 6));
}

TEST_F(RogueTest, LongEmptyAndUnpairedTextsAreKeptWholeInItemOrder) {
    int32_t manager = OpenRogue("long");
    std::vector<Row> rows = ByMpn(manager, u"x");
    ASSERT_EQ(rows.size(), 300u);
    for (int32_t place = 0; place < 300; ++place) {
        const Row& row = rows[static_cast<size_t>(place)];
        // The stock carries the item's place, so this checks the order. It is an ASSERT so that
        // one shift does not produce hundreds of follow-up failures.
        ASSERT_EQ(row.stock, place);
        // Places 0, 3, 6 and so on hold 20000 characters, which mixes 100 long texts with 200
        // short ones.
        EXPECT_EQ(row.description, place % 3 == 0 ? std::u16string(20000, u'x') : u"rogue item") << place;
        // D800 is half of a surrogate pair with no partner. A detour through strict UTF-8 could
        // not carry it, so the text must stay in UTF-16 units.
        EXPECT_EQ(row.mpn, u"ROGUE-\xD800") << place;
        EXPECT_TRUE(row.maker.empty()) << place;
        EXPECT_EQ(row.prices, (std::vector<std::pair<std::u16string, int32_t>>{{u"1.00", 1}, {u"0.50", 10}}));
        EXPECT_EQ(row.parameters, (std::vector<std::pair<std::u16string, std::u16string>>{{u"Key", u"value"}}));
    }
}

TEST_F(RogueTest, ItemsThatCannotBeReadFailTheSearch) {
    for (const char* mode : {"overcount", "badcount"}) {
        int32_t manager = OpenRogue(mode);
        int32_t list = 55;
        // Unlike a search that raises, which only leaves its supplier out, unreadable items fail
        // the whole call. The out argument keeps its 55.
        EXPECT_EQ(T().InitializeMpn(manager, u"x", &list), Failure) << mode;
        EXPECT_EQ(list, 55) << mode;
    }
}

TEST_F(RogueTest, AFailureLeavesItsTextForCallersAndIsReportedThenClearedAtTheHost) {
    int32_t manager = OpenRogue("overcount");
    // Opening the manager may have left error text or events behind; both are cleared so that the
    // checks see only the next call.
    ole::ClearErrorInfo();
    errorhost::Take();
    int32_t list = 0;
    ASSERT_EQ(T().InitializeMpn(manager, u"x", &list), Failure);
    ole::ErrorInfo info;
    ASSERT_TRUE(ole::GetErrorInfo(info));
    EXPECT_FALSE(info.description.empty());
    EXPECT_EQ(info.source, u"Tessaly.so");
    EXPECT_EQ(errorhost::Take(), (std::vector<std::string>{"set", "clear"})) << "an OLE error is serious";

    EXPECT_EQ(T().InitializeMpn(manager, u"x", nullptr), Failure);
    // The text of the first failure is gone too, so a caller cannot take it for the reason of this
    // refusal.
    EXPECT_FALSE(ole::GetErrorInfo(info)) << "a refused argument raises nothing";
    EXPECT_TRUE(errorhost::Take().empty());
}

TEST_F(RogueTest, EntriesThatAreNoItemsAreSkipped) {
    int32_t manager = OpenRogue("notitem");
    EXPECT_EQ(ByKeyword(manager, u"x").size(), 1u);
}

TEST_F(RogueTest, AValueOfAnotherKindIsConvertedNotReadAsATextAddress) {
    int32_t manager = OpenRogue("badtype");
    std::vector<Row> rows = ByMpn(manager, u"x");
    ASSERT_EQ(rows.size(), 1u);
    // The field held a value that is not a text; the row must show its text form, "42".
    EXPECT_EQ(rows[0].description, u"42");
}

} // namespace
