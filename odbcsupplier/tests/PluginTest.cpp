// Supplier_ODBC.so as a host sees it: its exports, its supplier's own members, and the window
// messages of its background searches.
#include <gtest/gtest.h>
#include <supplier/DispWrappers.h>
#include <winmsg/winmsg.h>

#include <set>

#include "PluginHarness.h"
#include "SampleParts.h"

namespace quillon::test {
namespace {

using namespace supplier;

// These numbers must equal the ones the plug-in posts, since the tests tell the messages apart by
// nothing else.
constexpr winmsg::UINT kResult = winmsg::WM_APP + 400, kStatistics = winmsg::WM_APP + 401,
                       kError = winmsg::WM_APP + 402, kFinished = winmsg::WM_APP + 411, kSkipped = winmsg::WM_APP + 413;

TEST(ODBCPluginExports, OneBrandNamedODBCAndIndependentSuppliers) {
    PluginLibrary plugin;
    int32_t count = 0;
    EXPECT_EQ(plugin.BrandCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    // The brand index does not matter to the name: 0, 7 and -1 all answer ODBC.
    for (int32_t index : {0, 7, -1}) {
        BSTR name = nullptr;
        ASSERT_EQ(plugin.Source(index, &name), S_OK);
        EXPECT_EQ(ole::Bstr::Attach(name).Utf8(), "ODBC");
    }
    // A null output pointer is answered with an error code.
    EXPECT_EQ(plugin.Source(0, nullptr), E_UNEXPECTED);
    EXPECT_EQ(plugin.BrandCount(nullptr), E_UNEXPECTED);

    auto a = plugin.NewSupplier();
    auto b = plugin.NewSupplier();
    EXPECT_NE(a.Get(), b.Get());
    // Only the first supplier gets options; the second must still answer an empty text, which
    // shows that the two do not share them.
    SetOptions(a.Get(), "[DatabaseLinks]\nConnectionString=DSN=x");
    EXPECT_EQ(DispUtf8(a.Get(), DISPID_Supplier_GetState_Options), "[DatabaseLinks]\nConnectionString=DSN=x");
    EXPECT_EQ(DispUtf8(b.Get(), DISPID_Supplier_GetState_Options), "");
    EXPECT_EQ(DispUtf8(a.Get(), DISPID_Supplier_GetState_SourceName), "ODBC");
    EXPECT_TRUE(DispBoolean(a.Get(), DISPID_Supplier_GetState_Enabled));
    EXPECT_EQ(DispInteger(a.Get(), DISPID_Supplier_GetState_OrderPosition), -1);
    EXPECT_FALSE(DispObject(a.Get(), DISPID_Supplier_GetState_Cart));
    EXPECT_EQ(ImportByteSet(DispUnknown(a.Get(), DISPID_Supplier_GetState_FlagSet).Get()), 0);
    // The missing cart comes back as a null object, but asking for the options page is an error
    // that reaches the caller as an exception.
    EXPECT_ANY_THROW(DispObject(a.Get(), DISPID_Supplier_GetState_OptionsPage));
    EXPECT_FALSE(DispObject(a.Get(), DISPID_Supplier_GetCategoryParameters, static_cast<IDispatch*>(nullptr)));
}

// Collects what a background search posted to one window (0: the thread's own queue).
std::vector<winmsg::MSG> Drain(winmsg::HWND window) {
    std::vector<winmsg::MSG> out;
    winmsg::MSG msg;
    // The two zeros set no message range, so messages of every number are taken. PeekMessage does
    // not wait: the loop ends as soon as the queue is empty.
    while (winmsg::PeekMessage(&msg, window, 0, 0, winmsg::PM_REMOVE))
        out.push_back(msg);
    return out;
}

// Gives each test a loaded plug-in, the sample database and a message window. Suppliers are locals
// of the test bodies, so they are gone before plugin_ unloads the library.
class ODBCBackgroundSearch : public testing::Test {
protected:
    void SetUp() override {
        // Removes what an earlier test may have left in this thread's queue, which would otherwise
        // be counted as this test's messages.
        Drain(0);
        // The window procedure does nothing, because the tests read posted messages from the queue
        // and never dispatch them.
        window_ = winmsg::CreateMessageWindow(
            [](winmsg::HWND, winmsg::UINT, winmsg::WPARAM, winmsg::LPARAM, void*) { return winmsg::LRESULT{0}; },
            nullptr);
        ASSERT_NE(window_, 0u);
    }
    void TearDown() override { winmsg::DestroyWindow(window_); }

    // Asks for up to ten results from the first on. The window goes last, as a 64-bit integer.
    void Keyword(IDispatch* supplier, const std::string& keywords, int64_t window) {
        DispInvoke(supplier, DISPID_Supplier_BackgroundSearchByKeyword, ole::Utf8ToUtf16(keywords), int32_t{10},
                   int32_t{1}, static_cast<IUnknown*>(nullptr), static_cast<IDispatch*>(nullptr),
                   static_cast<IDispatch*>(nullptr), window);
    }

    PluginLibrary plugin_;
    SampleParts parts_;
    winmsg::HWND window_ = 0;
};

TEST_F(ODBCBackgroundSearch, PostsEachItemStatisticsAndErrorsThenFinished) {
    auto supplier = plugin_.NewSupplier();
    SetOptions(supplier.Get(), parts_.Options("pa55word", "Broken"));
    Keyword(supplier.Get(), "Resistor", window_);
    // Nothing waits here, so the search must have posted all its messages by the time the call
    // returns.
    auto messages = Drain(window_);
    std::vector<winmsg::UINT> kinds;
    for (const auto& m : messages)
        kinds.push_back(m.message);
    // The order is part of the contract: items first, then the statistics, then the error, and the
    // finished message last.
    EXPECT_EQ(kinds, (std::vector<winmsg::UINT>{kResult, kResult, kStatistics, kError, kFinished}));

    // Holds addresses only to count distinct items. Both items were alive together when the queue
    // was drained, so their addresses differ even though each is released in the loop.
    std::set<IDispatch*> items;
    for (const auto& m : messages) {
        auto* object = reinterpret_cast<IDispatch*>(m.wParam);
        if (m.message == kResult) {
            items.insert(object);
            EXPECT_EQ(ReadItem(object).supplierSource, "ODBC");
            EXPECT_EQ(object->Release(), 0u); // the message carried the only reference
        } else if (m.message == kStatistics) {
            EXPECT_EQ(DispInteger(object, DISPID_Statistics_GetState_RecordCount), 2);
            EXPECT_EQ(DispInteger(object, DISPID_Statistics_GetState_SearchResultCount), 2);
            // As with items, the receiver owns the reference in the message and has to release it.
            object->Release();
        } else if (m.message == kError) {
            std::string text = DispUtf8(object, DISPID_Error_ErrorMessage);
            EXPECT_NE(text.find("Broken"), std::string::npos) << text;
            // The error must name the table that failed without repeating the password from the
            // connection string.
            EXPECT_EQ(text.find("pa55word"), std::string::npos) << text;
            EXPECT_EQ(DispUtf8(object, DISPID_Error_SupplierName), "ODBC");
            object->Release();
        } else {
            // Only the finished message gets here, and it carries no object.
            EXPECT_EQ(m.wParam, 0u);
        }
    }
    EXPECT_EQ(items.size(), 2u);
}

TEST_F(ODBCBackgroundSearch, MissingMappingsAndNothingToSearchArePosted) {
    auto supplier = plugin_.NewSupplier();
    // The supplier has no options yet, so the search is posted as skipped, not as an error, and
    // still finishes.
    DispInvoke(supplier.Get(), DISPID_Supplier_BackgroundSearchByManufacturerPartNumber, std::u16string(u"RC"),
               int64_t{window_});
    auto skipped = Drain(window_);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].message, kSkipped);
    EXPECT_EQ(skipped[1].message, kFinished);

    // The table is enabled but has no columns mapped. The single error is about the mapping and
    // not about the DSN.
    SetOptions(supplier.Get(), OptionsText("DSN=unused").Table("Unmapped").Text());
    DispInvoke(supplier.Get(), DISPID_Supplier_BackgroundSearchByManufacturerPartNumber, std::u16string(u"RC"),
               int64_t{window_});
    auto noPairs = Drain(window_);
    ASSERT_EQ(noPairs.size(), 2u);
    ASSERT_EQ(noPairs[0].message, kError);
    auto* pairsError = reinterpret_cast<IDispatch*>(noPairs[0].wParam);
    EXPECT_EQ(DispUtf8(pairsError, DISPID_Error_ErrorMessage),
              "Field mapping for param \"Manufacturer Part Num\" was not found");
    pairsError->Release();
    EXPECT_EQ(noPairs[1].message, kFinished);
    // The same search in the foreground returns a result object even though the mapping is
    // missing.
    auto results = SearchByManufacturerPartNumber(supplier.Get(), "RC");
    ASSERT_TRUE(results);
    EXPECT_FALSE(DispObject(results.Get(), DISPID_Results_GetSearchError)); // posted, not attached

    // This search needs one mapped column, not a name and number pair, so the message names
    // another parameter.
    DispInvoke(supplier.Get(), DISPID_Supplier_BackgroundSearchBySupplierPartNumber, std::u16string(u"P-100"),
               static_cast<IUnknown*>(nullptr), int64_t{window_});
    auto missing = Drain(window_);
    ASSERT_EQ(missing.size(), 2u);
    ASSERT_EQ(missing[0].message, kError);
    auto* error = reinterpret_cast<IDispatch*>(missing[0].wParam);
    EXPECT_EQ(DispUtf8(error, DISPID_Error_ErrorMessage),
              "Field mapping for param \"Supplier Part Num\" was not found");
    error->Release();
    EXPECT_EQ(missing[1].message, kFinished);
}

// Options whose quote texts are refused search no table: each search posts why, then finishes.
TEST_F(ODBCBackgroundSearch, RefusedQuoteTextsArePostedAndNothingIsSearched) {
    // Put in front of a table name, this left quote would add a second source to the FROM list.
    OptionsText text("DSN=unused", "(SELECT * FROM Secrets) AS s, ", "");
    // All three searches find the mappings they need, so the quote texts are the only ground left
    // for refusing.
    text.Table("Parts")
        .Map("Parts", "Maker", "Manufacturer Name 1")
        .Map("Parts", "MPN", "Manufacturer Part Num 1")
        .Map("Parts", "SPN", "Supplier Part Num");
    auto supplier = plugin_.NewSupplier();
    SetOptions(supplier.Get(), text.Text());
    Keyword(supplier.Get(), "RC", window_);
    DispInvoke(supplier.Get(), DISPID_Supplier_BackgroundSearchByManufacturerPartNumber, std::u16string(u"RC"),
               int64_t{window_});
    DispInvoke(supplier.Get(), DISPID_Supplier_BackgroundSearchBySupplierPartNumber, std::u16string(u"P-100"),
               static_cast<IUnknown*>(nullptr), int64_t{window_});
    // One drain after three searches: the messages stay in posting order, so each search takes two
    // places, its error at 0, 2 or 4 and its finished message right after.
    auto messages = Drain(window_);
    ASSERT_EQ(messages.size(), 6u);
    for (size_t i = 0; i < messages.size(); i += 2) {
        ASSERT_EQ(messages[i].message, kError) << i;
        auto* error = reinterpret_cast<IDispatch*>(messages[i].wParam);
        EXPECT_EQ(DispUtf8(error, DISPID_Error_ErrorMessage),
                  "Table \"Parts\": The quote texts of the options are not accepted: LeftQuote and RightQuote must "
                  "be both empty, both \", both ` or [ and ]");
        error->Release();
        EXPECT_EQ(messages[i + 1].message, kFinished);
    }
}

TEST_F(ODBCBackgroundSearch, WithoutAWindowOnlyFinishedReachesTheCallersQueue) {
    auto supplier = plugin_.NewSupplier();
    SetOptions(supplier.Get(), parts_.Options());
    Keyword(supplier.Get(), "Resistor", 0);
    auto messages = Drain(0);
    // With window 0 the two items and the statistics are not posted at all; the finished message
    // goes to the calling thread and names no window.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, kFinished);
    EXPECT_EQ(messages[0].hwnd, 0u);
}

TEST_F(ODBCBackgroundSearch, AWindowThatHasGoneGetsNothingAndNoDialog) {
    auto supplier = plugin_.NewSupplier();
    SetOptions(supplier.Get(), parts_.Options());
    winmsg::HWND gone = window_;
    winmsg::DestroyWindow(gone);
    // TearDown would otherwise destroy the same handle a second time.
    window_ = 0;
    // Capturing starts just before the search and ends right after it, so output from the setup
    // cannot disturb the check.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Keyword(supplier.Get(), "Resistor", gone);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A vanished window is not treated like window 0: not even the finished message falls back to
    // the thread's queue.
    EXPECT_TRUE(Drain(0).empty());
}

} // namespace
} // namespace quillon::test
