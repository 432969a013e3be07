// The supplier manager's folder walk and its managed-runtime road, inside the process.
#include "SupplierManager.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>
#include <tessaly/Dialogs.h>

#include "DispatchDllSupport.h"
#include "ManagedRuntime.h"

namespace fs = std::filesystem;

namespace tessaly {
namespace {

// Gives each test an empty folder of its own, named after the process and the test, and collects
// the dialog messages in place of showing them. Tests fill the folder with Touch and then either
// walk it directly or build a manager on it.
class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TESSALY_TESTMODE");
        root_ = fs::temp_directory_path() / ("tessaly-walk-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise add its files to
        // the walk.
        fs::remove_all(root_);
        fs::create_directories(root_);
        previousSink_ = SetDialogSink([this](const TDialogMessage& m) { dialogs_.push_back(m.Message); });
    }
    void TearDown() override {
        // The sink set in SetUp captures this fixture, so the previous one has to be back before
        // the fixture is destroyed.
        SetDialogSink(previousSink_);
        fs::remove_all(root_);
    }
    void Touch(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << "x";
    }
    // Returns the visited paths relative to the root, in visiting order. The callback records a
    // path before it reports failure, so the failing file is in the result too. An empty failOn
    // matches no path and lets every file succeed.
    std::vector<std::string> Walk(bool silent, const std::string& failOn, bool* answer = nullptr) {
        std::vector<std::string> seen;
        bool result = ForEachFileInFolder("Supplier_*.so", root_.string(), true, silent, [&](const std::string& path) {
            seen.push_back(fs::path(path).lexically_relative(root_).string());
            return seen.back() != failOn;
        });
        if (answer != nullptr)
            *answer = result;
        return seen;
    }

    fs::path root_;
    std::vector<std::string> dialogs_;
    TDialogSink previousSink_;
};

TEST_F(FolderWalkTest, FilesInCaseInsensitiveOrderThenSubfoldersTheSameWay) {
    for (const char* file : {"supplier_b.so", "Supplier_A.so", "SUPPLIER_c.SO", "other.so", "Supplier_x.dll",
                             "Zed/Supplier_z.so", "alpha/Supplier_y.so", "alpha/deeper/Supplier_w.so"})
        Touch(file);
    // Byte order would put SUPPLIER_c.SO first and Zed before alpha; ignoring case gives A, b, c
    // and alpha, Zed. A folder's own files come before its subfolders, and alpha/deeper is
    // finished before Zed starts. The names other.so and Supplier_x.dll do not match the pattern.
    EXPECT_EQ(Walk(false, ""),
              (std::vector<std::string>{"Supplier_A.so", "supplier_b.so", "SUPPLIER_c.SO", "alpha/Supplier_y.so",
                                        "alpha/deeper/Supplier_w.so", "Zed/Supplier_z.so"}));
    EXPECT_TRUE(dialogs_.empty());
}

TEST_F(FolderWalkTest, AFailureSkipsTheRestOfItsFolderWithOneMessage) {
    for (const char* file : {"a/Supplier_1.so", "a/Supplier_2.so", "a/sub/Supplier_3.so", "b/Supplier_4.so"})
        Touch(file);
    bool answer = false;
    // The failure drops a/Supplier_2.so and also the subfolder a/sub, while the sibling folder b
    // is still walked. The walk as a whole still answers true.
    EXPECT_EQ(Walk(false, "a/Supplier_1.so", &answer),
              (std::vector<std::string>{"a/Supplier_1.so", "b/Supplier_4.so"}));
    EXPECT_TRUE(answer);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0], "Error Processing File\n\n" + (root_ / "a" / "Supplier_1.so").string());
}

TEST_F(FolderWalkTest, SilentWalkEndsAtTheFirstFailure) {
    for (const char* file : {"a/Supplier_1.so", "b/Supplier_2.so"})
        Touch(file);
    bool answer = true;
    // In silent mode the failure stops the siblings as well, so b is not reached, and it is
    // reported by the false answer alone, without a dialog.
    EXPECT_EQ(Walk(true, "a/Supplier_1.so", &answer), (std::vector<std::string>{"a/Supplier_1.so"}));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(dialogs_.empty());
}

TEST_F(FolderWalkTest, LinksToFoldersAreNotFollowedButLinksToFilesAre) {
    Touch("real/Supplier_1.so");
    fs::create_directory_symlink(root_ / "real", root_ / "linked");
    fs::create_symlink(root_ / "real" / "Supplier_1.so", root_ / "Supplier_link.so");
    // The one real file is seen twice, through its link and in its own folder. Following the
    // folder link would add a third entry, linked/Supplier_1.so.
    EXPECT_EQ(Walk(false, ""), (std::vector<std::string>{"Supplier_link.so", "real/Supplier_1.so"}));
}

// A managed supplier: the runtime double hands out a plug-in object for any assembly.
class TManagedSupplier final : public qzw::TSupplier {
public:
    TManagedSupplier() : TSupplier(0) { FSourceName = u"Managed"; }
    // Counts the calls of ApplyOptions, which lets a test see how often options were handed out.
    int applied = 0;

protected:
    std::unique_ptr<qzw::TSupplierSearchHandler> CreateSearchHandler() override { return nullptr; }
    void ApplyOptions(const std::u16string&) override { ++applied; }
};

// Stands in for the managed runtime: it notes the name of each file it is asked about and answers
// with a fresh supplier, without reading the file.
class TRuntimeDouble final : public TManagedRuntimeHost {
public:
    ole::ComPtr<IDispatch> CreateSupplier(const std::string& file, IDispatch*) override {
        files.push_back(fs::path(file).filename().string());
        return qzw::MakeObject<TManagedSupplier>()->AsDispatch();
    }
    std::vector<std::string> files;
};

TEST_F(FolderWalkTest, AFileThatIsNoNativePlugInIsAskedOfTheManagedRuntime) {
    Touch("Supplier_Managed.so");
    auto runtime = std::make_shared<TRuntimeDouble>();
    // The host is shared by the process, so it is swapped only around the manager's constructor,
    // which does the loading, and put back before the first check can end the test.
    auto previous = SetManagedRuntimeHost(runtime);
    TSupplierManager manager(root_.string());
    SetManagedRuntimeHost(previous);
    EXPECT_EQ(runtime->files, (std::vector<std::string>{"Supplier_Managed.so"}));
    ASSERT_EQ(manager.SupplierCount(), 1);
    EXPECT_EQ(SupplierSourceName(manager.GetSupplier(0)), u"Managed");
    // Reading outside 0 to count minus 1 gives an empty reference, whereas SetSupplier throws for
    // such an index.
    EXPECT_FALSE(manager.GetSupplier(-1));
    EXPECT_FALSE(manager.GetSupplier(1));
    EXPECT_TRUE(manager.GetSupplierSourceByName(u"MANAGED"));
    EXPECT_TRUE(dialogs_.empty());
}

TEST_F(FolderWalkTest, ReplacingASupplierRenumbersOrderAndReloadHandsEveryoneEmptyOptions) {
    Touch("a/Supplier_Managed.so");
    auto runtime = std::make_shared<TRuntimeDouble>();
    auto previous = SetManagedRuntimeHost(runtime);
    TSupplierManager manager(root_.string());
    SetManagedRuntimeHost(previous);
    ASSERT_EQ(manager.SupplierCount(), 1);
    auto replacement = qzw::MakeObject<TManagedSupplier>();
    TSupplierRef typed = SdkTypedInterface<supplier::ISupplier>(replacement->AsDispatch().Get());
    ASSERT_TRUE(typed);
    manager.SetSupplier(0, typed);
    // Starting from -1 shows that the 0 read below was really written by the supplier.
    int32_t position = -1;
    ASSERT_EQ(manager.GetSupplier(0)->GetOrderPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    // With one supplier, index 1 is just past the end: SetSupplier replaces an entry and does not
    // append one.
    EXPECT_THROW(manager.SetSupplier(1, typed), std::out_of_range);
    manager.ReloadPrefenrecesForAllSuppliers();
    manager.ReloadPrefenrecesForAllSuppliers();
    // Exactly one call for each of the two reloads, so putting the supplier into the list did not
    // apply options by itself.
    EXPECT_EQ(replacement->applied, 2);
    SdkRemoveHardInterfaceAdapter(supplier::IID_ISupplier, replacement->AsDispatch().Get());
}

// The file holds only the text "x", so it cannot be loaded natively, and with no runtime to ask it
// yields no supplier and one message.
TEST_F(FolderWalkTest, WithoutAManagedRuntimeSuchAFileCountsAsFailed) {
    Touch("Supplier_Managed.so");
    TSupplierManager manager(root_.string());
    EXPECT_EQ(manager.SupplierCount(), 0);
    EXPECT_EQ(dialogs_.size(), 1u);
}

TEST_F(FolderWalkTest, APlugInThatUnmasksFloatingPointExceptionsLeavesThemMasked) {
    fs::copy_file(UNMASKING_LIBRARY, root_ / "Supplier_Unmasking.so");
    uint16_t saved = 0, control = 0;
    uint32_t savedMxcsr = 0, mxcsr = 0;
    // Both control words are saved because x87 and SSE keep separate exception masks and rounding
    // modes.
    asm volatile("fnstcw %0" : "=m"(saved));
    asm volatile("stmxcsr %0" : "=m"(savedMxcsr));
    {
        // The inner block destroys the manager before the control words are read, so the check
        // covers its destructor as well as the loading.
        TSupplierManager manager(root_.string());
        EXPECT_EQ(manager.SupplierCount(), 0) << "no supplier factory";
    }
    asm volatile("fnstcw %0" : "=m"(control));
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    // Restored before the expectations, so that a failing check does not leave changed
    // floating-point settings to later tests.
    asm volatile("fldcw %0" : : "m"(saved));
    asm volatile("ldmxcsr %0" : : "m"(savedMxcsr));
    // The mask 0xF3F picks the six exception masks (0x3F), precision (0x300) and rounding (0xC00);
    // the expected 0x33F has all exceptions masked, full precision and rounding bits zero.
    EXPECT_EQ(control & 0xF3Fu, 0x33Fu) << "masked, 64-bit precision, round to nearest";
    // Bits 7 to 12 are the exception masks and 13 to 14 the rounding mode; the sticky exception
    // flags in the low bits are left out, since ordinary arithmetic may set them.
    EXPECT_EQ(mxcsr & 0x7F80u, 0x1F80u) << "masked, round to nearest";
}

TEST(SupplierNamesTest, KeysUpperCaseOnlyAsciiLetters) {
    // The ä keeps its case, so names that differ only in the case of such a letter have different
    // keys.
    EXPECT_EQ(SupplierKey(u"odbc-ä"), u"ODBC-ä");
    EXPECT_TRUE(SameSupplierName(u"StubA", u"stuba"));
    EXPECT_FALSE(SameSupplierName(u"StubA", u"StubAB"));
}

} // namespace
} // namespace tessaly
