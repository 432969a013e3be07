// The search handler: performs one search for a supplier (one handler per call) and carries the
// window-message protocol by which a background search reports to a window of the host.
#pragma once

#include <cstdint>
#include <string>

#include <winmsg/winmsg.h>

#include "qzw/AbstractClasses.h"

namespace qzw {

class TSupplierSearchStatistics;

constexpr winmsg::UINT WM_SUPPLIER_SEARCH_RESULT = winmsg::WM_APP + 400;
constexpr winmsg::UINT WM_SUPPLIER_SEARCH_STATISTICS = winmsg::WM_APP + 401;
constexpr winmsg::UINT WM_SUPPLIER_SEARCH_ERROR = winmsg::WM_APP + 402;
constexpr winmsg::UINT WM_SUPPLIER_SEARCH_FINISHED = winmsg::WM_APP + 411;
constexpr winmsg::UINT WM_SUPPLIER_SEARCH_SKIPPED = winmsg::WM_APP + 413;

class TSupplierSearchHandler {
public:
    // createSuspended has no effect.
    TSupplierSearchHandler(bool createSuspended, std::u16string supplierName);
    virtual ~TSupplierSearchHandler() = default;

    // The searches of the concrete plug-in. Results, Item and CategoryParameters start nil; handle
    // is a window or 0.
    virtual void SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                 uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters,
                                 winmsg::HWND handle, TDispatchRef& results) = 0;
    virtual void SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                            TDispatchRef& item, winmsg::HWND handle) = 0;
    virtual void SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber, winmsg::HWND handle,
                                                TDispatchRef& results) = 0;
    virtual void GetCategoryParameters(TDispatchRef category, winmsg::HWND handle,
                                       TDispatchRef& categoryParameters) = 0;

    // Each runs the search of its kind and then, also when it failed, posts
    // WM_SUPPLIER_SEARCH_FINISHED to handle (the calling thread's queue for 0).
    void BackgroundSearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                   uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters,
                                   winmsg::HWND handle);
    void BackgroundSearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                              winmsg::HWND handle);
    void BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber, winmsg::HWND handle);
    void BackgroundGetCategoryParameters(TDispatchRef category, winmsg::HWND handle);

    // Posting helpers for the concrete searches; a posted object carries one reference of its own.
    // A search error without a window ("SUPPLIER: message") goes to the host's soft error export.
    void PostResult(IDispatch* item, winmsg::HWND handle);
    void PostStatistics(TSupplierSearchStatistics& statistics, uint32_t startTick, winmsg::HWND handle);
    void PostNothingSearched(winmsg::HWND handle);
    TDispatchRef PostSearchError(const std::u16string& message, winmsg::HWND handle);

protected:
    // A failed post: nothing when the window has gone, else an error dialog with the reason.
    void ShowPostError();

    std::u16string FSupplierName;

private:
    void PostObject(winmsg::UINT message, IDispatch* object, winmsg::HWND handle);
    void PostFinished(winmsg::HWND handle);
};

// Milliseconds of a monotonic clock, as the statistics' elapsed time counts them.
uint32_t TickCount();

} // namespace qzw
