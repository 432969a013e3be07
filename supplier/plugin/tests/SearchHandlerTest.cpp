// The window messages of background searches.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <qzw/SearchHandler.h>
#include <qzw/Supplier.h>
#include <tessaly/Dialogs.h>

namespace qzw {
namespace {

// Checks which window messages a background search posts, in what order, and who holds the objects
// they carry. A test handler derived from the real base class posts a set number of counted items,
// and each test runs it through a Background... call, which has finished its posting by the time
// it returns. The tests then read the queue with Drain or destroy the window. A shared counter of
// living items shows whether the message references were released.
class TCountedItem final : public TSupplierSourceRelationship {
public:
    explicit TCountedItem(int& alive) : FAlive(alive) { ++FAlive; }
    ~TCountedItem() override { --FAlive; }
    std::u16string GetState_SupplierName() override { return u"Test"; }

private:
    // Refers to the test's local counter, which must outlive every item, including those still
    // held by queued messages.
    int& FAlive;
};

class TPostingHandler final : public TSupplierSearchHandler {
public:
    TPostingHandler(int& alive, int items, bool fail)
        : TSupplierSearchHandler(false, u"Test"), FAlive(alive), FItems(items), FFail(fail) {}
    void SearchByManufacturerPartNumber(const std::u16string&, winmsg::HWND handle, TDispatchRef& results) override {
        // The item's temporary owner ends with each pass, so an item stays alive only through a
        // reference its message holds.
        for (int i = 0; i < FItems; ++i)
            PostResult(MakeObject<TCountedItem>(FAlive)->AsDispatch().Get(), handle);
        auto statistics = MakeObject<TSupplierSearchStatistics>(u"Test");
        PostStatistics(*statistics.Get(), TickCount(), handle);
        PostSearchError(u"warning", handle);
        // Thrown after the posts above, so a failing search may already have delivered messages.
        if (FFail)
            throw std::runtime_error("failed");
        // Results travel by message alone; nothing is handed back through the parameter.
        results = nullptr;
    }
    void SearchByKeyword(const std::u16string&, int32_t, int32_t, uint8_t, TDispatchRef, TDispatchRef, winmsg::HWND,
                         TDispatchRef&) override {}
    void SearchBySupplierPartNumber(const std::u16string&, uint8_t, TDispatchRef&, winmsg::HWND handle) override {
        PostNothingSearched(handle);
    }
    void GetCategoryParameters(TDispatchRef, winmsg::HWND, TDispatchRef&) override {}

private:
    int& FAlive;
    int FItems;
    bool FFail;
};

// Empties the queue without dispatching, so the window procedure never sees these messages and any
// reference in wParam becomes the caller's to release.
std::vector<winmsg::MSG> Drain() {
    std::vector<winmsg::MSG> messages;
    winmsg::MSG msg;
    while (winmsg::PeekMessage(&msg, 0, 0, 0, winmsg::PM_REMOVE))
        messages.push_back(msg);
    return messages;
}

winmsg::LRESULT Ignore(winmsg::HWND, winmsg::UINT, winmsg::WPARAM, winmsg::LPARAM, void*) { return 0; }

class SearchHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In test mode a dialog ends the process instead of reaching the sink installed below.
        unsetenv("TESSALY_TESTMODE");
        previous_ = tessaly::SetDialogSink([this](const tessaly::TDialogMessage& m) { dialogs_.push_back(m.Message); });
        // Messages left over from an earlier test would upset the exact counts.
        Drain();
    }
    // The installed sink captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { tessaly::SetDialogSink(previous_); }
    std::vector<std::string> dialogs_;
    tessaly::TDialogSink previous_;
};

TEST_F(SearchHandlerTest, WithoutAWindowOnlyTheFinishedMessageArrivesInTheCallersQueue) {
    int alive = 0;
    TPostingHandler handler(alive, 2, false);
    handler.BackgroundSearchByManufacturerPartNumber(u"x", 0);
    std::vector<winmsg::MSG> messages = Drain();
    // Two items, statistics and an error were offered with handle 0, yet none of them was queued.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_SUPPLIER_SEARCH_FINISHED);
    EXPECT_EQ(alive, 0);
}

TEST_F(SearchHandlerTest, EachResultCarriesItsOwnReferenceAndFinishedComesLast) {
    int alive = 0;
    winmsg::HWND window = winmsg::CreateMessageWindow(Ignore, nullptr);
    TPostingHandler handler(alive, 2, false);
    handler.BackgroundSearchByManufacturerPartNumber(u"x", window);
    std::vector<winmsg::MSG> messages = Drain();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].message, WM_SUPPLIER_SEARCH_RESULT);
    EXPECT_EQ(messages[1].message, WM_SUPPLIER_SEARCH_RESULT);
    EXPECT_NE(messages[0].wParam, messages[1].wParam);
    EXPECT_EQ(messages[2].message, WM_SUPPLIER_SEARCH_STATISTICS);
    EXPECT_EQ(messages[3].message, WM_SUPPLIER_SEARCH_ERROR);
    EXPECT_EQ(messages[4].message, WM_SUPPLIER_SEARCH_FINISHED);
    // Only the two items are counted; the statistics and error objects do not touch this counter.
    EXPECT_EQ(alive, 2);
    // Indexes 0 to 3 (two results, statistics, error) each carry a dispatch reference; the
    // finished message at index 4 is left alone.
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<IDispatch*>(messages[i].wParam)->Release();
    EXPECT_EQ(alive, 0); // one release each frees them
    winmsg::DestroyWindow(window);
}

TEST_F(SearchHandlerTest, AFailedSearchStillPostsFinishedAndRaises) {
    int alive = 0;
    TPostingHandler handler(alive, 0, true);
    EXPECT_THROW(handler.BackgroundSearchByManufacturerPartNumber(u"x", 0), std::runtime_error);
    std::vector<winmsg::MSG> messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_SUPPLIER_SEARCH_FINISHED);
}

TEST_F(SearchHandlerTest, AWindowThatHasGoneShowsNoDialogAndKeepsNoReference) {
    int alive = 0;
    winmsg::HWND window = winmsg::CreateMessageWindow(Ignore, nullptr);
    // Leaves a non-zero handle to a destroyed window, a different case from handle 0.
    winmsg::DestroyWindow(window);
    TPostingHandler handler(alive, 1, false);
    handler.BackgroundSearchByManufacturerPartNumber(u"x", window);
    handler.BackgroundSearchBySupplierPartNumber(u"x", 0, window);
    EXPECT_TRUE(dialogs_.empty());
    EXPECT_EQ(alive, 0);
}

TEST_F(SearchHandlerTest, MessagesDroppedWithTheirWindowReleaseTheirObjects) {
    int alive = 0;
    winmsg::HWND window = winmsg::CreateMessageWindow(Ignore, nullptr);
    TPostingHandler handler(alive, 3, false);
    handler.BackgroundSearchByManufacturerPartNumber(u"x", window);
    // The messages are deliberately not drained, so three queued references keep three items alive
    // until the window goes.
    EXPECT_EQ(alive, 3);
    winmsg::DestroyWindow(window);
    EXPECT_EQ(alive, 0);
    Drain();
}

TEST_F(SearchHandlerTest, NothingSearchedIsPostedToAWindowOnly) {
    int alive = 0;
    winmsg::HWND window = winmsg::CreateMessageWindow(Ignore, nullptr);
    TPostingHandler handler(alive, 0, false);
    handler.BackgroundSearchBySupplierPartNumber(u"x", 0, window);
    std::vector<winmsg::MSG> messages = Drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_SUPPLIER_SEARCH_SKIPPED);
    EXPECT_EQ(messages[1].message, WM_SUPPLIER_SEARCH_FINISHED);
    winmsg::DestroyWindow(window);
}

} // namespace
} // namespace qzw
