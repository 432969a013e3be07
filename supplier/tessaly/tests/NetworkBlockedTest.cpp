// A host that does not allow the suppliers' network area: managers are created empty and
// silently, whatever the folder holds.
#include "SupplierManager.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <tessaly/Dialogs.h>

// The host program's export: every area but the suppliers'.
extern "C" uint16_t ClientAPI_GetCurrentAllowedNetworkAreas() { return 0xFFFF & ~(1u << 5); }

namespace fs = std::filesystem;

namespace tessaly {
namespace {

TEST(NetworkBlockedTest, NothingIsLoadedAndNothingIsShown) {
    unsetenv("TESSALY_TESTMODE");
    fs::path root = fs::temp_directory_path() / ("tessaly-blocked-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::ofstream(root / "Supplier_bad.so") << "not a library";
    int dialogs = 0;
    TDialogSink previous = SetDialogSink([&](const TDialogMessage&) { ++dialogs; });
    TSupplierManager folder(root.string());
    TSupplierManager single((root / "Supplier_bad.so").string(), u"");
    SetDialogSink(previous);
    fs::remove_all(root);
    EXPECT_EQ(folder.SupplierCount(), 0);
    EXPECT_EQ(single.SupplierCount(), 0);
    EXPECT_EQ(dialogs, 0);
}

} // namespace
} // namespace tessaly
