// The shared sync cursor over an embedded Firebird catalogue: the pages of one walk, its restart
// after a short page, an empty page or a failure, and callers on several threads splitting the
// walks between them, across the end of a walk too, as web requests with fewer places on the
// engine than callers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include "_SupplierSyncQueues.h"
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/runtime/StatementWatch.h>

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
        _CAT_MItemList Items(CAT_MItem::StaticClass());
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

TEST_F(SupplierSyncQueue, CallersOnSeveralThreadsSplitTheWalksAsCallsOneAfterAnotherWould) {
    // Callers that start together read their pages at once; those that read beyond the end of a
    // walk read again from its start. Together they receive what the same number of calls one
    // after another would: the same pages, each item as often. They are web requests, more than
    // the embedded engine has places for: a call waiting for the calls before it gives its place
    // to them rather than keeping it until its own wait for a place gives up. That wait is long
    // here, so that a slow page under a sanitizer never counts as a call gone in over the limit.
    SetEmbeddedEngineRequests(2);
    SetEmbeddedRequestPlaceWait(std::chrono::seconds(30));
    const std::size_t OverLimit = EmbeddedRequestsOverLimit();
    const struct {
        int Items;
        int Callers;
    } Cases[] = {{2900, 6}, {1200, 8}, {1000, 7}, {3, 5}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Items) + " items, " + std::to_string(Case.Callers) + " callers");
        test::Run(*Source, "delete from CAT_MItem");
        AddItems(Case.Items);
        // The walk of calls one after another: page sizes and how often each item comes.
        std::vector<std::size_t> Expected;
        std::map<int, int> Times;
        int Offset = 0;
        for (int C = 0; C <= Case.Callers; ++C) {
            const int Size = std::clamp(Case.Items - Offset, 0, 500);
            if (C < Case.Callers)
                for (int I = Offset; I < Offset + Size; ++I)
                    ++Times[I];
            Expected.push_back(static_cast<std::size_t>(Size));
            Offset = Size == 500 ? Offset + 500 : 0;
        }
        const std::size_t NextSize = Expected.back();
        Expected.pop_back();
        std::vector<TPage> Pages(static_cast<std::size_t>(Case.Callers));
        std::latch Start(Case.Callers);
        std::vector<std::thread> Callers;
        for (int T = 0; T < Case.Callers; ++T)
            Callers.emplace_back([&Pages, &Start, T] {
                TRequestStatementScope AsWebRequest(nullptr);
                Start.arrive_and_wait();
                Pages[static_cast<std::size_t>(T)] = Next("caller " + std::to_string(T));
            });
        for (std::thread& Caller : Callers)
            Caller.join();
        std::map<std::string, int> Received;
        for (const TPage& Page : Pages) {
            EXPECT_TRUE(Page.Success);
            for (const std::string& GUID : Page.GUIDs)
                ++Received[GUID];
        }
        std::map<std::string, int> ExpectedTimes;
        for (const auto& [Index, Count] : Times) {
            char GUID[40];
            std::snprintf(GUID, sizeof GUID, "{%036d}", Index);
            ExpectedTimes[GUID] = Count;
        }
        EXPECT_EQ(Received, ExpectedTimes);
        std::vector<std::size_t> Sizes = SupplierSyncQueue::Sizes(Pages);
        std::sort(Sizes.begin(), Sizes.end());
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(Sizes, Expected);
        EXPECT_EQ(Next().GUIDs.size(), NextSize); // the walk goes on where the calls left it
        while (Next().GUIDs.size() == 500)
            ;
    }
    EXPECT_EQ(EmbeddedRequestsOverLimit(), OverLimit);
    SetEmbeddedRequestPlaceWait(std::chrono::seconds(1));
    SetEmbeddedEngineRequests(0);
}

} // namespace
} // namespace ombrel
