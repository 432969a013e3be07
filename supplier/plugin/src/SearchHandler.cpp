/*
 * Lets a search report to a window through posted messages, while the search work itself is left
 * to the SearchBy and GetCategoryParameters methods. Each Background method runs one of these and
 * then posts a finished message, whether the search returned or threw. During the run a search can
 * post items, statistics, a skipped notice or an error, and the object messages carry a counted
 * reference in wParam. A zero handle means there is no window: PostObject and PostNothingSearched
 * then post nothing, and an error text goes to the host instead.
 */
#include "qzw/SearchHandler.h"

#include <chrono>

#include <tessaly/Dialogs.h>
#include <tessaly/HostExports.h>

#include "qzw/Supplier.h"

namespace qzw {

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

// A posted object message dropped before anyone fetched it: release the reference it carries.
void ReleaseCarriedObject(const winmsg::MSG& msg) {
    if (msg.wParam != 0)
        reinterpret_cast<IDispatch*>(msg.wParam)->Release();
}

// A search error nobody has a window for goes to the host program as its soft error, so a host
// that takes them (tessaly-cli) can show it; without that export it goes nowhere, as before.
void TellHost(const std::u16string& text) {
    try {
        tessaly::ClientAPI_SetSoftErrorInfo(text);
    } catch (...) {
        // The host refused it: the search answers as it would without a host.
    }
}

} // namespace

// The first argument is unnamed and has no effect here. The name is kept to prefix error texts and
// to fill error objects.
TSupplierSearchHandler::TSupplierSearchHandler(bool, std::u16string supplierName)
    : FSupplierName(std::move(supplierName)) {}

void TSupplierSearchHandler::PostFinished(winmsg::HWND handle) {
    if (!winmsg::PostMessage(handle, WM_SUPPLIER_SEARCH_FINISHED, 0, 0))
        ShowPostError();
}

// The result set ends up in a local and is dropped on return, so the window learns only what the
// search posts to it on the way. The finished message is sent after the search has ended, and a
// failure is rethrown so that the caller still sees it.
void TSupplierSearchHandler::BackgroundSearchByKeyword(const std::u16string& keywords, int32_t recordCount,
                                                       int32_t startRecord, uint8_t searchFilters,
                                                       TDispatchRef category, TDispatchRef parametricFilters,
                                                       winmsg::HWND handle) {
    TDispatchRef results;
    try {
        SearchByKeyword(keywords, recordCount, startRecord, searchFilters, std::move(category),
                        std::move(parametricFilters), handle, results);
    } catch (...) {
        PostFinished(handle);
        throw;
    }
    PostFinished(handle);
}

// The item found is not handed back. A search that wants the window to have it must post it itself
// before returning.
void TSupplierSearchHandler::BackgroundSearchBySupplierPartNumber(const std::u16string& supplierPartNumber,
                                                                  uint8_t skipOptions, winmsg::HWND handle) {
    TDispatchRef item;
    try {
        SearchBySupplierPartNumber(supplierPartNumber, skipOptions, item, handle);
    } catch (...) {
        PostFinished(handle);
        throw;
    }
    PostFinished(handle);
}

void TSupplierSearchHandler::BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                                                      winmsg::HWND handle) {
    TDispatchRef results;
    try {
        SearchByManufacturerPartNumber(manufacturerPartNumber, handle, results);
    } catch (...) {
        PostFinished(handle);
        throw;
    }
    PostFinished(handle);
}

// Follows the same pattern as the searches: the parameters object lives only until this method
// returns.
void TSupplierSearchHandler::BackgroundGetCategoryParameters(TDispatchRef category, winmsg::HWND handle) {
    TDispatchRef parameters;
    try {
        GetCategoryParameters(std::move(category), handle, parameters);
    } catch (...) {
        PostFinished(handle);
        throw;
    }
    PostFinished(handle);
}

void TSupplierSearchHandler::PostObject(winmsg::UINT message, IDispatch* object, winmsg::HWND handle) {
    if (handle == 0 || object == nullptr)
        return;
    // The message gets a reference of its own before it is queued, because the receiver may fetch
    // it and release it before PostMessage even returns. From then on whoever takes the message
    // owns that reference.
    object->AddRef();
    if (!winmsg::PostMessage(handle, message, reinterpret_cast<winmsg::WPARAM>(object), 0, ReleaseCarriedObject)) {
        object->Release(); // the post failed: the reference is still ours
        ShowPostError();
    }
}

void TSupplierSearchHandler::PostResult(IDispatch* item, winmsg::HWND handle) {
    PostObject(WM_SUPPLIER_SEARCH_RESULT, item, handle);
}

void TSupplierSearchHandler::PostStatistics(TSupplierSearchStatistics& statistics, uint32_t startTick,
                                            winmsg::HWND handle) {
    // Unsigned subtraction stays right across a wrap of the counter: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 0x20, which is 32 ms. The time is set before posting so that the
    // receiver finds it in the object.
    statistics.SetState_ElapsedTime(static_cast<int32_t>(TickCount() - startTick));
    PostObject(WM_SUPPLIER_SEARCH_STATISTICS, static_cast<IDispatch*>(&statistics), handle);
}

void TSupplierSearchHandler::PostNothingSearched(winmsg::HWND handle) {
    if (handle != 0 && !winmsg::PostMessage(handle, WM_SUPPLIER_SEARCH_SKIPPED, 0, 0))
        ShowPostError();
}

// Builds the error object once for both uses: it is posted to the window and returned to the
// caller. With no window PostObject does nothing, so the text goes to the host as supplier name,
// colon and message.
TDispatchRef TSupplierSearchHandler::PostSearchError(const std::u16string& message, winmsg::HWND handle) {
    TDispatchRef error = MakeObject<TSupplierSearchError>(message, FSupplierName)->AsDispatch();
    if (handle == 0)
        TellHost(FSupplierName + u": " + message);
    PostObject(WM_SUPPLIER_SEARCH_ERROR, error.Get(), handle);
    return error;
}

void TSupplierSearchHandler::ShowPostError() {
    const winmsg::DWORD code = winmsg::GetLastError();
    // The window may have been closed while the search was still running. That is a normal end, so
    // no dialog is shown for it.
    if (code == winmsg::ERROR_INVALID_WINDOW_HANDLE)
        return;
    tessaly::ShowErrorDialog(ole::Utf16ToUtf8(FSupplierName) + ": " + winmsg::FormatMessageText(code));
}

} // namespace qzw
