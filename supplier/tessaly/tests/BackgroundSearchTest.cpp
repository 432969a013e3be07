// A search with a window handle: the suppliers report to the window themselves, the caller's
// thread handles its window messages while it waits, and no result list is made.
#include "SupplierManager.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <qzw/SearchHandler.h>
#include <supplier/DispIds.h>
#include <supplier/DispCall.h>
#include <winmsg/winmsg.h>

namespace fs = std::filesystem;

namespace tessaly {
namespace {

struct Received {
    std::vector<winmsg::UINT> messages;
    std::vector<std::u16string> items;
};

winmsg::LRESULT Record(winmsg::HWND, winmsg::UINT message, winmsg::WPARAM wParam, winmsg::LPARAM, void* user) {
    auto* received = static_cast<Received*>(user);
    received->messages.push_back(message);
    if (message == qzw::WM_SUPPLIER_SEARCH_RESULT) {
        auto* item = reinterpret_cast<IDispatch*>(wParam);
        ole::Bstr mpn =
            ole::Bstr::Attach(supplier::DispText(item, supplier::DISPID_Item_GetState_ManufacturerPartNumber));
        received->items.emplace_back(mpn.View());
        item->Release(); // the message carried one reference
    }
    return 0;
}

TEST(BackgroundSearchTest, ResultsGoToTheWindowAndNoListIsMade) {
    unsetenv("TESSALY_TESTMODE");
    fs::path root = fs::temp_directory_path() / ("tessaly-background-" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::copy_file(STUB_PLUGIN, root / "Supplier_Stub.so", fs::copy_options::overwrite_existing);
    {
        TSupplierManager manager(root.string());
        ASSERT_EQ(manager.SupplierCount(), 2);
        ASSERT_EQ(manager.GetSupplier(0)->SetOptions(u"item=LM358N|S1|TI|op amp|1||\nitem=LM358D|S2|TI|op amp|1||\n"),
                  S_OK);
        Received received;
        winmsg::HWND window = winmsg::CreateMessageWindow(Record, &received);
        EXPECT_EQ(manager.BackgroundSearchByManufacturerPartNumber(u"LM358", window), nullptr);
        winmsg::MSG msg;
        while (winmsg::PeekMessage(&msg, 0, 0, 0, winmsg::PM_REMOVE))
            winmsg::DispatchMessage(&msg);
        EXPECT_EQ(received.items, (std::vector<std::u16string>{u"LM358N", u"LM358D"}));
        // One finished message per searched supplier, each after that supplier's results.
        EXPECT_EQ(std::count(received.messages.begin(), received.messages.end(), qzw::WM_SUPPLIER_SEARCH_FINISHED), 2);
        winmsg::DestroyWindow(window);
    }
    fs::remove_all(root);
}

} // namespace
} // namespace tessaly
