// A background search on a worker thread posting to a window of another thread, as a host's
// window receives them.
#include <gtest/gtest.h>
#include <winmsg/winmsg.h>

#include <thread>

#include "PluginHarness.h"
#include "SampleParts.h"

namespace quillon::test {
namespace {

// Checks that items posted from a worker reach the window's thread in order, before the finishing
// message.
TEST(ODBCBackgroundThread, AWindowOfAnotherThreadReceivesItemsAndFinishedLast) {
    SampleParts parts;
    PluginLibrary plugin;
    auto supplier = plugin.NewSupplier();
    SetOptions(supplier.Get(), parts.Options());
    // The window belongs to this thread, so its messages are fetched here. The callback does
    // nothing, as the loop below reads them straight from the queue.
    winmsg::HWND window = winmsg::CreateMessageWindow(
        [](winmsg::HWND, winmsg::UINT, winmsg::WPARAM, winmsg::LPARAM, void*) { return winmsg::LRESULT{0}; }, nullptr);
    ASSERT_NE(window, 0u);
    std::thread worker([&] {
        supplier::DispInvoke(supplier.Get(), supplier::DISPID_Supplier_BackgroundSearchByManufacturerPartNumber,
                             std::u16string(u"RC0603"), int64_t{window});
    });
    std::vector<std::string> partNumbers;
    bool finished = false;
    while (!finished) {
        winmsg::MSG msg;
        ASSERT_EQ(winmsg::GetMessage(&msg, window, 0, 0), 1);
        auto* object = reinterpret_cast<IDispatch*>(msg.wParam);
        if (msg.message == winmsg::WM_APP + 400)
            partNumbers.push_back(ReadItem(object).manufacturerPartNumber);
        // The receiver owns the reference carried in wParam and must release it, after ReadItem
        // has used the object.
        if (object != nullptr)
            object->Release();
        finished = msg.message == winmsg::WM_APP + 411;
    }
    // The worker uses supplier by reference, so it must end before the locals go.
    worker.join();
    EXPECT_EQ(partNumbers, (std::vector<std::string>{"RC0603FR-0710KL", "RC0603FR-071KL"}));
    winmsg::DestroyWindow(window);
}

} // namespace
} // namespace quillon::test
