// The price refresh in process with the real Tessaly.so and the stub plug-in in the catalogue
// root's suppliers folder, on embedded Firebird, at short settings: the start registers StubA and
// StubB, prices an item that was added before the plug-ins were loaded from StubA's stored
// options, and the shut-down ends every thread.
#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/server/XApp.h>
#include <ombrel/catalogue/_RT_Supplier_Procs.h>
#include "_UpdateThread.h"
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FirebirdCatalogue.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends the record through the API's add implementation instead of plain SQL and returns its GUID,
// which later records use as a key. A refused add is reported by EXPECT, because gtest allows
// ASSERT only in functions that return void.
std::string Add(CAT_Record& Record) {
    TActionRequest Request;
    Request.SetAccessControl(std::make_unique<TAccessControl_None>());
    TListView<_JRV_ObjectList> List(Record.ClassType());
    List.Add(Record);
    JRV_EditResultList Result;
    AddImplementation(Record.ClassType(), Request, List, Result);
    EXPECT_TRUE(Result.Success) << Result.Message;
    return Record.GUID;
}

class PriceRefreshWithStubPlugin : public ::testing::Test {
protected:
    // Builds the suppliers folder before anything is loaded from it, then swaps in the supplier
    // system and the settings, keeping the previous ones for TearDown.
    void SetUp() override {
        Source = test::InstallFirebirdCatalogue(Root, FB_TEMPLATE);
        ASSERT_TRUE(Source);
        Suppliers = XApp().GetYarquenResourceFolder() + "/Suppliers";
        fs::create_directories(Suppliers);
        // Without options copy_file throws when the target exists, so the folder must not already
        // hold these files.
        fs::copy_file(TESSALY_LIBRARY, Suppliers + "/Tessaly.so");
        // The libraries Tessaly.so loads beside itself.
        const fs::path Built = fs::path(TESSALY_LIBRARY).parent_path();
        for (const char* Name : {"KVNSDK.so", "QZWSDK.so", "libplatform_ole.so", "libplatform_winmsg.so"})
            fs::copy_file(Built / Name, Suppliers + "/" + Name);
        fs::copy_file(STUB_PLUGIN, Suppliers + "/Supplier_Stub.so");
        // Neither a backup nor a file that is no library stops the loading.
        fs::copy_file(STUB_PLUGIN, Suppliers + "/Supplier_y.so.bak");
        std::ofstream(Suppliers + "/Supplier_Junk.so") << "not a library";
        System = LoadSupplierSystem(Suppliers + "/Tessaly.so");
        Previous = SetSupplierSystem(System.get());
        Saved = PriceRefreshSettings();
        // Starts from the default settings, not from Saved, so the fields not set below have their
        // defaults.
        TPriceRefreshSettings Short;
        Short.WatchDogDelayMilliseconds = 200;
        Short.WakeupIntervalMilliseconds = 100;
        Short.SupplierLoadPollMilliseconds = 50;
        Short.SupplierLoadWaitMilliseconds = 30000;
        SetPriceRefreshSettings(Short);
    }
    void TearDown() override {
        // Comes first so that the refresh has ended before its settings and supplier system are
        // swapped back. The test body has already made this call when it runs to its end; this one
        // covers a body that a failed ASSERT left early.
        FinalizeUpdateManager();
        SetPriceRefreshSettings(Saved);
        // SetUp passed only a raw pointer, so the previous system must be back in place before the
        // fixture's destructor frees System.
        SetSupplierSystem(Previous);
        FreeGlobalConfig();
        ReleaseFirebirdAttachments();
    }

    test::TTestRoot Root;
    TDataSource_Firebird* Source = nullptr;
    std::string Suppliers;
    std::unique_ptr<ISupplierSystem> System;
    ISupplierSystem* Previous = nullptr;
    TPriceRefreshSettings Saved;
};

TEST_F(PriceRefreshWithStubPlugin, TheStartRegistersBothBrandsAndPricesFromStoredOptions) {
    TOwned<CAT_SOrganization> Organization = New<CAT_SOrganization>();
    Organization->HRID = Organization->Name = "StubA";
    Add(*Organization);
    TOwned<CAT_Supplier> StubA = New<CAT_Supplier>();
    StubA->HRID = StubA->Name = "StubA";
    const std::string StubAGUID = Add(*StubA);
    TOwned<CAT_SupplierOptions> Options = New<CAT_SupplierOptions>();
    Options->SupplierGUID = StubAGUID;
    Options->Interval = 86400;
    // One line for each part. As the checks below show, 0.45@10 means a price of 0.45 from a break
    // quantity of 10, and the second part, LM358N, must not be taken for LM358.
    Options->Data = "item=LM358|SA-LM358|Maker|Op amp|12|0.50@1,0.45@10|\nitem=LM358N|SA-LM358N|Maker|Op amp|3|0.70@1|";
    Add(*Options);
    // Added before the plug-ins were loaded: the refresh seeds and prices it.
    TOwned<CAT_MItem> Item = New<CAT_MItem>();
    Item->HRID = Item->Name = Item->SKU = "LM358";
    const std::string ItemGUID = Add(*Item);

    InitializeUpdateManager();
    // Holds only while the loading still runs after InitializeUpdateManager has returned, so
    // nothing slow may come between the two calls.
    EXPECT_TRUE(NeedWaitLazyLoading());
    WaitingForSupplierLoad();
    EXPECT_FALSE(NeedWaitLazyLoading());
    TUpdateThreadManager* Manager = UpdateManager();
    ASSERT_NE(Manager, nullptr);
    EXPECT_TRUE(Manager->IsRegisteredSupplier("StubA"));
    EXPECT_TRUE(Manager->IsRegisteredSupplier("StubB"));
    EXPECT_EQ(Manager->ThreadList().size(), 2u);
    // StubA was added above and StubB by the start, so a count of 2 also shows that registering
    // StubA used the existing row.
    EXPECT_EQ(test::CountOf(*Source, "SELECT COUNT(*) FROM CAT_Supplier"), 2);

    const std::string Priced =
        "SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'SA-LM358' AND MItemGUID = '" + ItemGUID + "'";
    // Polls up to 300 times at 100 ms, about 30 seconds, and stops at the first row; the check
    // below reports a timeout.
    for (int Wait = 0; Wait < 300 && test::CountOf(*Source, Priced) == 0; ++Wait)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(test::CountOf(*Source, Priced), 1);
    EXPECT_EQ(test::CountOf(*Source, "SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'SA-LM358N'"), 0);
    // Waits for the pricing rows separately, since the item's row alone does not show that both
    // breaks, 1 and 10, are written.
    for (int Wait = 0; Wait < 300 && test::CountOf(*Source, "SELECT COUNT(*) FROM CAT_SItemPricing") < 2; ++Wait)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(test::CountOf(*Source, "SELECT COUNT(*) FROM CAT_SItemPricing WHERE Price = 0.45 AND BreakQuantity = 10"),
              1);

    const auto Start = std::chrono::steady_clock::now();
    FinalizeUpdateManager();
    EXPECT_EQ(UpdateManager(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 30s);
}

} // namespace
} // namespace ombrel
