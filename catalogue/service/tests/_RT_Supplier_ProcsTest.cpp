// The binding of the real Tessaly.so: every operation reaches the stub plug-in, rogue plug-in
// rows copy by their real lengths, broken libraries stop the binding with the exact message,
// and supplier names map to plug-in files only through the folder's own entries.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/catalogue/_RT_Supplier_Procs.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// One line per item, with fields split by "|". The sixth field lists prices as price@quantity, so
// "0.45@1,0.38@10" means 0.45 from one piece and 0.38 from ten. The last field holds name=value
// pairs split by ";", and "Formula=a=b" is there to show that a value may contain "=" itself. The
// second item leaves both fields empty, and the third has a price but no parameters.
const char* const cStubOptions = "item=LM358N|SPN-1|TI|Dual op amp DIP|1200|0.45@1,0.38@10|Package=8-DIP;Formula=a=b\n"
                                 "item=LM358DR|SPN-2|TI|Dual op amp SOIC|50||\n"
                                 "item=NE555P|SPN-3|TI|Timer DIP|7|0.52@1|\n";

// A folder of its own per test, removed afterwards.
class TempFolder {
public:
    // The process id keeps test runs side by side apart, and the test name does the same for tests
    // within one run. current_test_info() is null outside a running test, so a TempFolder may only
    // be made in a test body or as a fixture member, never as a static. The first remove_all
    // clears what an earlier process with the same id may have left.
    TempFolder() {
        FPath = fs::temp_directory_path() / ("ombrel-binding-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FPath);
        fs::create_directories(FPath);
    }
    ~TempFolder() { fs::remove_all(FPath); }
    const fs::path& Path() const { return FPath; }
    // Name, not the source file's own name, decides what the folder shows to the supplier system.
    // Overwriting lets a test place the same name twice.
    fs::path Place(const char* File, const std::string& Name) const {
        fs::copy_file(File, FPath / Name, fs::copy_options::overwrite_existing);
        return FPath / Name;
    }

private:
    fs::path FPath;
};

// The library is loaded once for the suite and shared by its tests, while each test gets a new
// Folder. Managers and lists are therefore made per test, and nothing a test does to System may
// outlast it.
class BoundTessaly : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // This comes before the load so that a value inherited from the calling environment is not
        // there when the library starts.
        unsetenv("TESSALY_TESTMODE");
        // release() hands ownership to the static raw pointer, which TearDownTestSuite deletes.
        System = LoadSupplierSystem(TESSALY_LIBRARY).release();
    }
    static void TearDownTestSuite() {
        delete System;
        System = nullptr;
    }

    // Drains a list into objects of the test's own. The list is taken by value and finalized here,
    // so the rows must be copied while it is open; callers then read the copies after the list is
    // gone.
    std::vector<TOwned<TSupplierSourceClass>> Copy(TSupplierResultListOwner List) {
        std::vector<TOwned<TSupplierSourceClass>> Copies;
        while (const TSupplierSourceRecord* Record = List.Next())
            Copies.push_back(TSupplierSourceClass::CreateFromRecord(*Record));
        List.Finalize();
        return Copies;
    }

    static ISupplierSystem* System;
    TempFolder Folder;
};

ISupplierSystem* BoundTessaly::System = nullptr;

TEST_F(BoundTessaly, EveryOperationReachesTheStubPlugin) {
    Folder.Place(STUB_PLUGIN, "Supplier_Stub.so");
    TSupplierManagerOwner Manager = TSupplierManagerOwner::All(*System, Folder.Path().string());
    ASSERT_NE(Manager.Handle(), 0);

    TSupplierInfoListOwner Infos(*System, Manager.Handle());
    std::vector<std::string> Names;
    // The name is UTF-16 and ends at its first NUL. Each unit is narrowed to one char, which is
    // right only for ASCII names such as the stub's. The suffix records Enabled, so an enabled
    // StubA becomes "StubA+".
    while (const TSupplierInfo* Info = Infos.Next())
        Names.push_back(std::string(Info->Name, Info->Name + std::char_traits<char16_t>::length(Info->Name)) +
                        (Info->Enabled ? "+" : "-"));
    Infos.Finalize();
    EXPECT_EQ(Names, (std::vector<std::string>{"StubA+", "StubB+"}));

    // Brand names match without regard to case here: "stuba" sets the options of StubA. A brand
    // the plug-in does not have gives false rather than an exception. StubB gets no options, so
    // the rows found below all come from StubA.
    EXPECT_TRUE(System->Suppliers_Set_Info(Manager.Handle(), "stuba", cStubOptions));
    EXPECT_FALSE(System->Suppliers_Set_Info(Manager.Handle(), "StubC", cStubOptions));

    // "LM358" is a part of LM358N and LM358DR but not of NE555P, hence two rows, in the order of
    // the option lines.
    auto ByPart = Copy(TSupplierResultListOwner::SearchByManufacturePartNumber(*System, Manager.Handle(), "LM358"));
    ASSERT_EQ(ByPart.size(), 2u);
    const TSupplierSourceClass& First = *ByPart[0];
    EXPECT_EQ(First.SupplierName, "StubA");
    EXPECT_EQ(First.ManufacturerPartNumber, "LM358N");
    EXPECT_EQ(First.QuantityInStock, 1200);
    // Pricing and BreakQuantity run in parallel: index 1 of both comes from "0.38@10", the price
    // in one and the quantity in the other.
    ASSERT_EQ(First.Pricing.Count(), 2);
    EXPECT_EQ(First.Pricing.Strings(1), "0.38");
    EXPECT_EQ(First.BreakQuantity.GetItems(1)->Value, 10);
    ASSERT_EQ(First.Parameters.Count(), 2);
    // Only the first "=" splits name from value, so "Formula=a=b" keeps "a=b" whole.
    EXPECT_EQ(First.Parameters.GetItems(1)->Value, "a=b");

    auto BySupplierPart =
        Copy(TSupplierResultListOwner::SearchBySupplierPartNumber(*System, Manager.Handle(), "SPN-3", 0));
    ASSERT_EQ(BySupplierPart.size(), 1u);
    EXPECT_EQ(BySupplierPart[0]->ManufacturerPartNumber, "NE555P");

    // The keyword is looked for in the description: two items are a "Dual op amp", the third is a
    // "Timer DIP".
    auto ByKeyword = Copy(TSupplierResultListOwner::SearchByKeyword(*System, Manager.Handle(), "op amp", 10, 1, 0));
    EXPECT_EQ(ByKeyword.size(), 2u);

    Manager.Finalize();
    EXPECT_EQ(Manager.Handle(), 0);
}

TEST_F(BoundTessaly, SingleManagerOpensOneBrandOfOneFile) {
    const fs::path Plugin = Folder.Place(STUB_PLUGIN, "Supplier_Stub.so");
    // The file offers StubA and StubB, but naming one opens that one only: the info list has a
    // single row, and options for the other brand are refused below.
    TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(*System, Plugin.string(), "StubB");
    TSupplierInfoListOwner Infos(*System, Manager.Handle());
    int Count = 0;
    while (Infos.Next())
        ++Count;
    EXPECT_EQ(Count, 1);
    EXPECT_TRUE(System->Suppliers_Set_Info(Manager.Handle(), "StubB", cStubOptions));
    EXPECT_FALSE(System->Suppliers_Set_Info(Manager.Handle(), "StubA", cStubOptions));
}

TEST_F(BoundTessaly, ZeroAndStaleHandlesGiveNoListOrAnError) {
    EXPECT_EQ(System->Suppliers_Initialize_Info(0), 0);
    EXPECT_FALSE(System->Suppliers_Set_Info(0, "StubA", "x"));
    EXPECT_EQ(System->Suppliers_Initialize_SearchByMyManufacturePartNumber(0, "LM358"), 0);
    // Finalizing is the one call here that throws on a zero handle; the three above answer with 0
    // or false. ADD_FAILURE only records a failure and throws nothing, so it cannot end up in the
    // catch.
    try {
        System->Suppliers_Finalize_SearchByMyManufacturePartNumber(0);
        ADD_FAILURE() << "a zero list was finalized";
    } catch (const ESupplierSystemError& E) {
        EXPECT_STREQ(E.what(), "Suppliers_Finalize_SearchByMyManufacturePartNumber failed with code 0x8000FFFF");
    }
    // No plug-in was placed under this name. The test accepts either answer, a zero handle or a
    // manager, and goes on only with the latter.
    TSupplierHandle Stale = System->Suppliers_Initialize_Single((Folder.Path() / "none.so").string(), "");
    if (Stale) {
        // Suppliers_Finalize sets the variable it is given to 0, so the old value must be kept
        // aside to try finalizing it a second time.
        TSupplierHandle Copy = Stale;
        System->Suppliers_Finalize(Stale);
        EXPECT_EQ(Stale, 0);
        EXPECT_THROW(System->Suppliers_Finalize(Copy), ESupplierSystemError);
    }
}

TEST_F(BoundTessaly, RoguePluginRowsCopyByTheirRealLengths) {
    const fs::path Plugin = Folder.Place(ROGUE_PLUGIN, "Supplier_Rogue.so");
    TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(*System, Plugin.string(), "");
    // The options choose how the rogue plug-in behaves in the next search, so each Set_Info below
    // switches the same manager to another mode.
    ASSERT_TRUE(System->Suppliers_Set_Info(Manager.Handle(), "Rogue", "mode=negative"));
    auto Negative = Copy(TSupplierResultListOwner::SearchByManufacturePartNumber(*System, Manager.Handle(), "ROGUE"));
    ASSERT_EQ(Negative.size(), 1u);
    // The counts are copied as the plug-in gave them, but a negative count yields no elements: -3
    // prices and -1 parameters leave both lists empty.
    EXPECT_EQ(Negative[0]->UnitPriceCount, -3);
    EXPECT_EQ(Negative[0]->ParametersCount, -1);
    EXPECT_EQ(Negative[0]->Pricing.Count(), 0);
    EXPECT_EQ(Negative[0]->Parameters.Count(), 0);

    ASSERT_TRUE(System->Suppliers_Set_Info(Manager.Handle(), "Rogue", "mode=nul"));
    auto Nul = Copy(TSupplierResultListOwner::SearchBySupplierPartNumber(*System, Manager.Handle(), "x", 0));
    ASSERT_EQ(Nul.size(), 1u);
    // The length is spelled out because a string built from the bare literal would end at the NUL:
    // 6 + 1 + 5 = 12 characters here, and 2 + 1 + 3 = 6 for the parameter value below.
    EXPECT_EQ(Nul[0]->Description, std::string("before\0after", 12));
    ASSERT_EQ(Nul[0]->Parameters.Count(), 1);
    EXPECT_EQ(Nul[0]->Parameters.GetItems(0)->Value, std::string("va\0lue", 6));

    // A result set that cannot be read fails the search: the error names the export, and the
    // manager is still freed by its owner.
    ASSERT_TRUE(System->Suppliers_Set_Info(Manager.Handle(), "Rogue", "mode=overcount"));
    EXPECT_THROW(TSupplierResultListOwner::SearchByManufacturePartNumber(*System, Manager.Handle(), "ROGUE"),
                 ESupplierSystemError);

    // A raising plug-in search gives an empty list.
    ASSERT_TRUE(System->Suppliers_Set_Info(Manager.Handle(), "Rogue", "mode=raise"));
    EXPECT_TRUE(Copy(TSupplierResultListOwner::SearchByKeyword(*System, Manager.Handle(), "x", 10, 1, 0)).empty());
}

TEST(SupplierSystemBinding, EachMissingExportStopsTheBindingWithItsName) {
    // The order matters: entry n - 1 names the export that the library in folder n lacks. A new
    // export needs its name here, its folder and a higher loop bound together.
    const char* Names[] = {"Suppliers_Initialize",
                           "Suppliers_Initialize_Single",
                           "Suppliers_Finalize",
                           "Suppliers_Initialize_Info",
                           "Suppliers_GetNext_Info",
                           "Suppliers_Finalize_Info",
                           "Suppliers_Set_Info",
                           "Suppliers_Initialize_SearchByMyManufacturePartNumber",
                           "Suppliers_Getnext_SearchByMyManufacturePartNumber",
                           "Suppliers_Finalize_SearchByMyManufacturePartNumber",
                           "Suppliers_Initialize_SearchByMySupplierPartNumber",
                           "Suppliers_Getnext_SearchByMySupplierPartNumber",
                           "Suppliers_Finalize_SearchByMySupplierPartNumber",
                           "Suppliers_Initialize_SearchByMyKeyword",
                           "Suppliers_Initialize_SearchSupplierByMyKeyword",
                           "Suppliers_Getnext_SearchByMyKeyword",
                           "Suppliers_Finalize_SearchByMyKeyword"};
    for (int Export = 1; Export <= 17; ++Export) {
        const std::string Path = std::string(TESSALY_WITHOUT_DIR) + "/" + std::to_string(Export) + "/Tessaly.so";
        try {
            LoadSupplierSystem(Path);
            ADD_FAILURE() << "bound without " << Names[Export - 1];
        } catch (const EYRQException& E) {
            // The message gives the bare library name and the export, not the path it was loaded
            // from.
            EXPECT_EQ(std::string(E.what()),
                      std::string("Tessaly.so - failed to get address for \"") + Names[Export - 1] + "\" method");
            EXPECT_EQ(E.ErrorCode(), 0);
            EXPECT_EQ(E.LogLevel(), llError);
        }
    }
}

TEST(SupplierSystemBinding, AFileThatIsNoLibraryOrIsAbsentIsNotLoaded) {
    TempFolder Folder;
    const fs::path Text = Folder.Path() / "Tessaly.so";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the load reads the file.
    std::ofstream(Text) << "not a shared library\n";
    const fs::path Absent = Folder.Path() / "absent" / "Tessaly.so";
    // Three ways to fail: a file with the wrong content, a path that does not exist, and a
    // directory. All give the same message with the path as it was passed in.
    for (const fs::path& Path : {Text, Absent, Folder.Path()}) {
        try {
            LoadSupplierSystem(Path.string());
            ADD_FAILURE() << "loaded " << Path;
        } catch (const EYRQException& E) {
            EXPECT_EQ(std::string(E.what()), "Could not load Tessaly.so from " + Path.string());
        }
    }
}

TEST(SupplierLibraryPath, NamesMapToPluginFilesOfTheFolderOnly) {
    // The plug-in folder, and a folder beside it that a name must not reach.
    TempFolder Folder;
    const fs::path Plugins = Folder.Path() / "suppliers";
    // A directory named like a plug-in file, so that "Folder" below matches an entry by name yet
    // must still be refused.
    fs::create_directories(Plugins / "Supplier_Folder.so");
    for (const char* File : {"Supplier_AcmeParts.so", "Supplier_Quillon.so", "Supplier_lower.so"})
        std::ofstream(Plugins / File) << "x";
    fs::create_directories(Folder.Path() / "outside");
    const std::string Dir = Plugins.string();

    // Hyphens are dropped before the name is matched, wherever they stand: "A-cme-Pa-rts" and
    // "Acme-Parts" both become "AcmeParts".
    EXPECT_EQ(GetSupplierLibraryPath("Acme-Parts", Dir), Dir + "/Supplier_AcmeParts.so");
    EXPECT_EQ(GetSupplierLibraryPath("A-cme-Pa-rts", Dir), Dir + "/Supplier_AcmeParts.so");
    EXPECT_EQ(GetSupplierLibraryPath("AcmeParts", Dir), Dir + "/Supplier_AcmeParts.so");
    EXPECT_EQ(GetSupplierLibraryPath("Quillon", Dir), Dir + "/Supplier_Quillon.so");

    // "acmeparts" and "Lower" differ from existing files by case alone, and "../outside" points to
    // a folder that does exist. The explicit length 9 keeps the NUL and the "x" after it; without
    // it the string would be "Quillon", which is accepted.
    const std::string Refused[] = {"acmeparts",
                                   "Lower",
                                   "Folder",
                                   "../outside",
                                   "x/y",
                                   "x\\y",
                                   "..",
                                   "",
                                   "Quil\nlon",
                                   std::string("Quillon\0x", 9),
                                   "Quillon\x1b[1m",
                                   "Unknown",
                                   std::string(10240, 'A')};
    for (const std::string& Name : Refused) {
        try {
            const std::string Path = GetSupplierLibraryPath(Name, Dir);
            ADD_FAILURE() << "\"" << Name << "\" gave " << Path;
        } catch (const EYRQException& E) {
            const std::string Message = E.what();
            EXPECT_EQ(Message.rfind("Invalid supplier name ", 0), 0u) << Message;
            // Names with a newline, a NUL or an escape character must not carry them into the
            // message. The cast is needed because char may be signed, and bytes from 0x80 up would
            // then count as below 0x20.
            for (const char C : Message)
                EXPECT_FALSE(static_cast<unsigned char>(C) < 0x20) << "control character in: " << Message.substr(0, 60);
        }
    }
    // An ordinary unknown name appears in the message unchanged. The loop above has already
    // reported a failure if this name does not throw.
    try {
        GetSupplierLibraryPath("Unknown", Dir);
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "Invalid supplier name Unknown");
    }
}

} // namespace
} // namespace ombrel
