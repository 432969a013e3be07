// The shared sync cursor over an embedded Firebird catalogue: the pages of one walk, its restart
// after a short page, an empty page or a failure, and callers on several threads splitting one
// walk between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <ombrel/CAT_Adapters.h>
#include <ombrel/CAT_RequestHandlers.h>
#include <ombrel/_SupplierSyncQueues.h>
#include <ombrel/_jrv_AccessControl_None.h>
#include <ombrel/_jrv_ActionRequests.h>
#include <ombrel/_jrv_ConnectionManager.h>
#include <ombrel/_jrv_GlobalConfig.h>

#include "FirebirdCatalogue.h"

namespace ombrel {
namespace {

// The GUIDs of one page and whether its get succeeded.
struct TPage {
    bool Success = false;
    std::vector<std::string> GUIDs;
};

class SupplierSyncQueue : public ::testing::Test {
protected:
    void SetUp() override {
        Source = test::InstallFirebirdCatalogue(Root, FB_TEMPLATE);
        ASSERT_TRUE(Source);
        // The cursor outlives each test's database: an empty page starts the walk afresh.
        ASSERT_TRUE(Next().GUIDs.empty());
    }
    void TearDown() override {
        FreeGlobalConfig();
        ReleaseFirebirdAttachments();
    }

    // Items whose GUIDs sort in the order they are numbered (up to 10,000), in one statement.
    void AddItems(int Count) {
        std::string Digits = "(select 0 as d from rdb$database";
        for (int D = 1; D < 10; ++D)
            Digits += " union all select " + std::to_string(D) + " from rdb$database";
        Digits += ")";
        test::Run(*Source, "insert into CAT_MItem (GUID, HRID) select '{' || lpad(n, 36, '0') || '}', 'I' || n from "
                           "(select a.d + 10 * b.d + 100 * c.d + 1000 * e.d as n from " +
                               Digits + " a cross join " + Digits + " b cross join " + Digits + " c cross join " +
                               Digits + " e) where n < " + std::to_string(Count));
    }

    // One call of the queue with a request of its own, as a web method makes it.
    static TPage Next(std::string_view SupplierGUID = "") {
        TOwned<TActionRequest> Request = New<TActionRequest>();
        Request->SetAccessControl(std::make_unique<TAccessControl_None>());
        JRV_GetResult Result;
        _CAT_MItemList Items(CAT_MItem::StaticClass(), true);
        SupplierQueues().GetItems(*Request, Result, Items, SupplierGUID);
        TPage Page{Result.Success != 0, {}};
        for (std::int32_t I = 0; I < Items.Count(); ++I)
            Page.GUIDs.push_back(Items.GetItems(I)->GUID);
        return Page;
    }

    static std::vector<std::size_t> Sizes(const std::vector<TPage>& Pages) {
        std::vector<std::size_t> Out;
        for (const TPage& Page : Pages)
            Out.push_back(Page.GUIDs.size());
        return Out;
    }

    test::TTestRoot Root;
    TDataSource_Firebird* Source = nullptr;
};

TEST_F(SupplierSyncQueue, WalksPagesInGuidOrderAndStartsAgainAfterAShortOrEmptyPage) {
    const struct {
        int Items;
        std::vector<std::size_t> Sizes;
    } Cases[] = {{1200, {500, 500, 200, 500}}, {1000, {500, 500, 0, 500}}, {3, {3, 3}}};
    // The supplier named in a call changes nothing.
    const char* Suppliers[] = {"", "{00000000-0000-0000-0000-000000000000}", "junk' or 1=1 --", "x"};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Items);
        test::Run(*Source, "delete from CAT_MItem");
        AddItems(Case.Items);
        std::vector<TPage> Pages;
        for (std::size_t I = 0; I < Case.Sizes.size(); ++I)
            Pages.push_back(Next(Suppliers[I % 4]));
        EXPECT_EQ(Sizes(Pages), Case.Sizes);
        std::vector<std::string> Walk;
        for (std::size_t I = 0; I + 1 < Pages.size(); ++I) {
            EXPECT_TRUE(Pages[I].Success);
            Walk.insert(Walk.end(), Pages[I].GUIDs.begin(), Pages[I].GUIDs.end());
        }
        EXPECT_EQ(Walk.size(), static_cast<std::size_t>(Case.Items));
        EXPECT_TRUE(std::is_sorted(Walk.begin(), Walk.end()));
        EXPECT_EQ(std::set<std::string>(Walk.begin(), Walk.end()).size(), Walk.size());
        EXPECT_EQ(Pages.back().GUIDs, Pages.front().GUIDs);
        // End the walk so the next case starts at its first page.
        while (Next().GUIDs.size() == 500)
            ;
    }
}

TEST_F(SupplierSyncQueue, AFailedGetStartsTheWalkAgain) {
    AddItems(1200);
    const TPage First = Next();
    ASSERT_EQ(First.GUIDs.size(), 500u);
    EXPECT_EQ(Next().GUIDs.size(), 500u);
    test::Run(*Source, "alter table CAT_MItem alter column HRID to HRID_GONE");
    const TPage Failed = Next();
    EXPECT_FALSE(Failed.Success);
    EXPECT_TRUE(Failed.GUIDs.empty());
    test::Run(*Source, "alter table CAT_MItem alter column HRID_GONE to HRID");
    EXPECT_EQ(Next().GUIDs, First.GUIDs);
}

TEST_F(SupplierSyncQueue, CallersOnSeveralThreadsReceiveEveryItemOfAWalkOnce) {
    constexpr int cThreads = 6;
    AddItems(2900); // pages 500 x 5 and 400: one walk is six calls
    std::vector<TPage> Pages(cThreads);
    std::vector<std::thread> Callers;
    for (int T = 0; T < cThreads; ++T)
        Callers.emplace_back([&Pages, T] { Pages[T] = Next("caller " + std::to_string(T)); });
    for (std::thread& Caller : Callers)
        Caller.join();
    std::multiset<std::string> Received;
    for (const TPage& Page : Pages) {
        EXPECT_TRUE(Page.Success);
        Received.insert(Page.GUIDs.begin(), Page.GUIDs.end());
    }
    EXPECT_EQ(Received.size(), 2900u);
    EXPECT_EQ(std::set<std::string>(Received.begin(), Received.end()).size(), 2900u);
    std::vector<std::size_t> Sizes = SupplierSyncQueue::Sizes(Pages);
    std::sort(Sizes.begin(), Sizes.end());
    EXPECT_EQ(Sizes, (std::vector<std::size_t>{400, 500, 500, 500, 500, 500}));
    EXPECT_EQ(Next().GUIDs.size(), 500u); // the walk starts again
}

} // namespace
} // namespace ombrel
