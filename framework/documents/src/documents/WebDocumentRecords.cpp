// The record counts a document's paging needs.
#include <ombrel/documents/WebDocument.h>

#include "AbstractWebBand.h"
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/TextHelpers.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace ombrel {

namespace {

// Gives paging its record count without reading more than the visible buttons call for.
// GetProperty_QuickRecordCount first asks CountRecordsExactly; if no exact count is needed, it
// moves the detail set to the start of the page and steps at most one record past its end, enough
// to show whether more follow. This changes the set's position.
std::int32_t Clamped(std::int64_t Value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Whether a comma-separated button list names a button that needs the record count.
bool NeedsCount(std::string_view Buttons) {
    std::vector<std::string> Names;
    SetDelimitedText(Names, Buttons, ',');
    for (const std::string& Button : Names)
        for (std::string_view Counting : {"recordcount", "pagecount", "LastPage", "LastRecord"})
            if (StringsEqual(Trim(Button), Counting))
                return true;
    return false;
}

} // namespace

bool TWebDocument::CountRecordsExactly() {
    if (fPageSize == -1)
        return true;
    for (std::int32_t Type : {btDocumentHeader, btDocumentFooter})
        if (TAbstractWebBand* Band = Bands[static_cast<std::size_t>(Type)])
            if (NeedsCount(Band->GetVisibleNavigationButtons()))
                return true;
    return RequireCountRecordsExactly;
}

std::int32_t TWebDocument::GetProperty_QuickRecordCount() {
    TAnyDBRecordset* Detail = BandRecordSet(btDetail);
    // Without a detail set, one record past the page is assumed: offset 20 and page size 10 give
    // 31.
    if (!Detail)
        return Clamped(std::int64_t(fStartingOffset) + fPageSize + 1);
    try {
        if (CountRecordsExactly())
            return Detail->RecordCount();
        // Exact up to one record past the page.
        const std::int64_t PageEnd = std::int64_t(fStartingOffset) + fPageSize;
        // With offset 20, page size 10 and 100 records, the count runs from 20 to 31 and stops;
        // with 25 records it ends at 25.
        std::int64_t Count = std::max(fStartingOffset, 0);
        Detail->First();
        Detail->MoveBy(static_cast<std::int32_t>(Count));
        while (!Detail->EOF_() && Count <= PageEnd) {
            Detail->Next();
            ++Count;
        }
        return Clamped(Count);
    } catch (const std::exception&) {
        // A failure is reported as -1 instead of being passed on.
        return -1;
    }
}

} // namespace ombrel
